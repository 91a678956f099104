// The alphabetised patient list: the rebuild of the letter-group files,
// ":ALPHA" and ":CONTROL" from the patient master, and the list viewed or
// printed from them, all patients or one doctor's or one group's, with
// addresses, record numbers and birth dates as chosen. Runs chained from the
// selection list or from the prompt.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/alphalist.h"
#include "patients/citylines.h"
#include "patients/files.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "shell/selection.h"
#include "shell/sysparam.h"

namespace {

namespace pt = qx::patients;
using qx::Block;
using qx::FormFeed;
using qx::Print;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

constexpr std::string_view kTitle = "A l p h a b e t i z e d   P a t i e n t   L i s t";
// Budget for header and entry lines together on one printed page. Capacity takes the header off:
// 54 - 4 leaves 50 entry lines, or 49 when one doctor is chosen.
constexpr int kPrinterPageLines = 54;

// State shared by the whole run. Run fills it before the menu appears, Leave reads fromPrompt to
// choose the way out, and NumberBlock puts disk into the patient numbers.
struct ProgramState {
    bool fromPrompt = false;
    int disk = 1;
};
ProgramState g_program;

// The five options of a listing.
struct ListOptions {
    bool address = false;        // 1 address and phone
    bool medicalRecord = false;  // 2
    bool birthDate = false;      // 3
    int doctor = 0;              // 4 one doctor's patients (0: all)
    std::string doctorName;
    int group = -1;              // 5 one group (-1: all)
};

void Title()
{
    qx::ClearScreen();
    PrintAt(1, 15, kTitle);
    PrintAt(2, 15, std::string(49, '-'));
}

std::string Choice(int row, int col, std::string_view prompt, int width)
{
    qx::PositionCursorAtAndClearLine(row, col);
    return qx::Normalised(qx::EnterField(prompt, width).text);
}

// ---------------------------------------------------------------------------
// Alphabetise
// ---------------------------------------------------------------------------

void Alphabetise()
{
    // One memory reading serves twice: it decides whether sorting may start at all, and it sets
    // the capacity handed to the sort. Below the minimum the routine returns to the menu before
    // anything is rebuilt.
    const long long memory = pt::SortMemory();
    if (memory < pt::kMinimumSortMemory) {
        Title();
        PrintAt(8, 33, "** WARNING **");
        PrintAt(10, 17, "Insufficient memory to complete alphabetizing.");
        PrintAt(12, 17, "Please run QXALPHA from the system prompt.");
        qx::PositionCursorAt(16, 17);
        qx::WaitForReturn("Press RETURN to continue ");
        return;
    }
    Title();
    PrintAt(10, 19, "A   F E W   M O M E N T S   P L E A S E   ");
    qx::Flush();
    pt::AlphabetiseProgress progress;
    progress.reading = [](long patient) {
        // The trailing blanks wipe digits left over from a longer number. Output is flushed at
        // every hundredth patient, so the numbers between may reach the screen late.
        PrintAt(12, 35, std::to_string(patient) + "     ");
        if (patient % 100 == 0) qx::Flush();
    };
    progress.sorting = [](int group) {
        // Group 0 marks the change from reading to sorting and replaces the whole screen. Later
        // groups rewrite row 12 and leave the title standing.
        if (group == 0) {
            Title();
            PrintAt(10, 15, "A L P H A B E T I Z I N G   I N   P R O G R E S S");
        }
        qx::PositionCursorAtAndClearLine(12, 32);
        Print("FILE: " + std::string(pt::kLetterGroups[static_cast<std::size_t>(group)]));
        qx::Flush();
    };
    const pt::AlphabetiseOutcome out = pt::Alphabetise(Block().WorkDate, pt::SortCapacity(memory), progress);
    if (!out.listed) {
        Title();
        PrintAt(12, 19, "SORRY THERE ARE NO PATIENTS TO ALPHABETIZE");
        qx::Flush();
        qx::Pause(2);
    }
}

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

std::string YesNo(bool on) { return on ? "Yes" : "No "; }

// Takes -1 or an index below kGroupCount. The last group is shown as W-Z, not by its entry in the
// letter table.
std::string GroupShown(int g)
{
    if (g < 0) return "No ";
    if (g == pt::kGroupCount - 1) return "W-Z";
    return std::string(pt::kLetterGroups[static_cast<std::size_t>(g)]) + " ";
}

void AskDoctor(ListOptions& o)
{
    qx::PositionCursorAtAndClearLine(20, 20);
    const std::string typed = Trim(qx::EnterField("Enter doctor number: ", 2).text);
    // The earlier choice is dropped before the new number is looked up, so an empty entry, an
    // unknown doctor or a No at the confirmation leaves the list open to all doctors.
    o.doctor = 0;
    o.doctorName.clear();
    if (typed.empty()) return;
    const auto n = qx::WholeNumber(typed);
    // The lookup is made only for a valid whole number. Because a can hold a value only when n
    // does, *n may be read once a has been tested.
    const auto a = n ? qx::doctors::FindNamedDoctor(*n) : std::nullopt;
    if (!a) {
        qx::ShowOnMessageLine("DOCTOR #" + typed + " DOES NOT EXIST.", 3, 22, 20);
        return;
    }
    qx::PositionCursorAtAndClearLine(21, 20);
    qx::PrintStored(a->name);
    qx::PositionCursorAt(22, 20);
    if (qx::Confirm("Is this the correct doctor? ")) {
        o.doctor = static_cast<int>(*n);
        o.doctorName = a->name;
    }
}

void AskGroup(ListOptions& o)
{
    Title();
    for (int g = 0; g < pt::kGroupCount; ++g) {
        // Nine groups to a column, two rows apart: g = 8 lands on row 21 at column 25, g = 9
        // starts again on row 5 at column 45. The layout holds 18 groups above the prompt on row
        // 23.
        const int row = 5 + g % 9 * 2;
        const int col = g < 9 ? 25 : 45;
        PrintAt(row, col, std::to_string(g + 1) + ") " + std::string(pt::kLetterGroups[static_cast<std::size_t>(g)]));
    }
    const auto n = qx::WholeNumber(Choice(23, 20, "Enter number of your choice: ", 2));
    // The screen counts from 1 and the option from 0, so 3 is stored as 2. An empty, non-numeric
    // or out-of-range answer stores -1, which lists all groups.
    o.group = n && *n >= 1 && *n <= pt::kGroupCount ? static_cast<int>(*n) - 1 : -1;
}

// The options screen; false when the user left it by Esc.
bool AskOptions(ListOptions& o)
{
    const auto show = [&] {
        Title();
        PrintAt(5, 0, "              User Selected Options:");
        const std::string lines[] = {"1) Include Address and Phone #  " + YesNo(o.address),
                                     "2) Include Medical Record #     " + YesNo(o.medicalRecord),
                                     "3) Include Birthdate            " + YesNo(o.birthDate),
                                     "4) Print (View) by Doctor       " + (o.doctor ? std::to_string(o.doctor) : std::string("No ")),
                                     "5) Print (View) by Alpha File   " + GroupShown(o.group)};
        int row = 7;
        for (const std::string& l : lines) {
            PrintAt(row, 27, l);
            row += 2;
        }
    };
    // Options 1 to 3 flip at each choice, while 4 and 5 ask for a value. A doctor and a group may
    // both be set, and List then applies both filters.
    return qx::ChangeOptions(show, 18, 0, "    Enter Number you wish to change: ", [&](const std::string& c) {
        if (c == "1") o.address = !o.address;
        else if (c == "2") o.medicalRecord = !o.medicalRecord;
        else if (c == "3") o.birthDate = !o.birthDate;
        else if (c == "4") AskDoctor(o);
        else if (c == "5") AskGroup(o);
    });
}

// ---------------------------------------------------------------------------
// The listing
// ---------------------------------------------------------------------------

// A screen or a printer page at a time: the header, then lines until the
// page is full.
class Listing {
public:
    // The options are kept by reference, so the ListOptions object must outlive the listing and
    // stay unchanged while it runs; a doctor set midway would alter the header height and the page
    // capacity.
    Listing(bool printer, const ListOptions& o, std::string date) : printer_(printer), o_(o), date_(std::move(date)) {}

