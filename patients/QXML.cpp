// Mailing labels: patient labels one at a time, for every patient, a range
// of patient numbers or a saved list, and insurance-company labels, 1 to 4
// across. An alignment form comes first; after a jam printing starts again
// after the last label that printed correctly. Runs chained from the
// selection list or from the prompt, and only reads files.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/citylines.h"
#include "patients/files.h"
#include "patients/labels.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "patients/searchlists.h"
#include "reflists/codeindex.h"
#include "reflists/doctors.h"
#include "reflists/insurance.h"
#include "shell/selection.h"
#include "shell/sysparam.h"

namespace {

namespace pt = qx::patients;
using qx::Block;
using qx::Print;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

constexpr std::string_view kTitle = "M a i l i n g   L a b e l s";
// The billed codes of the last billing run, on the patient-file drive.
constexpr std::string_view kBilledCodes = ":INSCODES";
constexpr std::string_view kChangePrompt = "Enter the number you wish to change: ";

// The numbers beside the fields are the menu numbers the user types. PatientOptionsScreen repeats
// them in its list of lines and in its chain of tests, so a new or moved option has to change in
// all three places.
struct PatientOptions {
    bool lastNameFirst = true;   // 1
    bool numbers = true;         // 2
    bool medicalRecords = false; // 3
    bool phones = false;         // 4
    int copies = 1;              // 5
    int doctor = 0;              // 6 (0: every doctor)
    int across = 4;              // 7
};

// copies and across are kept apart from the patient ones, so setting 2 across for insurance labels
// leaves patient labels at their own width. eachBilled matters only for the CU choice in
// InsuranceLabels.
struct InsuranceOptions {
    int copies = 1;
    int across = 4;
    bool eachBilled = false;
};

// The mode tells RestartAfterJam whether the printed records are in ascending order. kAll and
// kRange build them by counting upwards; kSingle follows the order of typing and kList the order
// of the saved list.
enum class Mode { kSingle, kAll, kRange, kList };

// Options live here for the whole run of the program, so a second trip through the menu starts
// with what was chosen the first time, not with the defaults.
struct ProgramState {
    bool fromPrompt = false;
    PatientOptions patient;
    InsuranceOptions insurance;
};
ProgramState g_program;

// ---------------------------------------------------------------------------
// Labels and rows
// ---------------------------------------------------------------------------

// Labels go into rows of `across`; a full row is printed at once, as a
// print job of its own when labels are asked for one at a time, else within
// the caller's job.
class RowPrinter {
public:
    // The clamp keeps across_ at 1 or more. With 0 the size test in Add would never match after a
    // push, and the row would grow without being printed.
    RowPrinter(int across, bool jobPerRow)
        : across_(static_cast<std::size_t>(std::clamp(across, 1, pt::kMaxLabelsAcross))), jobPerRow_(jobPerRow)
    {
    }
    // Copies sit side by side and rows run on from one label to the next. With 4 across and 3
    // copies, labels A and B give the row A A A B at once, and B B waits for more labels or for
    // Flush.
    void Add(const pt::Label& l, int copies)
    {
        for (int k = 0; k < copies; ++k) {
            row_.push_back(l);
            if (row_.size() == across_) Flush();
        }
    }
    // Must be called once after the last Add, because nothing else prints a row that is only
    // partly filled. With jobPerRow_ false the caller must already have turned the printer on.
    void Flush()
    {
        // When the labels came out even the row is already empty, and the closing call then prints
        // no blank row and opens no empty job.
        if (row_.empty()) return;
        if (jobPerRow_) qx::PrinterOn();
        Print(pt::RowText(row_));
        if (jobPerRow_) qx::PrinterOff();
        row_.clear();
    }

private:
    std::size_t across_;
    bool jobPerRow_;
    std::vector<pt::Label> row_;
};

// ---------------------------------------------------------------------------
// Patients
// ---------------------------------------------------------------------------

// What a print run reads once.
struct PatientSource {
    // Must stay declared before header: members are initialised in the order of declaration, and
    // the constructor reads the header through master.
    pt::PatientMaster master;
    // Read once, when the source is built. Its pmas count bounds every later lookup, so patients
    // added during the run are not seen by it.
    pt::PmasHeader header;
    pt::CityLines cities;
    PatientSource() : header(master.ReadHeader()) {}

