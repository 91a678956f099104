// QXPL: patient ledgers. One patient's ledger on the screen or printed, its
// note changed, or the ledgers of every patient, a range or a saved list
// printed; then the next program.
#include <optional>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/printing.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "ledger/ledgerdisplay.h"
#include "ledger/patientledger.h"
#include "patients/files.h"
#include "patients/lookup.h"
#include "patients/searchlists.h"
#include "shell/selection.h"

namespace {

namespace pt = qx::patients;
namespace lg = qx::ledger;
using qx::Print;
using qx::PrintAt;

constexpr int kPromptRow = 22;
// Holds a master record number, not a patient number. It is set before a ledger is opened and is
// not cleared afterwards, so back at the menu it still names the last patient worked on.
double g_record = 0;  // the patient at work, for the error report

void Title()
{
    qx::ClearScreen();
    PrintAt(1, 28, "P a t i e n t   L e d g e r s");
}

// Must not return: in Run an empty answer would otherwise fall through to TypedPatient with an
// empty name.
[[noreturn]] void NextProgram()
{
    Title();
    qx::NextProgramMenu({{"PP", "PP)  Post Payments"}, {"AC", "AC)  Add Charges"}, {"NP", "NP)  New Patients"}}, 8);
}

// The answer is trimmed, so a field of blanks counts as empty to the callers.
std::string AskLine(int row, std::string_view prompt, int width)
{
    qx::PositionCursorAtAndClearLine(row, 10);
    return qx::Trim(qx::EnterStoredField(prompt, width).text);
}

// A date typed as mmddyy; empty for none.
std::optional<std::string> AskDate(int row, std::string_view prompt)
{
    for (;;) {
        const std::string d = AskLine(row, prompt, 6);
        if (d.empty()) return std::string();
        // The length is tested first, so CheckDate sees only six-character answers. Anything else
        // waits and is asked for again on the same row.
        if (d.size() == 6 && qx::CheckDate(d, 1) == 0) return d;
        qx::Pause(3);
    }
}

// The options of a printed run; nothing when the user gave up.
std::optional<lg::LedgerFilter> AskOptions()
{
    lg::LedgerFilter f;
    const qx::ChainCommon& b = qx::Block();
    Title();
    // With a single doctor the question is left out and the filter's doctor keeps its initial
    // value; PrintRun takes 0 as every doctor.
    if (b.DoctorCount > 1) {
        qx::PositionCursorAtAndClearLine(6, 10);
        if (qx::AskYesOrNoField("Do you wish to print by Doctor? ")) {
            qx::PositionCursorAtAndClearLine(8, 10);
            f.doctor = static_cast<int>(qx::AskInteger("Enter Doctor Number: ", 1, b.DoctorCount, 1));
        }
    }
    // An empty first date leaves the loop with the filter's dates untouched. An empty last date
    // starts again at the first one, and a pair reaches the filter only once the user has
    // confirmed it, so a refused range leaves nothing behind.
    for (;;) {
        const auto from = AskDate(10, "Enter FIRST date of charges (mmddyy, ENTER for all): ");
        if (!from || from->empty()) break;
        const auto to = AskDate(11, "Enter LAST date of charges (mmddyy): ");
        if (!to || to->empty()) continue;
        PrintAt(13, 10, qx::ReorderDate(*from) + " - " + qx::ReorderDate(*to));
        qx::PositionCursorAtAndClearLine(14, 10);
        if (qx::AskYesOrNoField("Is this the correct range of dates? ")) {
            f.from = *from;
            f.to = *to;
            break;
        }
        qx::PositionCursorAtAndClearLine(13, 10);
    }
    qx::PositionCursorAtAndClearLine(16, 10);
    const std::string pay = qx::Normalised(qx::EnterField("Do you wish to include payments? Y", 1).text);
    // Only an "N" leaves payments out; every other answer, an empty one included, keeps them in.
    f.payments = pay != "N";
    return f;
}

// Prints the ledgers of `records`, showing the progress.
void PrintRun(const std::vector<long>& records, const lg::LedgerFilter& filter)
{
    // Giving up here comes before the files are opened and the printer is switched on, so there is
    // nothing to undo.
    if (qx::Normalised(qx::AskPrinterReady()) == "X") return;
    // Opened once and shared by all ledgers of the run.
    lg::LedgerSources src;
    qx::ClearScreen();
    PrintAt(12, 25, "--  P R I N T I N G  --");
    qx::Flush();
    qx::PrinterOn();
    std::size_t done = 0;
    for (long rec : records) {
        g_record = static_cast<double>(rec);
        // Counts records the doctor filter passes over as well, so "Patient 200 of 450" tells the
        // place in the list, not the number of ledgers printed.
        ++done;
        if (filter.doctor != 0) {
            // The doctor is known only from the master record, so the number must lie within the
            // master before it is read: with pmas 51, records 2 to 50 pass.
            if (rec < 2 || rec >= src.header.pmas) continue;
            const pt::PatientSlot s = src.master().Read(rec);
            if (s.deleted || qx::ValInt(s.record.doctor) != filter.doctor) continue;
        }
        lg::PrintLedger(src, rec, filter);
        // The screen is refreshed at every hundredth record and at the last one, to keep switching
        // away from the printer rare.
        if (done % 100 == 0 || done == records.size())
            qx::OnScreenWhilePrinting([&] {
                PrintAt(14, 25, "Patient " + std::to_string(done) + " of " + std::to_string(records.size()) + "   ");
            });
    }
    qx::PrinterOff();
}

// Both ends are included. When last is below first the result is empty, as for a master without
// patients, where PrintAll asks for 2 to 1.
std::vector<long> RecordRange(long first, long last)
{
    std::vector<long> v;
    for (long r = first; r <= last; ++r) v.push_back(r);
    return v;
}

void PrintAll()
{
    const auto f = AskOptions();
    if (!f) return;
    // The header's pmas is the record after the last patient, hence next - 1 below. These sources
    // live only for this statement; PrintRun opens its own.
    const long next = lg::LedgerSources().header.pmas;
    PrintRun(RecordRange(2, next - 1), *f);
}

void PrintRange()
{
    const long count = pt::PatientCount(lg::LedgerSources().header);
    Title();
    qx::PositionCursorAtAndClearLine(8, 10);
    const long first = static_cast<long>(qx::AskInteger("Enter number of FIRST Patient: ", 1, count, 1));
    qx::PositionCursorAtAndClearLine(10, 10);
    // The first number is also the lower limit here, so the range cannot run backwards.
    const long last = static_cast<long>(qx::AskInteger("Enter number of LAST Patient: ", first, count, count));
    const auto f = AskOptions();
    if (!f) return;
    // The user types patient numbers, while PrintRun works on record numbers, so both ends are
    // converted first.
    PrintRun(RecordRange(pt::RecordOfPatient(first), pt::RecordOfPatient(last)), *f);
}

void PrintList()
{
    Title();
    const std::optional<pt::ChosenList> list = pt::ChooseSearchList();
    if (!list) return;
    const auto f = AskOptions();
    if (!f) return;
    PrintRun(list->records, *f);
}

// A name or number typed at the menu: a last "V", "P" or "C" after a digit
// or a blank names the choice ("523V", "SMITH P"); "KOVAC" is a name.
void TypedPatient(std::string typed)
{
    char choice = 0;
    if (typed.size() >= 2) {
        const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(typed.back())));
        const char before = typed[typed.size() - 2];
        // "smith p" gives the choice 'P' and, once the blank is trimmed, the name "smith". A
        // single letter is too short to split and is looked up whole.
        if ((last == 'V' || last == 'P' || last == 'C') && (before == ' ' || std::isdigit(static_cast<unsigned char>(before)))) {
            choice = last;
            typed = qx::Trim(typed.substr(0, typed.size() - 1));
        }
    }
    qx::ClearScreen();
    const auto rec = lg::FindPatient(typed);
    if (!rec) return;
    g_record = static_cast<double>(*rec);
    lg::LedgerSources src;
    lg::SinglePatient(src, *rec, choice);
}