    // False when the user stopped the listing.
    bool Entry(const std::vector<std::string>& lines)
    {
        if (stopped_) return false;
        // An entry is never split over two pages. On screen without a doctor the capacity is 15:
        // seven two-line entries use 14, and the eighth would make 16, so it opens a new page. A
        // zero count opens the first page.
        if (used_ == 0 || used_ + static_cast<int>(lines.size()) > Capacity()) {
            if (!NewPage()) return false;
        }
        for (const std::string& l : lines) Line(l);
        used_ += static_cast<int>(lines.size());
        // A key press stops a printed listing after the entry just written. The key is taken out
        // of the input so that the next prompt does not receive it. On screen the stop is offered
        // between pages instead.
        if (printer_ && qx::KeyReady()) {
            qx::GetKey();
            stopped_ = true;
            return false;
        }
        return true;
    }

    // The end of the listing.
    void Finish()
    {
        if (printer_) {
            // Ejects the last sheet, also after a stop. When no entry was printed no page was
            // begun, and no blank sheet is fed.
            if (page_ > 0) Print(FormFeed());
            return;
        }
        // A user who has just stopped at the page prompt is not asked for RETURN a second time.
        if (stopped_) return;
        qx::PositionCursorAt(23, 20);
        qx::WaitForReturn("Press RETURN to continue ");
    }

private:
    int Capacity() const
    {
        if (printer_) return kPrinterPageLines - HeaderLines();
        // Header and entries together fill 19 rows, 0 to 18, in both cases: 5 + 14 with a doctor,
        // 4 + 15 without. This keeps them clear of the prompt on row 23.
        return o_.doctor ? 14 : 15;
    }
    // Must agree with what NewPage writes: two doctor lines or one ALL DOCTORS line, then the
    // title, the rule and a blank line.
    int HeaderLines() const { return (o_.doctor ? 2 : 1) + 3; }

