// Test-only program: records the insurance company of the code given as the
// command tail with the new-company dialogue of the patient entry, from row
// 5, and shows "RESULT <heading>|<mark>|<record>" on row 22 (an empty
// heading when nothing was recorded).
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "reflists/insurance.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "INSPROBE", [] {
        qx::ClearScreen();
        const qx::InsuranceName n = qx::RecordNewInsuranceCompany(qx::CommandTail(), 5);
        qx::PositionCursorAt(22, 1);
        qx::Print("RESULT " + n.Heading + "|" + std::string(1, n.Mark) + "|" + std::to_string(n.Record));
        qx::NewLine();
        qx::End(0);
    });
}
