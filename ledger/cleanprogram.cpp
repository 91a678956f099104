// The frame of the house-cleaning pass programs.
#include "ledger/cleanprogram.h"

#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace qx::ledger::clean {

namespace {

// Frames each later pass: RunPass checks how the program was started, draws the title, loads the
// run through cleanrun and hands it to the pass's body inside one error handler. The body reports
// its position on a fixed pass line and its messages three rows lower. A run whose phase belongs
// to another pass is refused, so passes cannot overtake each other.
constexpr int kPassRow = 10;
constexpr int kPassColumn = 5;
constexpr int kMessageRow = 13;

// RunPass refuses pass 2 before it gets here, so the callers' real cases are 3 to 5.
cleanrun::Phase FirstPhase(int pass)
{
    switch (pass) {
    case 3: return cleanrun::Phase::kPass3;
    case 4: return cleanrun::Phase::kPass4;
    case 5: return cleanrun::Phase::kPass5;
    default: return cleanrun::Phase::kPass2;
    }
}

}  // namespace

void ShowPassLine(std::string_view text)
{
    PositionCursorAtAndClearLine(kPassRow, kPassColumn);
    Print(text);
    Flush();
}

Progress PatientProgress(std::string_view label)
{
    // Only the label's length counts, so ShowPassLine must have printed the text. A label of 6
    // characters gives column 5 + 6 + 1 = 12, one blank behind it.
    const int column = kPassColumn + static_cast<int>(label.size()) + 1;
    return [column](long patient) {
        PositionCursorAt(kPassRow, column);
        // The trailing blanks wipe digits left by a longer number, since this line is not cleared
        // between calls.
        Print(std::to_string(patient) + "      ");
        Flush();
    };
}

void ShowPassMessage(std::string_view text)
{
    PositionCursorAtAndClearLine(kMessageRow, kPassColumn);
    Print(text);
    Flush();
}

RebuildPlan PlanOf(const cleanrun::Run& run)
{
    RebuildPlan plan;
    const cleanrun::Answers& a = run.answers;
    plan.date = a.cleaningDate;
    plan.first = a.firstPatient;
    plan.last = a.lastPatient;
    // Any limit that is not positive becomes -1, so the plan has a single value for no
    // consolidation by age.
    plan.consolidationDays = a.consolidationLimitDays > 0 ? a.consolidationLimitDays : -1;
    plan.consolidateZero = a.consolidateZeroBalance;
    plan.hardDisk = a.hardDisk;
    for (const cleanrun::DiskDone& d : run.disks) plan.disks.push_back({d.number, d.first, d.last});
    return plan;
}

void ChainDue(const cleanrun::Run& run) { Chain(cleanrun::ProgramOf(run.phase)); }

void RunPass(int pass, std::string_view version,
             const std::function<void(cleanrun::Run& run, bool standalone)>& body)
{
    if (ChainedFrom().empty()) {
        PrintLine("House cleaning begins with QXCLEAN1, which chains the later passes.");
        End(1);
    }
    const std::string name = "QXCLEAN" + std::to_string(pass);
    try {
        ClearScreen();
        PrintLine(name + "  " + std::string(version));
        PrintAt(3, 14, "H o u s e   C l e a n i n g   I n   P r o g r e s s");
        Flush();
        std::optional<cleanrun::Run> run = cleanrun::Read();
        bool standalone = false;
        if (!run) {
            if (pass == 2) {
                ShowPassMessage("PASS 2 needs the retired disks of a run: there is none to take up.");
                NewLine();
                End(1);
            }
            run.emplace();
            run->phase = FirstPhase(pass);
            // The new run is saved before the body starts, so a stop inside the body finds a run
            // file to continue from.
            cleanrun::Write(*run);
            standalone = true;
        } else if (cleanrun::PassOf(run->phase) != pass) {
            ShowPassMessage("The run is due at " +
                            (run->phase == cleanrun::Phase::kPass1 ? std::string("PASS 1") : run->DuePassText()) +
                            ": take it up with QXCLEAN1.");
            NewLine();
            End(1);
        }
        body(*run, standalone);
    } catch (const RtError& e) {
        PositionCursorAt(22, 0);
        PrintLine("*****  " + std::string(e.letters()) + (pass == 4 ? " BUG IN LINE " : "  BUG IN LINE ") +
                  std::to_string(e.line()));
        End(kExitUnhandledError);
    }
    // Reached only when the body returns; a body that ends in ChainDue never comes back here.
    End(0);
}

}  // namespace qx::ledger::clean