    void Line(const std::string& s)
    {
        if (printer_) {
            std::string t = s;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            qx::PrintLine(t);
        } else {
            qx::PositionCursorAt(row_++, 0);
            qx::PrintStored(s);
        }
    }

    bool NewPage()
    {
        // The screen waits here before the full page is cleared; the first page has nothing to
        // wait for. X or Esc sets stopped_, which makes this and later Entry calls return false.
        if (!printer_ && page_ > 0) {
            qx::PositionCursorAt(23, 20);
            const qx::FieldAnswer a = qx::EnterField("Press RETURN to continue (X to stop) ", 1);
            if (a.esc || UCase(Trim(a.text)) == "X") {
                stopped_ = true;
                return false;
            }
        }
        ++page_;
        used_ = 0;
        if (printer_) {
            // Form feeds go between pages, so none precedes page 1. Finish sends the one after the
            // last page.
            if (page_ > 1) Print(FormFeed());
        } else {
            qx::ClearScreen();
            row_ = 0;
        }
        if (o_.doctor) {
            Line(Centred("DOCTOR NUMBER: " + std::to_string(o_.doctor)));
            Line(Centred(Trim(o_.doctorName)));
        } else {
            Line(std::string(37, ' ') + "ALL DOCTORS");
        }
        Line("    P A T I E N T   L I S T   A S   O F :   " + qx::ReorderDate(date_) + "      Page " +
             std::to_string(page_));
        Line("    " + std::string(69, '='));
        Line("");
        return true;
    }

