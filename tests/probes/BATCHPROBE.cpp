// Test-only program: appends claims to a station's daily batch through the
// batch library, each claim a charge line and its doctor total.
//
//   BATCHPROBE STATION COUNT TAG   claim i of this run names patient
//                                  TAG * 10000 + i
// Prints "BATCHED COUNT" and ends.
#include <cstdlib>
#include <string>

#include "charges/batch.h"
#include "common/console.h"
#include "common/runtime.h"

namespace ch = qx::charges;

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "BATCHPROBE", [&] {
        const std::string station = argc > 1 ? argv[1] : "1";
        const int count = argc > 2 ? std::atoi(argv[2]) : 1;
        const long tag = argc > 3 ? std::atol(argv[3]) : 1;
        for (int i = 0; i < count; ++i) {
            const long patient = tag * 10000 + i;
            ch::ChargeLineRecord line;
            line.patient = patient;
            line.dateField = ch::ServiceDateField("120126", 0, 1);
            line.code = "17";
            line.description = "OFFICE VISIT";
            line.charge = 4000;
            line.lineString = "011110000";
            ch::DoctorAmountRecord total;
            total.patient = patient;
            total.text6 = "Y";
            total.amount = 4000;
            ch::BatchAppend claim;
            claim.Add(ch::MakeChargeLine(line)).Add(total);
            ch::AppendToBatch(station, claim);
        }
        qx::PrintLine("BATCHED " + std::to_string(count));
        qx::End();
    });
}
