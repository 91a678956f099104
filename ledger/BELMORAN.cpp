// BELMORAN: the ledger viewer of F6. Started at a field prompt with the
// station number; shows the caller's patient's ledger over the caller's
// screen and ends.
#include <algorithm>
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/fieldedit.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "ledger/ledgerdisplay.h"
#include "ledger/patientledger.h"
#include "patients/files.h"

namespace {

namespace lg = qx::ledger;

bool IsStation(const std::string& s)
{
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void Fail(qx::Err code)
{
    qx::PrintLine();
    qx::PrintLine(std::string(qx::Letters(code)) + " ERROR IN LINE " + qx::Str(qx::Erl()));
    qx::GetKey();
    qx::End(qx::kExitUnhandledError);
}

void View(double callerPatient)
{
    lg::LedgerSources src;
    long record = static_cast<long>(callerPatient);
    if (record == 0) record = qx::patients::RecordOfPatient(qx::ValInt(qx::Block().CurrentPatient));
    // Record 1 is the master's header: no patient at work, so one is asked.
    while (record < 2) {
        bool empty = false;
        const auto rec = lg::AskPatient(&empty);
        if (empty) return;
        if (rec) record = *rec;
    }
    lg::SinglePatient(src, record, 'V');
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "BELMORAN", [] {
        qx::SetFunctionKeysOff(true);
        const std::string station = qx::Trim(qx::CommandTail());
        if (station.empty()) qx::SayHowWorkIsStarted("the ledger viewer F6 starts at a field");
        // The tail names the state file this program deletes: digits only.
        if (!IsStation(station)) {
            qx::PrintLine("The ledger viewer takes a station number, not " + station);
            qx::End(1);
        }
        if (!qx::FileExists("TMPV" + station)) {
            qx::PrintLine("The ledger viewer found no caller at station " + station);
            qx::End(1);
        }
        qx::CallerStateRecord state;
        if (const auto err = qx::TrapAny([&] { state = qx::ReadCallerState(station, 51); })) Fail(*err);
        qx::ChainCommon& b = qx::Block();
        b = state.block;
        if (b.CursorLeadIn == "ANSI") qx::UseAlternateScreen();
        b.TerminalNumber = station;
        b.TutorialMode = 1;
        if (const auto err = qx::TrapAny([&] { View(state.CallerPatient); })) Fail(*err);
        qx::End();
    });
}