void SinglePatient()
{
    for (;;) {
        bool empty = false;
        // An empty entry goes back to the menu, while an entry that yields no patient asks again.
        // After one ledger the loop ends.
        const auto rec = lg::AskPatient(&empty);
        if (empty) return;
        if (!rec) continue;
        g_record = static_cast<double>(*rec);
        lg::LedgerSources src;
        lg::SinglePatient(src, *rec);
        return;
    }
}

void Run()
{
    // Comes first because the title of the menu and the options rely on the common block, which is
    // also written to below.
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler([] { return g_record; }, [] { return g_record; });
    qx::ClearScreen();
    PrintAt(kPromptRow, 0, "UPD-3.4:1/13 ");
    qx::Flush();
    qx::Pause(2);
    qx::Block().ProgramCode = "PL";
    for (;;) {
        Title();
        PrintAt(6, 31, "What do you wish to do:");
        PrintAt(9, 31, "SI) SINGLE ledger.");
        PrintAt(11, 31, "AL) Print ALL ledgers.");
        PrintAt(13, 31, "RA) Print RANGE of ledgers.");
        PrintAt(15, 31, "LS) Print LIST of ledgers.");
        qx::PositionCursorAtAndClearLine(18, 25);
        const qx::FieldAnswer a = qx::EnterStoredField("Please enter your choice: ", 20);
        const std::string typed = qx::Trim(a.text);
        // The upper-case copy serves only to compare with the codes; TypedPatient gets the text as
        // typed. The codes are tested first, so "AL" is always a choice and never a name.
        const std::string c = qx::UCase(typed);
        if (typed.empty() || a.esc) NextProgram();
        if (c == "SI")
            SinglePatient();
        else if (c == "AL")
            PrintAll();
        else if (c == "RA")
            PrintRange();
        else if (c == "LS")
            PrintList();
        else
            TypedPatient(typed);
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXPL", [] { Run(); }); }
