// QXCLEAN1: month-end house cleaning, pass 1. Run from the prompt in the
// installation directory when nobody works: locks the terminals out, asks
// the cleaning choices, writes every patient with his ledger to numbered
// retired disks (or retired files on the hard disk), prints the ledgers of
// the patients it deletes, and chains pass 2.
//
// A run under way is kept in the run file (ledger/cleanrun.h). Started
// while one is there, QXCLEAN1 asks nothing: it shows the run and takes it
// up where it stopped, at RETURN or the pass that is due.
#include <optional>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "ledger/cleanretire.h"
#include "ledger/cleanrun.h"
#include "patients/master.h"
#include "reflists/proccodes.h"
#include "shell/settings.h"
#include "shell/sysparam.h"

namespace {

namespace run = qx::ledger::cleanrun;
namespace clean = qx::ledger::clean;

constexpr std::string_view kVersion = "UPD-3.4:1/24 ";

// What the program has done so far, for the way out of a refusal or an
// error: before the run every terminal is freed again and the run file of
// the questions removed; once the run began both stay for its resumption.
struct State {
    bool questions = false;        // the run file of the questions is there
    bool terminalsMarked = false;
    bool runBegun = false;
} g_state;

// Undoes what the questions did: the terminals freed, the run file removed.
void Undo()
{
    if (g_state.runBegun) return;
    if (g_state.terminalsMarked) clean::ReleaseEveryTerminal();
    if (g_state.questions) run::Remove();
}

[[noreturn]] void Refuse(std::string_view message = {})
{
    if (!message.empty()) qx::PrintLine(message);
    Undo();
    qx::End(1);
}

// A refusal that leaves a run under way as it stands.
[[noreturn]] void Decline(std::string_view message)
{
    qx::PrintLine(message);
    qx::End(1);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool Ask(std::string_view question) { return qx::AskYesOrNoLine(question); }

// The drive of the retired disks.
std::string Drive() { return qx::Block().FloppyDrive; }

void Title()
{
    qx::ClearScreen();
    qx::PrintLine("QXCLEAN1  " + std::string(kVersion));
    qx::PrintAt(3, 26, "H o u s e   C l e a n i n g");
    qx::PrintAt(4, 26, std::string(27, '-'));
    qx::PositionCursorAt(6, 0);
}

// SYSPAR of the installation directory gives the drives, the screen and
// the printer of the block the passes chain with.
void ReadParameters()
{
    qx::FillBlockForPrompt();
    const qx::ChainCommon& b = qx::Block();
    for (const std::string& d : {b.ProgramDrive, b.SystemFileDrive, b.PatientFileDrive, b.TransactionFileDrive,
                                 b.ClinicalFileDrive, b.AlphaFileDrive, b.FloppyDrive})
        if (!qx::DriveDirectoryExists(d))
            Decline("Drive " + d + " of SYSPAR has no directory " + d + " in the installation directory");
}

// ---------------------------------------------------------------------------
// The questions of a new run.
// ---------------------------------------------------------------------------

// A menu whose choices are marked "*" in front of their number once chosen.
void ShowMenu(const std::vector<std::string>& lines, int chosen)
{
    for (std::string line : lines) {
        if (chosen > 0) {
            const std::string label = std::to_string(chosen) + ")";
            for (std::size_t at = line.find(label); at != std::string::npos; at = line.find(label, at + 1)) {
                if (at > 0 && line[at - 1] != ' ') continue;  // "10)" is no "0)"
                if (at > 0) line[at - 1] = '*';
                else line.insert(0, "*");
                break;
            }
        }
        qx::PrintLine(line);
    }
}

int AskMenu(const std::vector<std::string>& lines, int choices, std::string_view confirm)
{
    for (;;) {
        Title();
        ShowMenu(lines, 0);
        qx::PrintLine();
        const int choice = static_cast<int>(qx::AskInteger("Please enter the NUMBER of your choice: ", 1, choices));
        Title();
        ShowMenu(lines, choice);
        qx::PrintLine();
        if (Ask(confirm)) return choice;
    }
}

void AskCapacity(run::Answers& a, const qx::patients::PmasHeader& h)
{
    bool override = false;
    for (;;) {
        const std::string answer = Upper(qx::Trim(qx::InputLine("Enter FORMATTED Retired Disk capacity: ")));
        if (answer == "HARD DISK") {
            a.hardDisk = true;
            a.roomBytes = 0;
            return;
        }
        if (answer == "OVERRIDE") {
            override = true;
            continue;
        }
        const auto n = qx::WholeNumber(answer);
        if (!n || *n <= 0) continue;
        // The disks' files are named as the live transaction files: the
        // drive of the disks must be another.
        if (clean::DiskDriveHoldsLedgers()) {
            qx::PrintLine("DRIVE " + Drive() + " HOLDS THE TRANSACTION FILES: ANSWER HARD DISK, OR GIVE THE");
            qx::PrintLine("RETIRED DISKS A DRIVE OF THEIR OWN WITH QXINIT.");
            continue;
        }
        const long long k = clean::CapacityInKilobytes(*n);
        qx::PrintLine("FORMATTED Retired Disk capacity = " + std::to_string(k) + "k");
        if (!Ask("Is this correct? ")) continue;
        const long long room =
            clean::DiskRoom(k, qx::FileSize(qx::proccodes::FeeListFile(qx::proccodes::kFeeLists[0])));
        if (room < clean::kRetiredMasterLength + qx::patients::kTransrc2Length) {
            qx::PrintLine("A DISK OF " + std::to_string(k) + "k LEAVES NO ROOM FOR PATIENTS.");
            continue;
        }
        a.hardDisk = false;
        a.roomBytes = room;
        if (override) return;
        const long long disks = clean::DisksNeeded(clean::RetiredNeed(h), room);
        qx::PrintLine("PLEASE NOTE,  YOU MUST HAVE BLANK FORMATTED DISKS BEFORE PROCEEDING.");
        qx::PrintLine("              YOU WILL NEED, AT MOST, " + std::to_string(disks) + " DISKS.");
        if (!Ask("DO YOU HAVE THIS MANY BLANK FORMATTED DISKS READY? ")) Refuse("PLEASE FORMAT DISKS NOW.");
        return;
    }
}

std::string AskDate()
{
    for (;;) {
        std::string d = qx::Trim(qx::InputLine("Enter today's date: "));
        // An empty answer takes today as the start of work takes it.
        if (d.empty()) d = qx::Block().WorkDate;
        if (qx::CheckDate(d, 1) != 0) {
            qx::PrintLine();
            continue;
        }
        qx::PrintLine("Today's date:  " + qx::ReorderDate(d));
        if (Ask("Is this the correct date? ")) return d;
    }
}

void AskRange(run::Answers& a, const qx::patients::PmasHeader& h)
{
    const long last = h.pmas - 1;
    const long patients = qx::patients::PatientOfRecord(last);
    if (Ask("Do you wish to House Clean ALL patients? ") || patients < 1) {
        a.firstPatient = 2;
        a.lastPatient = static_cast<int>(last);
        return;
    }
    for (;;) {
        const long first = qx::AskInteger("Enter FIRST patient number: ", 1, patients);
        const long final = qx::AskInteger("Enter FINAL patient number: ", first, patients);
        if (!Ask("Is this correct?")) continue;
        a.firstPatient = static_cast<int>(qx::patients::RecordOfPatient(first));
        a.lastPatient = static_cast<int>(qx::patients::RecordOfPatient(final));
        return;
    }
}

const std::vector<std::string> kDeletionMenu = {
    "Which patients do you wish to DELETE? ",
    "",
    "ALL THOSE WITH:  1) 0.00 BALANCE",
    "",
    "OR those with 0.00 balance AND",
    "no activity within the past:",
    "",
    "                 2)  30 DAYS         6)  6 MONTHS",
    "                 3)  60 DAYS         7) 12 MONTHS",
    "                 4)  90 DAYS         8) 18 MONTHS",
    "                 5) 120 DAYS         9) 24 MONTHS",
    "",
    "OR:                10) NO DELETIONS",
};

const std::vector<std::string> kConsolidationMenu = {
    "Over which aging category do you wish to CONSOLIDATE transactions?",
    "",
    "     1)  30 days and over",
    "     2)  60 days and over",
    "     3)  90 days and over",
    "     4) 120 days and over",
    "     5)   6 months and over",
    "     6)  12 months and over",
    "     7)  18 months and over",
    "     8)  24 months and over",
    "     9)  No Consolidation",
};

// ---------------------------------------------------------------------------
// The run.
// ---------------------------------------------------------------------------

std::string Money(std::int64_t cents)
{
    return qx::FormatUsing("######.##", {static_cast<double>(cents) / 100.0});
}

void PrintDeleted(const clean::DeletedLedger& d)
{
    const qx::ChainCommon& b = qx::Block();
    qx::PrinterOn();
    qx::PrintLine("D e l e t e d   P a t i e n t   L e d g e r          " + qx::ReorderDate(b.WorkDate));
    qx::PrintLine();
    qx::PrintLine("PATIENT # " + std::to_string(qx::patients::PatientOfRecord(d.record)) + "   " + d.name);
    qx::PrintLine();
    for (const auto& l : d.lines) {
        std::string description = l.description;
        description.resize(27, ' ');
        std::string units = std::to_string(l.units);
        units.insert(0, units.size() < 3 ? 3 - units.size() : 0, ' ');
        qx::PrintLine(l.date + "  " + description + "  " + units + " UNITS  " + Money(l.value));
    }
    qx::PrintLine(std::string(49, ' ') + "---------");
    qx::PrintLine(std::string(49, ' ') + "   0.00");
    qx::Print(qx::FormFeed());
    qx::PrinterOff();
}

void ShowProgressLine(std::string_view text)
{
    qx::PositionCursorAtAndClearLine(10, 5);
    qx::Print(text);
    qx::Flush();
}

void Mount(const run::Answers& a, int disk, bool notNew)
{
    qx::PositionCursorAt(14, 0);
    qx::ClearToEndOfScreen();
    if (notNew) qx::PrintLine("THE DISK IN DRIVE  " + Drive() + "  IS NOT NEW.");
    if (a.hardDisk) {
        // The retired files of the hard disk are made without a disk change;
        // older files of that number must be moved away first.
        if (notNew) qx::WaitForReturn("Press RETURN when ready: ");
        return;
    }
    qx::PrintItems("cicc.", {"Place new disk #", disk, "in Drive ", Drive()});
    qx::WaitForReturn("Press RETURN when ready: ");
}

void PassOne(run::Run& r)
{
    g_state.runBegun = true;
    qx::Block().WorkDate = r.answers.cleaningDate;
    Title();
    qx::PrintLine("A few moments please, while I sweep the dust under the carpet. ");
    // What the run leaves out of its retired disks goes when it begins, so
    // that a refusal before it loses nothing: the alphabetised list, which
    // no longer fits the master, and the batches never written to.
    clean::SweepAlphabetisedList();
    clean::RemoveUnusedBatches(qx::kMaxTerminals);
    Title();
    ShowProgressLine("PASS 1          PATIENT NUMBER:");
    clean::RetireHooks hooks;
    hooks.mount = [&](int disk, bool notNew) { Mount(r.answers, disk, notNew); };
    hooks.initialising = [](int disk) {
        qx::PositionCursorAt(14, 0);
        qx::ClearToEndOfScreen();
        qx::PrintItems("ci.", {"I n i t i a l i z i n g   N e w   D i s k   #", disk});
        qx::Flush();
    };
    hooks.progress = [](long patient) {
        qx::PositionCursorAt(10, 37);
        qx::Print(std::to_string(patient) + "      ");
        qx::Flush();
    };
    hooks.deleted = PrintDeleted;
    hooks.finished = [](const run::DiskDone& d) {
        qx::PrinterOn();
        qx::PrintItems("cicici.", {"Retired Disk #", d.number, "contains patients",
                                   static_cast<int>(qx::patients::PatientOfRecord(d.first)), "to",
                                   static_cast<int>(qx::patients::PatientOfRecord(d.last))});
        qx::PrinterOff();
    };
    clean::RetirePatients(r, hooks);
    qx::Chain(":QXCLEAN2");
}

// The ready prompt; the answer upper-cased, blanks dropped at both ends.
std::string ReadyAnswer()
{
    qx::PrintLine();
    qx::PrintLine("P l a c e   P a p e r   I n   P r i n t e r");
    qx::PrintLine("T u r n   P r i n t e r   O N   L I N E");
    qx::PrintLine();
    return Upper(qx::Trim(qx::InputLine("P r e s s   R E T U R N   W h e n   R e a d y :  ")));
}

// "PASS 2" .. "PASS 5" as their number, else 0.
int PassAnswer(const std::string& answer)
{
    if (answer.size() == 6 && answer.compare(0, 5, "PASS ") == 0 && answer[5] >= '2' && answer[5] <= '5')
        return answer[5] - '0';
    return 0;
}

void NewRun(std::optional<run::Run> questions)
{
    // The run file keeps the start of work out from here on; the terminals
    // are then checked and marked in one step. A run file of unanswered
    // questions is what a QXCLEAN1 stopped here left: its marks may be its
    // own, so only the work going on is checked then.
    run::Run r;
    r.disk = 0;
    if (!questions) run::Write(r);
    g_state.questions = true;
    const long terminals = clean::ClaimEveryTerminal(questions.has_value());
    if (terminals < 0) Refuse("ALL TERMINALS MUST BE LOGGED OFF BEFORE PROCEEDING");
    g_state.terminalsMarked = true;
    // Every station's batch is looked at, whatever ":LKFILE" holds.
    if (!clean::BatchesPosted(qx::kMaxTerminals)) Refuse("DAILY TRANSACTIONS MUST BE CLEARED BEFORE PROCEEDING");

    qx::patients::PmasHeader h;
    {
        const qx::patients::PatientMaster master;
        h = master.ReadHeader();
    }
    qx::PrintLine();
    qx::PrintLine("PLEASE NOTE:  All insurance forms will be cleared after House Cleaning");
    qx::PrintLine("              Please make sure all forms have been printed before proceeding.");
    if (Upper(qx::Trim(qx::InputLine("              Press RETURN to continue (X to exit): "))) == "X") Refuse();

    Title();
    run::Answers& a = r.answers;
    a.patientDisk = h.diskNo;
    AskCapacity(a, h);
    Title();
    a.cleaningDate = AskDate();
    qx::Block().WorkDate = a.cleaningDate;
    AskRange(a, h);
    const int deletion = AskMenu(kDeletionMenu, 10, "Is the above MARKED category correct? ");
    a.deletionLimitDays = clean::DeletionLimitOfChoice(deletion);
    a.consolidationLimitDays = clean::ConsolidationLimitOfChoice(
        AskMenu(kConsolidationMenu, 9, "Is the above MARKED category correct? "));
    a.consolidateZeroBalance = false;
    if (deletion != 10) {
        qx::PrintLine("Do you wish to consolidate ALL transactions for ZERO balance patients,");
        a.consolidateZeroBalance = Ask("regardless of aging category?  ");
    }

    Title();
    for (;;) {
        const std::string answer = ReadyAnswer();
        if (answer.empty() || answer == "1") {
            r.disk = 1;
            r.phase = run::Phase::kPass1;
            run::Write(r);
            PassOne(r);
        }
        if (const int pass = PassAnswer(answer)) {
            if (pass == 2) Refuse("PASS 2 rebuilds from the retired disks of a run: there is none to take up.");
            // A later pass repairs the present files; it begins a run of its own.
            run::Remove();
            g_state.runBegun = true;
            qx::Chain(":QXCLEAN" + std::to_string(pass));
        }
        if (const auto n = qx::WholeNumber(answer); n && *n > 1)
            Refuse("There is no run to take up at disk " + std::to_string(*n) + ".");
    }
}

std::string LimitText(int days, std::string_view none)
{
    return days == 0 || days == clean::kNoDeletion ? std::string(none) : std::to_string(days) + " DAYS";
}

void ShowRun(const run::Run& r)
{
    const run::Answers& a = r.answers;
    qx::PrintLine("A HOUSE CLEANING RUN IS UNDER WAY:");
    qx::PrintLine();
    qx::PrintLine("  Cleaning date:    " + qx::ReorderDate(a.cleaningDate));
    qx::PrintLine("  Patients:         " + std::to_string(qx::patients::PatientOfRecord(a.firstPatient)) + " to " +
                  std::to_string(qx::patients::PatientOfRecord(a.lastPatient)));
    qx::PrintLine("  Deletions:        " +
                  (a.deletionLimitDays == 0 ? std::string("0.00 BALANCE")
                                            : LimitText(a.deletionLimitDays, "NONE")));
    qx::PrintLine("  Consolidation:    " + LimitText(a.consolidationLimitDays, "NONE") +
                  (a.consolidateZeroBalance ? ", ALL OF ZERO BALANCES" : ""));
    qx::PrintLine("  Retired to:       " + (a.hardDisk ? "HARD DISK, DRIVE " + Drive() : "DISKS IN DRIVE " + Drive()));
    for (const run::DiskDone& d : r.disks)
        qx::PrintLine("  Retired Disk #" + std::to_string(d.number) + " contains patients " +
                      std::to_string(qx::patients::PatientOfRecord(d.first)) + " to " +
                      std::to_string(qx::patients::PatientOfRecord(d.last)));
    qx::PrintLine();
    if (r.phase == run::Phase::kPass1)
        qx::PrintLine("DUE: PASS 1 AT DISK #" + std::to_string(r.disk) +
                      " (RETURN, or the number of an earlier disk to make it again)");
    else
        qx::PrintLine("DUE: " + r.DuePassText() + " (RETURN or " + r.DuePassText() + ")");
}

void Resume(run::Run r)
{
    g_state.runBegun = true;
    run::RemoveLeftovers();
    qx::Block().WorkDate = r.answers.cleaningDate;
    ShowRun(r);
    const bool passOneDue = r.phase == run::Phase::kPass1;
    const std::string due = passOneDue ? "PASS 1" : r.DuePassText();
    for (;;) {
        const std::string answer = ReadyAnswer();
        const int pass = PassAnswer(answer);
        if (answer.empty() || (pass != 0 && !passOneDue && pass == run::PassOf(r.phase))) {
            if (passOneDue) PassOne(r);
            qx::Chain(run::ProgramOf(r.phase));
        }
        if (pass != 0) Decline("The run is at " + due + ": " + answer + " cannot be run now.");
        if (const auto n = qx::WholeNumber(answer); n && *n >= 1) {
            if (!passOneDue) Decline("The run is at " + due + ": its disks are all made.");
            if (*n > r.disk)
                Decline("Disk #" + std::to_string(*n) + " cannot be made before disk #" + std::to_string(r.disk) +
                        ".");
            r.disk = static_cast<int>(*n);
            PassOne(r);
        }
    }
}

// Ctrl-C during the questions leaves nothing behind; once the run began it
// stays to be taken up.
void EndOnCtrlC()
{
    qx::TrapAny(Undo);
    qx::End(1);
}

void Body()
{
    qx::SetBreakEnd(EndOnCtrlC);
    ReadParameters();
    Title();
    std::optional<run::Run> r;
    if (const auto err = qx::TrapAny([&] { r = run::Read(); }))
        Decline("The house-cleaning run file " + run::FileName() +
                " cannot be read: the run cannot be taken up. Nothing was changed.");
    if (r && (r->disk > 0 || r->phase != run::Phase::kPass1)) Resume(*r);
    NewRun(r);
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXCLEAN1", [] {
        try {
            Body();
        } catch (const qx::RtError& e) {
            qx::PrinterOff();
            qx::PrintLine();
            qx::PrintLine("*****  " + std::string(e.letters()) + "  BUG IN LINE " + std::to_string(e.line()));
            if (!e.detail().empty()) qx::PrintLine(e.detail());
            // Before the run nothing is left marked; a run under way stays
            // as it is, to be taken up again.
            qx::TrapAny(Undo);
            qx::End(qx::kExitUnhandledError);
        }
    });
}