    // The patient of record `rec` when it may get a label.
    std::optional<pt::PatientRecord> Patient(long rec, bool byDoctor) const
    {
        // Patient records start at 2, and pmas is one past the last. With pmas 50 the records 2 to
        // 49 are accepted. Saved lists may hold any number, so the check belongs here and not only
        // in the callers.
        if (rec < 2 || rec >= header.pmas) return std::nullopt;
        pt::PatientSlot slot;
        // A record that cannot be read is treated like a deleted one: it gets no label and the run
        // goes on. The deleted flag is looked at only after a successful read.
        if (!qx::TrapFile(master.no(), [&] { slot = master.Read(rec); }) || slot.deleted) return std::nullopt;
        const PatientOptions& o = g_program.patient;
        // The doctor filter applies only when the caller asks for it and a doctor is set. The
        // stored field is compared by its numeric value, not as text.
        if (byDoctor && o.doctor && qx::Val(slot.record.doctor) != o.doctor) return std::nullopt;
        return slot.record;
    }

    // The four options are passed by position, so their order here must match the fields of the
    // option type PatientLabel takes. All four are bools, and the compiler would not notice two
    // that changed places.
    pt::Label LabelOf(const pt::PatientRecord& r, long rec) const
    {
        const PatientOptions& o = g_program.patient;
        return pt::PatientLabel(r, rec, header.diskNo, {o.lastNameFirst, o.numbers, o.medicalRecords, o.phones},
                                cities);
    }
};

// ---------------------------------------------------------------------------
// Screens and dialogues
// ---------------------------------------------------------------------------

void Title()
{
    // Clears the whole screen first, so a dialogue must draw its own text after this call, never
    // before.
    qx::ClearScreen();
    PrintAt(1, 26, kTitle);
    PrintAt(2, 26, "---------------------------");
}

// Hands back only the trimmed text and drops the Esc flag. Dialogues that must tell Esc from an
// answer, such as ReadyToPrint and SingleLabels, call EnterField themselves.
std::string Ask(int row, int col, std::string_view prompt, int width)
{
    qx::PositionCursorAtAndClearLine(row, col);
    return Trim(qx::EnterField(prompt, width).text);
}

void Message(std::string_view text, double rounds) { qx::ShowOnMessageLine(text, rounds, 22, 10); }

std::string YesNo(bool on) { return on ? "Yes" : "No "; }

// Anything but a whole number from 1 to 4 leaves the setting as it was, without a message: with 4
// set, typing 7 keeps 4.
int AskAcross(int current)
{
    const auto n = qx::WholeNumber(Ask(20, 10, "How many labels across do you wish to print (1-4) ?", 1));
    return n && *n >= 1 && *n <= 4 ? static_cast<int>(*n) : current;
}

// Takes 1 to 999, the most the three-character field can hold. 0 or text that is not a number
// keeps the current count.
int AskCopies(int current)
{
    const auto n = qx::WholeNumber(Ask(20, 10, "How many copies of each label would you like? ", 3));
    return n && *n >= 1 && *n <= 999 ? static_cast<int>(*n) : current;
}

// Choosing this option always drops the old doctor first. An empty answer is therefore the way
// back to every doctor, and an unknown number or a refused name ends there too; only a confirmed
// doctor is stored.
void AskDoctor(PatientOptions& o)
{
    const std::string typed = Ask(20, 10, "Enter Doctor Number: ", 2);
    o.doctor = 0;
    if (typed.empty()) return;
    const auto n = qx::WholeNumber(typed);
    const auto a = n ? qx::doctors::FindNamedDoctor(*n) : std::nullopt;
    if (!a) {
        Message("DOCTOR NUMBER " + typed + " DOES NOT EXIST. ", 3);
        return;
    }
    qx::PositionCursorAtAndClearLine(21, 10);
    qx::PrintStored(a->name);
    qx::PositionCursorAt(22, 10);
    if (qx::Confirm("Is this the correct doctor? ")) o.doctor = static_cast<int>(*n);
}

// The options of patient labels; false on Esc.
bool PatientOptionsScreen()
{
    // A reference into g_program, so each change takes effect as soon as it is made and leaving
    // with Esc does not undo it.
    PatientOptions& o = g_program.patient;
    const auto show = [&] {
        Title();
        PrintAt(4, 28, "USER SELECTED OPTIONS");
        const std::string lines[] = {
            "1) Print patient's last name first:       " + YesNo(o.lastNameFirst),
            "2) Include patient numbers:               " + YesNo(o.numbers),
            "3) Include medical record numbers:        " + YesNo(o.medicalRecords),
            "4) Include patient telephone numbers:     " + YesNo(o.phones),
            "5) Number of copies:                     " + std::to_string(o.copies),
            "6) Print by doctor:                       " + (o.doctor ? "#" + std::to_string(o.doctor) : std::string("No ")),
            "7) Number of labels across:              " + std::to_string(o.across)};
        // Seven lines at every second row fill rows 6 to 18, which leaves row 20 free for the
        // prompt and the questions of AskCopies, AskAcross and AskDoctor. An eighth line at this
        // spacing would land on row 20.
        int row = 6;
        for (const std::string& l : lines) {
            PrintAt(row, 15, l);
            row += 2;
        }
    };
    return qx::ChangeOptions(show, 20, 10, kChangePrompt, [&](const std::string& c) {
        if (c == "1") o.lastNameFirst = !o.lastNameFirst;
        else if (c == "2") o.numbers = !o.numbers;
        else if (c == "3") o.medicalRecords = !o.medicalRecords;
        else if (c == "4") o.phones = !o.phones;
        else if (c == "5") o.copies = AskCopies(o.copies);
        else if (c == "6") AskDoctor(o);
        else if (c == "7") o.across = AskAcross(o.across);
    });
}

// Four made-up labels in the label layout.
void PrintAlignmentForm()
{
    // The form is always four labels wide, whatever number across is chosen, and is a print job of
    // its own. It therefore must not be called while the printer is already on for a run.
    std::vector<pt::Label> row;
    const char* names[] = {"SAMPLE, ANN", "SAMPLE, BOB", "SAMPLE, CARL", "SAMPLE, DORA"};
    for (int k = 0; k < 4; ++k) {
        pt::Label l;
        l.number = qx::Padded("1-1-" + std::to_string(10001 + k), 19);
        l.name = names[k];
        l.address = std::to_string(100 * (k + 1)) + " ANY STREET";
        l.city = "ANYTOWN, CA 9000" + std::to_string(k);
        row.push_back(l);
    }
    qx::PrinterOn();
    Print(pt::RowText(row));
    qx::PrinterOff();
}

// The flush puts the notice on the screen before the printing that follows; the callers print
// straight after this without asking anything.
void ShowPrinting()
{
    Title();
    PrintAt(10, 24, "A   M O M E N T   P L E A S E   ");
    PrintAt(12, 28, "--  P R I N T I N G  --");
    qx::Flush();
}

// Alignment forms until the user is content; false when the run is
// aborted.
bool AlignmentForms()
{
    // One form is printed before the first question, so there is no way through here without at
    // least one. A yes prints another; a no leads to the abort question, where yes makes the whole
    // function return false.
    for (;;) {
        ShowPrinting();
        PrintAlignmentForm();
        Title();
        qx::PositionCursorAt(10, 5);
        if (!qx::Confirm("D o   y o u   w i s h   t o   r e p e a t   a l i g n m e n t   f o r m ?")) break;
    }
    qx::PositionCursorAt(12, 5);
    return !qx::Confirm("ABORT (Y/N)?");
}

// The printer prompt, then the alignment forms; false when the user leaves.
bool ReadyToPrint()
{
    Title();
    PrintAt(8, 15, "A d j u s t   P r i n t h e a d   t o   L I G H T .");
    PrintAt(10, 15, "  P l a c e   l a b e l s   i n   p r i n t e r .");
    PrintAt(12, 15, "         T u r n   p r i n t e r   o n .");
    qx::PositionCursorAt(15, 8);
    const qx::FieldAnswer a = qx::EnterField("P r e s s   R E T U R N   w h e n   r e a d y   (X to Exit): ", 1);
    // Esc or X leaves before anything has been printed. Any other answer, an empty one included,
    // counts as ready.
    if (a.esc || UCase(Trim(a.text)) == "X") return false;
    return AlignmentForms();
}

// ---------------------------------------------------------------------------
// Patient runs and the restart after a jam
// ---------------------------------------------------------------------------

void PrintPatients(const PatientSource& src, const std::vector<long>& seq, std::size_t from)
{
    // Prints seq from index `from` to the end as one job; a restart uses the same path as the
    // first run. Rows are filled afresh, so with 4 across and `from` at 6 the seventh label goes
    // into the first column.
    ShowPrinting();
    qx::PrinterOn();
    RowPrinter printer(g_program.patient.across, false);
    // Each patient is read again here, so one deleted since seq was built is skipped. The doctor
    // filter is off because bulk runs have already applied it in Eligible, and single labels are
    // printed whichever doctor the patient has.
    for (std::size_t i = from; i < seq.size(); ++i)
        if (const auto r = src.Patient(seq[i], false)) printer.Add(src.LabelOf(*r, seq[i]), g_program.patient.copies);
    printer.Flush();
    qx::PrinterOff();
}

void NotAPatient(long n)
{
    Message("Sorry, Patient #" + std::to_string(n) + "  does not exist.", 3);
}

// After a run of `seq` (":PMAS" records in printing order): the jam
// question and the restarts it asks for.
void RestartAfterJam(const PatientSource& src, const std::vector<long>& seq, Mode mode)
{
    // Needed before front() and back() below, which require at least one element. A run without
    // labels thus ends without the jam question.
    if (seq.empty()) return;
    // Binary search with upper_bound works only on ascending records, so both uses below depend on
    // this flag. Typed patients and saved lists may be in any order and accept only a number that
    // was really printed.
    const bool ordered = mode == Mode::kAll || mode == Mode::kRange;
    const long first = pt::PatientOfRecord(seq.front()), last = pt::PatientOfRecord(seq.back());
    // After each reprint the question comes again, until the answer is something other than N. The
    // answer is still looked up in the whole of seq, so a second jam may go back further than the
    // first.
    for (;;) {
        Title();
        qx::PositionCursorAt(10, 10);
        const std::string ok = qx::Normalised(qx::EnterField("D i d   a l l   f o r m s   p r i n t   p r o p e r l y ?  ", 1).text);
        if (ok != "N") return;
        // Holds the last number refused as out of range. The override below works on it, so the
        // override does nothing until a number has been refused in this round.
        std::optional<long> typedBefore;
        // `from` is the index of the first label to print again. The size of seq stands for
        // "nothing left to print".
        std::size_t from = seq.size();
        for (;;) {
            PrintAt(12, 10, "Enter the Patient Number");
            const qx::FieldAnswer a = [] {
                qx::PositionCursorAtAndClearLine(13, 10);
                return qx::EnterField("of the last CORRECTLY printed LABEL (X to exit): ", 8);
            }();
            const std::string t = UCase(Trim(a.text));
            if (a.esc || t == "X") return;
            // The override accepts the refused number if such a patient exists, and printing goes
            // on with the first record after it. In a run of patients 10 to 20, a refused 5
            // restarts at the first label, while a refused 30 leaves nothing to print.
            if ((t == "OVERIDE" || t == "OVERRIDE") && ordered && typedBefore) {
                if (!pt::PatientNumberExists(*typedBefore)) {
                    NotAPatient(*typedBefore);
                    continue;
                }
                Message("WELL EXCUSE ME!", 2);
                const long after = pt::RecordOfPatient(*typedBefore);
                from = static_cast<std::size_t>(std::upper_bound(seq.begin(), seq.end(), after) - seq.begin());
                break;
            }
            const auto n = qx::WholeNumber(t);
            // An answer that is not a number, which includes an override that is not allowed yet,
            // simply asks again.
            if (!n) continue;
            // Tested before the search so that a patient printed twice counts at the end. If 7, 9,
            // 7 were typed as single labels, the answer 7 means all came out; the search would
            // find the first 7 and print 9 and 7 again.
            if (*n == last) {
                from = seq.size();
                break;
            }
            const long rec = pt::RecordOfPatient(static_cast<long>(*n));
            // An exact match works in every mode. It takes the first place the record occurs, and
            // printing resumes one past it.
            const auto at = std::find(seq.begin(), seq.end(), rec);
            if (at != seq.end()) {
                from = static_cast<std::size_t>(at - seq.begin()) + 1;
                break;
            }
            // A number inside the range but without a label, such as a deleted patient or one of
            // another doctor. With labels for 10, 12 and 15 the answer 11 resumes at 12, the first
            // record beyond it.
            if (ordered && *n >= first && *n <= last) {
                from = static_cast<std::size_t>(std::upper_bound(seq.begin(), seq.end(), rec) - seq.begin());
                break;
            }
            Message("PATIENT NUMBER NOT WITHIN RANGE (" + std::to_string(first) + " TO " + std::to_string(last) + ")", 4);
            typedBefore = static_cast<long>(*n);
        }
        // Reached when the last label was named or when an override lies beyond the end. Returning
        // here keeps PrintPatients from opening a print job with nothing in it.
        if (from >= seq.size()) {
            Title();
            PrintAt(10, 10, "IF THAT WAS THE LAST CORRECTLY PRINTED LABEL THEN,");
            PrintAt(12, 10, "THAT MEANS THAT ALL LABELS PRINTED PROPERLY, YOU BOZO.");
            qx::Flush();
            qx::Pause(5);
            return;
        }
        Title();
        qx::PositionCursorAt(10, 10);
        // Refusing another form goes straight to the reprint; only a form followed by ABORT gives
        // up the restart.
        if (qx::Confirm("H o w   a b o u t   a n o t h e r   a l i g n m e n t   f o r m ? ") && !AlignmentForms())
            return;
        PrintPatients(src, seq, from);
    }
}

// The patients of a bulk run, in printing order.
std::vector<long> Eligible(const PatientSource& src, const std::vector<long>& recs)
{
    // Deleted, unreadable and out-of-range records are left out before printing, as are those of
    // other doctors. The first and last entries then name labels that are due to print, which
    // RestartAfterJam relies on. Order and repeats in recs are kept.
    std::vector<long> seq;
    for (long rec : recs)
        if (src.Patient(rec, true)) seq.push_back(rec);
    return seq;
}

// RA's range as ":PMAS" records; nothing after the refusal or an empty
// answer.
std::optional<std::pair<long, long>> AskRange(const pt::PmasHeader& h)
{
    Title();
    const long patients = pt::PatientCount(h);
    const std::string a = UCase(Ask(10, 10, "Enter Patient Number of FIRST label: ", 6));
    if (a.empty()) return std::nullopt;
    const std::string b = UCase(Ask(12, 10, "Enter Patient Number of LAST label:  ", 6));
    const auto first = qx::WholeNumber(a);
    // END stands for the highest patient number. With 120 patients, 50 and END give 50 to 120.
    const auto last = b == "END" ? std::optional<long long>(patients) : qx::WholeNumber(b);
    // The tests for a missing number must come first, since the later ones read the values. First
    // at least 1, last within the count and first not above last together keep both ends inside
    // the file. Equal ends are allowed and select one patient.
    if (!first || !last || *first < 1 || *last > patients || *first > *last) {
        Message("ILLEGAL PATIENT NUMBER OR RANGE", 3);
        return std::nullopt;
    }
    return std::pair{pt::RecordOfPatient(static_cast<long>(*first)), pt::RecordOfPatient(static_cast<long>(*last))};
}

void BulkLabels(Mode mode)
{
    // The order is options, choice of patients, printer prompt, then reading. Backing out of one
    // of these steps returns to the menu with nothing of the run itself printed.
    if (!PatientOptionsScreen()) return;
    std::vector<long> recs;
    {
        // This master is needed only for the header, and the block ends its life before the
        // printer prompt. PatientSource below opens its own and reads the header anew after the
        // operator is ready.
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        if (mode == Mode::kAll) {
            for (long r = 2; r < h.pmas; ++r) recs.push_back(r);
        } else if (mode == Mode::kRange) {
            const auto range = AskRange(h);
            if (!range) return;
            for (long r = range->first; r <= range->second; ++r) recs.push_back(r);
        } else {
            const std::optional<pt::ChosenList> list = pt::ChooseSearchList();
            if (!list) return;
            // The records are taken over as the list gives them, neither sorted nor checked;
            // Eligible removes those that may not get a label.
            recs = list->records;
        }
    }
    if (!ReadyToPrint()) return;
    const PatientSource src;
    const std::vector<long> seq = Eligible(src, recs);
    PrintPatients(src, seq, 0);
    RestartAfterJam(src, seq, mode);
}

// The first live patient from record 2 on whose name starts with `prefix`
// (upper and lower case alike); 0 when none.
long PatientByName(const PatientSource& src, const std::string& prefix)
{
    // Compares only as many characters as were typed, so "smi" finds the first SMITH or SMILEY by
    // record number, not by alphabet. The patients are read one by one from the start, and a name
    // that matches nobody reads the whole file. An empty prefix would match the first live
    // patient; SingleLabels stops before that.
    const std::string key = UCase(prefix);
    for (long rec = 2; rec < src.header.pmas; ++rec) {
        const auto r = src.Patient(rec, false);
        if (r && UCase(qx::Left(r->name, static_cast<long>(key.size()))) == key) return rec;
    }
    return 0;
}

void SingleLabels()
{
    if (!PatientOptionsScreen()) return;
    if (!ReadyToPrint()) return;
    const PatientSource src;
    // With a job per row, each full row goes to the printer while the operator is still typing. At
    // 4 across and 1 copy, nothing prints until the fourth patient is entered or the entry ends.
    RowPrinter printer(g_program.patient.across, true);
    // Remembers the patients in the order typed, once each per entry whatever the number of
    // copies, so that a jam can be put right afterwards.
    std::vector<long> seq;
    Title();
    for (int label = 1;; ++label) {
        qx::PositionCursorAtAndClearLine(10, 10);
        const qx::FieldAnswer a = qx::EnterField("Enter Patient to print on label #" + std::to_string(label) + ": ", 20);
        const std::string t = Trim(a.text);
        if (a.esc || t.empty()) break;
        long rec = 0;
        // A whole number is always taken as a patient number and is never tried as a name.
        if (const auto n = qx::WholeNumber(t)) {
            // The bound is checked before the conversion to a record, which also keeps a very
            // large entry out of the narrowing cast here. Patient then settles whether the record
            // is really in use.
            rec = *n >= 1 && *n < src.header.pmas ? pt::RecordOfPatient(static_cast<long>(*n)) : 0;
            if (!rec || !src.Patient(rec, false)) {
                NotAPatient(static_cast<long>(*n));
                // Cancels the increment that `continue` triggers, so a refused entry is asked for
                // again under the same label number.
                --label;
                continue;
            }
        } else {
            rec = PatientByName(src, t);
            if (!rec) {
                Message("Sorry, Patient " + t + " does not exist.", 3);
                --label;
                continue;
            }
        }
        seq.push_back(rec);
        printer.Add(src.LabelOf(*src.Patient(rec, false), rec), g_program.patient.copies);
    }
    printer.Flush();
    // Patients reprinted from here go through PrintPatients as one job, not row by row as they
    // were typed.
    RestartAfterJam(src, seq, Mode::kSingle);
}

// ---------------------------------------------------------------------------
// Insurance companies
// ---------------------------------------------------------------------------

struct Company {
    std::string code;
    pt::Label label;
};

// The companies in the order of the index, deleted ones left out.
std::vector<Company> CompaniesInIndexOrder(const pt::CityLines& cities)
{
    // A missing company file or an index that does not open gives an empty result, not an error.
    // The callers then have no labels to choose from.
    std::vector<Company> out;
    const std::string list = qx::InsuranceListName();
    if (!qx::FileExists(list)) return out;
    qx::IndexFile index;
    if (!index.Open(qx::CodeListFile(qx::kInsuranceIndexFile))) return out;
    qx::ScopedRecordFile f(list, qx::kInsuranceRecordLength);
    index.Walk([&](const qx::IndexPlace& p) {
        qx::InsuranceCompany c;
        // The index gives the order and the record number; the company itself is read from the
        // list file. One that cannot be read is skipped in the same way as a deleted one.
        if (qx::TrapFile(f.no(), [&] { c = qx::ReadInsuranceCompany(f.no(), p.Entry.DataRecord); }) && !c.Deleted()) {
            // The label is built now, while the record is at hand, so later steps need only the
            // code and the finished label. The name is the 30 characters of the heading from
            // position 6.
            out.push_back({c.Code(), pt::CompanyLabel(qx::Mid(c.Heading, 6, 30), c.Address,
                                                      cities.ForRecord(static_cast<long>(qx::Val(c.Zip))))});
        }
        return true;
    });
    return out;
}

// The codes of ":INSCODES", in file order.
std::vector<std::string> BilledCodes()
{
    std::vector<std::string> codes;
    const std::string name = pt::PatientFile(kBilledCodes);
    if (!qx::FileExists(name)) return codes;
    qx::ScopedRecordFile f(name, 0);
    for (;;) {
        std::string code;
        // The loop has no count to go by: the first read that fails, normally at the end of the
        // file, ends it and the codes read so far are kept.
        if (!qx::TrapFile(f.no(), [&] { qx::ReadFields(f.no(), "s", {code}); })) break;
        // Padded so that it can equal Company::code in the comparison made for CU. Repeats are
        // kept on purpose of that count: a code that occurs three times was billed three times.
        codes.push_back(qx::PadInsuranceCode(code));
    }
    return codes;
}

bool InsuranceOptionsScreen()
{
    // Works like the patient screen: changes go straight into g_program and stay for the next
    // visit.
    InsuranceOptions& o = g_program.insurance;
    const auto show = [&] {
        Title();
        PrintAt(4, 28, "USER SELECTED OPTIONS");
        PrintAt(6, 15, "1) Number of copies:                     " + std::to_string(o.copies));
        PrintAt(8, 15, "2) Number of labels across:              " + std::to_string(o.across));
        PrintAt(10, 15, "3) Print labels for each patient billed:  " + YesNo(o.eachBilled));
    };
    return qx::ChangeOptions(show, 20, 10, kChangePrompt, [&](const std::string& c) {
        if (c == "1") o.copies = AskCopies(o.copies);
        else if (c == "2") o.across = AskAcross(o.across);
        else if (c == "3") o.eachBilled = !o.eachBilled;
    });
}

// Collects pairs of company and label count for the chosen group, then prints them in one job.
// Unlike the patient runs it asks no jam question afterwards.
void InsuranceLabels()
{
    if (!InsuranceOptionsScreen()) return;
    Title();
    PrintAt(6, 20, "What do you wish to do:");
    PrintAt(8, 31, "AL)  Print ALL insurance labels");
    PrintAt(10, 31, "RA)  Print RANGE of insurance labels");
    PrintAt(12, 31, "CU)  Print CURRENT insurance labels");
    const std::string choice = qx::Left(UCase(Ask(16, 20, "Please enter your choice:", 2)), 2);
    const pt::CityLines cities;
    const std::vector<Company> all = CompaniesInIndexOrder(cities);
    // Holds pointers into `all`, which must therefore outlive this vector and must not be changed
    // once the first pointer is taken.
    std::vector<std::pair<const Company*, int>> labels;  // company, labels of it
    if (choice == "AL") {
        for (const Company& c : all) labels.push_back({&c, 1});
    } else if (choice == "RA") {
        Title();
        const std::string a = UCase(Ask(10, 10, "Enter first insurance company CODE: ", 2));
        if (a.empty()) return;
        // One character wider than the first code so that END fits.
        std::string b = UCase(Ask(12, 10, "Enter last insurance company CODE:  ", 3));
        // An empty second answer means the one company entered first.
        if (b.empty()) b = a;
        const std::string first = qx::PadInsuranceCode(a);
        // The tilde sorts after letters and digits in ASCII, so "~~" puts the end of the range
        // behind codes made of those.
        const std::string last = b == "END" ? std::string("~~") : qx::PadInsuranceCode(b);
        if (first > last) {
            Message(" BAD RANGE ", 3);
            return;
        }
        // The range is judged by code, but the labels come out in the order of the index.
        for (const Company& c : all)
            if (c.code >= first && c.code <= last) labels.push_back({&c, 1});
    } else if (choice == "CU") {
        const std::vector<std::string> billed = BilledCodes();
        for (const Company& c : all) {
            // A company billed 3 times with 2 copies set gets 3 x 2 = 6 labels when eachBilled is
            // on, and 2 when it is off. A billed code without a company in the index yields no
            // label.
            const int n = static_cast<int>(std::count(billed.begin(), billed.end(), c.code));
            if (n > 0) labels.push_back({&c, g_program.insurance.eachBilled ? n : 1});
        }
        if (labels.empty()) {
            Message("There are no current insurance labels to print.", 3);
            return;
        }
    } else {
        return;
    }
    if (!ReadyToPrint()) return;
    ShowPrinting();
    qx::PrinterOn();
    RowPrinter printer(g_program.insurance.across, false);
    for (const auto& [company, n] : labels) printer.Add(company->label, n * g_program.insurance.copies);
    printer.Flush();
    qx::PrinterOff();
}

// ---------------------------------------------------------------------------
// Start and menu
// ---------------------------------------------------------------------------

[[noreturn]] void Leave()
{
    // Only a run chained from the selection list goes back there; one started at the prompt clears
    // the screen and ends the program.
    if (!g_program.fromPrompt) qx::ReturnToSelectionList();
    qx::ClearScreen();
    qx::End(0);
}

void Run()
{
    // Must come before the menu: the answer decides whether EX is offered and where Leave goes.
    g_program.fromPrompt = qx::FillBlockIfFromPrompt();
    qx::ArmProgramErrorHandler();
    qx::ClearScreen();
    PrintAt(12, 30, "UPD-3.4:11/01 ");
    qx::Flush();
    qx::Pause(2);
    for (;;) {
        Title();
        PrintAt(5, 20, "What do you wish to do:");
        const char* items[] = {"SI)  Print SINGLE labels", "AL)  Print ALL patient labels",
                               "RA)  Print RANGE of patient labels", "LS)  Print LIST of patient labels",
                               "IN)  Print INSURANCE companies labels"};
        int row = 7;
        for (const char* item : items) {
            PrintAt(row, 31, item);
            row += 2;
        }
        // The five items take rows 7 to 15, so EX lands on row 17, above the question on row 20.
        if (g_program.fromPrompt) PrintAt(row, 31, "EX)  Exit");
        const std::string c = qx::Left(UCase(Ask(20, 20, "Please enter your choice:", 2)), 2);
        // An empty answer leaves in both cases. EX counts only when it was offered; otherwise it
        // falls through like any unknown choice and the menu is drawn again.
        if (c.empty() || (g_program.fromPrompt && c == "EX")) Leave();
        if (c == "SI") SingleLabels();
        else if (c == "AL") BulkLabels(Mode::kAll);
        else if (c == "RA") BulkLabels(Mode::kRange);
        else if (c == "LS") BulkLabels(Mode::kList);
        else if (c == "IN") InsuranceLabels();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXML", [] { Run(); });
}
