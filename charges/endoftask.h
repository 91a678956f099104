// The menu charge entry and batch charges offer when they are left: the
// patient last handled (CurrentPatient), then the selection list's menu of
// the next program with the offers given. Inline, as it sits above the
// charges library: the programs link the shell's library themselves.
#pragma once
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "shell/selection.h"

namespace qx::charges {

[[noreturn]] inline void LeaveChargeEntry(const std::vector<NextProgramOffer>& offers)
{
    ClearScreen();
    const long n = static_cast<long>(Val(Block().CurrentPatient));
    if (n >= 1) {
        patients::PatientMaster m;
        const patients::PmasHeader h = m.ReadHeader();
        const long rec = patients::RecordOfPatient(n);
        if (patients::IsLivePatient(m, h, rec)) {
            const patients::PatientRecord r = m.Read(rec).record;
            PositionCursorAt(4, 5);
            Print(patients::PatientDisplayNumber(static_cast<int>(r.Number(&patients::PatientRecord::doctor)),
                                                 h.diskNo, n) +
                  "   ");
            PrintStored(Trim(r.name));
        }
    }
    NextProgramMenu(offers, 8);
}

}  // namespace qx::charges