    // Centred about column 44.
    static std::string Centred(const std::string& s)
    {
        // Half the text length is taken from 43: "DOCTOR NUMBER: 7" has 16 characters and gets 35
        // blanks in front. Text too long to centre starts at the left edge.
        const int start = std::max(0, 43 - static_cast<int>(s.size()) / 2);
        return std::string(static_cast<std::size_t>(start), ' ') + s;
    }

    bool printer_;
    const ListOptions& o_;
    std::string date_;
    int page_ = 0;
    // Entry lines on the current page, header not counted.
    int used_ = 0;
    int row_ = 0;
    bool stopped_ = false;
};

std::string NumberBlock(int doctor, long patient)
{
    return qx::Padded(pt::PatientDisplayNumber(doctor, g_program.disk, patient), 11);
}

// The lines of one listed patient.
std::vector<std::string> EntryLines(const std::string& groupLine, const ListOptions& o, const pt::PatientMaster& m,
                                    const pt::CityLines* cities)
{
    // A group line has fixed places: the name in front, the birth date at 23 to 30, the doctor at
    // 31 and 32. The patient number is taken from the last five characters, whatever the length of
    // the line.
    const std::string name = qx::Padded(groupLine, 20);
    const std::string birth = qx::Mid(groupLine, 23, 8);
    const int doctor = static_cast<int>(qx::Val(qx::Mid(groupLine, 31, 2)));
    const long patient = static_cast<long>(qx::Val(qx::Right(groupLine, 5)));
    pt::PatientRecord r;
    // The master is read only for the address or the medical record number. Otherwise the group
    // line supplies everything shown, and the slot's deleted mark is not consulted.
    if (o.address || o.medicalRecord) {
        const long rec = pt::RecordOfPatient(patient);
        pt::PatientSlot slot;
        // A failed read or a deleted slot yields no lines, and List passes over that patient
        // without ending the listing.
        if (!qx::TrapFile(m.no(), [&] { slot = m.Read(rec); }) || slot.deleted) return {};
        r = slot.record;
    }
    const std::string mr = o.medicalRecord ? "MR# " + r.medicalRecord : std::string();
    if (!o.address) {
        std::string l = "    " + name + "   " + NumberBlock(doctor, patient);
        if (o.birthDate) l += std::string(8, ' ') + birth;
        if (o.medicalRecord) l += std::string(8, ' ') + mr;
        return {l};
    }
    std::string city = cities ? cities->ForPointer(r.zip) : std::string();
    // A long city line loses its beginning and keeps its last 25 characters, so the column width
    // holds.
    if (city.size() > 25) city = qx::Right(city, 25);
    return {"   " + NumberBlock(doctor, patient) + "  " + name + " " + qx::Padded(r.address, 25) + " " +
                pt::ShowPhone(r.homePhone),
            std::string(13, ' ') + (o.birthDate ? qx::Padded(birth, 10) : std::string(10, ' ')) +
                std::string(13, ' ') + qx::Padded(city, 25) + " " + mr};
}

void List(bool printer)
{
    const std::string what = printer ? "print" : "view";
    const std::optional<pt::ControlFile> control = pt::ReadControl();
    // A listing needs a control file flagged "NEW". A missing file and any other flag get
    // different messages, and both send the user back to the menu.
    if (!control || control->flag != "NEW") {
        Title();
        if (!control) {
            PrintAt(10, 15, "There are no ALPHA lists to " + what);
            PrintAt(12, 15, " Please choose AL) Alphabetize Patients ");
        } else {
            PrintAt(10, 15, "There are no new ALPHA lists to " + what);
            PrintAt(12, 15, "   Please choose AL) Alphabetize Patients ");
        }
        qx::Flush();
        qx::Pause(4);
        return;
    }
    ListOptions o;
    if (!AskOptions(o)) return;
    if (printer) {
        Title();
        PrintAt(10, 17, "P l e a s e   t u r n   p r i n t e r   o n");
        qx::PositionCursorAt(12, 0);
        const qx::FieldAnswer a =
            qx::EnterField("          P r e s s   R E T U R N   w h e n   r e a d y  (X to exit)  ", 1);
        if (a.esc || UCase(Trim(a.text)) == "X") return;
        Title();
        PrintAt(10, 25, "---  P R I N T I N G  ---");
        PrintAt(12, 26, "( Press any key to Exit )");
        qx::Flush();
    }
    std::optional<pt::CityLines> cities;
    // The city lines are loaded only when addresses are wanted; EntryLines gets a null pointer
    // otherwise.
    if (o.address) cities.emplace();
    pt::PatientMaster m;
    g_program.disk = m.ReadHeader().diskNo;
    if (printer) qx::PrinterOn();
    Listing listing(printer, o, control->date);
    bool going = true;
    for (int g = 0; g < pt::kGroupCount && going; ++g) {
        if (o.group >= 0 && g != o.group) continue;
        // The counter stands one above the number of lines to read: 41 gives 40 lines, and 1 means
        // an empty group, which is skipped like a group whose file is missing.
        const long count = control->counters[static_cast<std::size_t>(g)] - 1;
        const std::string file = pt::GroupFileName(g);
        if (count <= 0 || !qx::FileExists(file)) continue;
        qx::ScopedRecordFile f(file, 0);
        for (long k = 0; k < count && going; ++k) {
            std::string line;
            // A failed read ends this group only; the outer loop goes on with the next one.
            if (!qx::TrapFile(f.no(), [&] { qx::ReadFields(f.no(), "s", {line}); })) break;
            // The doctor is tested on the group line itself, before EntryLines, so patients of
            // other doctors cost no master read.
            if (o.doctor && static_cast<int>(qx::Val(qx::Mid(line, 31, 2))) != o.doctor) continue;
            const std::vector<std::string> lines = EntryLines(line, o, m, cities ? &*cities : nullptr);
            // An empty result must not reach Entry: it could open a page with nothing to put on
            // it.
            if (!lines.empty()) going = listing.Entry(lines);
        }
    }
    // Must come before PrinterOff, because the closing form feed still has to go to the printer.
    listing.Finish();
    if (printer) qx::PrinterOff();
}

// ---------------------------------------------------------------------------
// Start and menu
// ---------------------------------------------------------------------------

[[noreturn]] void Leave()
{
    // Both ways out must not return, as the function is declared noreturn. A run chained from the
    // selection list goes back there; one started at the prompt ends the process with code 0.
    if (!g_program.fromPrompt) qx::ReturnToSelectionList();
    qx::PositionCursorAtAndClearLine(22, 0);
    Print("EXITING- ");
    qx::PrintLine();
    qx::End(0);
}

void Run()
{
    g_program.fromPrompt = qx::FillBlockIfFromPrompt();
    qx::ArmProgramErrorHandler();
    {
        // The inner block closes the master again before the menu starts. List opens its own and
        // rereads the disk number.
        pt::PatientMaster m;
        g_program.disk = m.ReadHeader().diskNo;
    }
    qx::ClearScreen();
    PrintAt(12, 30, "UPD-3.4:4/16  ");
    qx::Flush();
    qx::Pause(3);
    for (;;) {
        Title();
        PrintAt(6, 20, "What do you wish to do: ");
        PrintAt(8, 38, "AL) Alphabetize Patients");
        PrintAt(10, 38, "VU) View Alpha List");
        PrintAt(12, 38, "PR) Print Alpha List");
        const std::string c = qx::Left(Choice(16, 20, "Please enter your choice: ", 2), 2);
        // An empty answer is the way out of this endless loop. An unknown code matches no branch
        // and simply redraws the menu.
        if (c.empty()) Leave();
        if (c == "AL") Alphabetise();
        else if (c == "VU") List(false);
        else if (c == "PR") List(true);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXAL", [] { Run(); });
}
