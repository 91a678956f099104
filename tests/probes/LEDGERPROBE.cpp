// Test-only program: appends ledger items to a patient's chain through the
// patient library, as posting does, under "PMSLOCK".
//
//   LEDGERPROBE OWNER [KINDS]   KINDS: one letter per item, "c" a ":TRANSREC"
//                               charge, "a" a ":TRANSRC2" payment item, "p" a
//                               ":PAYMENTS" record (default "cap")
// Prints "APPENDED first last" and ends.
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/locks.h"
#include "common/runtime.h"
#include "common/strings.h"
#include "patients/ledger.h"
#include "patients/master.h"

namespace pt = qx::patients;

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "LEDGERPROBE", [&] {
        const long owner = argc > 1 ? std::atol(argv[1]) : 2;
        const std::string kinds = argc > 2 ? argv[2] : "cap";
        std::vector<pt::ItemData> items;
        std::int64_t change = 0;
        for (char k : kinds) {
            if (k == 'c') {
                items.push_back(pt::ChargeItem{.date = "120126", .procedure = 3, .code = "011100000",
                                               .open = 4000});
                change += 4000;
            } else if (k == 'a') {
                items.push_back(pt::AccountItem{.date = "120126", .kind = "PMT", .description = "CHECK 101",
                                                .amount = 1500, .code = "010200000"});
                change -= 1500;
            } else {
                items.push_back(pt::PaymentItem{.date = "120226", .amount = 1000, .kind = 7, .doctor = 1});
                change -= 1000;
            }
        }
        qx::HeldLock lock = qx::AcquireLock(pt::kPatientLock, pt::kPatientLockGroup);
        if (!lock) qx::End(1);
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        const pt::LedgerFiles files;
        const pt::Appended a = pt::AppendItems(m, h, files, owner, items);
        pt::AddToBalance(pt::PatientOfRecord(owner), change);
        lock.Release();
        qx::PrintLine("APPENDED " + a.first + " " + a.last);
        qx::End();
    });
}
