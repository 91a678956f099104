// The data search: criteria chosen one at a time, a search that narrows the
// station's current list by each in turn and prints the patients found with
// their share of all patients, a range of patient numbers, saved lists to
// start from, and the saving of a result as a named list.
#include <algorithm>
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
#include "common/schema.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/datasearch.h"
#include "patients/files.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "patients/searchlists.h"
#include "reflists/codeindex.h"
#include "reflists/codelist.h"
#include "reflists/doctors.h"
#include "reflists/proccodes.h"
#include "reflists/zipcodes.h"
#include "reflists/insurance.h"
#include "shell/selection.h"

namespace {

namespace pt = qx::patients;
using qx::Block;
using qx::FormFeed;
using qx::InputLine;
using qx::Print;
using qx::PrintAt;
using qx::PrintLine;
using qx::Trim;
using qx::UCase;

// The underline drawn by Title has 21 characters, the same length as this text, so a change here
// needs the matching change there.
constexpr std::string_view kTitle = "D a t a   S e a r c h";

// The state shared by the menu choices. The list, the range and the criteria live here, and the
// work files are rewritten from it. Initialise replaces it as a whole, so a new field that has to
// outlive a search must be carried over there, as printerAsked is.
struct SearchState {
    // Both ends are inclusive and hold record numbers, not patient numbers. A record number is the
    // patient number plus one, so patient 1 is record 2. The starting values 2 and 1 describe an
    // empty range until Initialise sets the real one.
    long first = 2, last = 1;       // the range: ":PMAS" records
    bool allPatients = true;
    std::string loaded;              // the list loaded, "" none
    std::vector<long> current;       // the current list
    std::vector<pt::Criterion> criteria;
    bool printerAsked = false;
    // A running total over the procedure criteria, raised while codes are being entered. AtLimit
    // refuses further procedure criteria at 100, and pattern matching stops adding at 95.
    int matchedIndexes = 0;          // of every procedure criterion (at most 100)
};
SearchState g_search;

// Opens the patient master anew for each call, so the counts are those on file at that moment and
// not those of program start.
pt::PmasHeader Header()
{
    pt::PatientMaster m;
    return m.ReadHeader();
}

// The current list written as the station's "DB" file.
void WriteCurrentList() { pt::WriteListFile(pt::CurrentListFile(), g_search.current); }

// Rewrites the whole file from the criteria in memory, one record each from record 1 in the order
// of entry. Only c.rec goes to disk: the patterns, the matched indexes and the typed dates stay in
// memory. The closer releases the file number on any way out of the function.
void WriteCriteriaFile()
{
    const int no = qx::FreeFileNumber();
    qx::FileCloser closer(no);
    qx::CreateWorkRecordFile(pt::CriteriaFile(), pt::kSearchRecordLength, no);
    long k = 1;
    for (const pt::Criterion& c : g_search.criteria) qx::schema::WriteSchema(no, k++, c.rec);
}

// This file has two uses. Here it is left as an empty list, while SortList writes its hand-over
// line into the same file and TakeSortedList reads that line back.
void EmptyFilterFile() { pt::WriteListFile(pt::FilterFile(), {}); }

// Every patient record, the range all patients, no list, no criteria.
void Initialise()
{
    // h.pmas is one past the last patient record. With pmas at 102 the list gets records 2 to 101,
    // which are patients 1 to 100. Deleted patients are not left out here; they are counted during
    // the search.
    const pt::PmasHeader h = Header();
    // The answer about the printer survives the reset, so the user is asked only until the printer
    // has once been confirmed in this run, however many searches follow.
    const bool printerAsked = g_search.printerAsked;
    g_search = SearchState{};
    g_search.printerAsked = printerAsked;
    g_search.first = 2;
    g_search.last = h.pmas - 1;
    for (long r = 2; r < h.pmas; ++r) g_search.current.push_back(r);
    // The three files are brought into line with the state just set, so nothing of an earlier
    // search remains in them.
    WriteCurrentList();
    EmptyFilterFile();
    WriteCriteriaFile();
}

// Called from Leave only. SortList must not remove these files, since the list and the hand-over
// line have to survive the change of program.
void DeleteWorkFiles()
{
    qx::DeleteFile(pt::CurrentListFile());
    qx::DeleteFile(pt::FilterFile());
    qx::DeleteFile(pt::CriteriaFile());
}

[[noreturn]] void Leave()
{
    DeleteWorkFiles();
    qx::ReturnToSelectionList();
}

void Title()
{
    qx::ClearScreen();
    PrintAt(0, 28, kTitle);
    PrintAt(1, 28, "---------------------");
}

void Message(std::string_view text, double rounds, int col = 20)
{
    qx::ShowOnMessageLine(text, rounds, 13, col);
}

// Counts the criteria of one kind, and with text1 given only those whose text1 begins with it.
// Kind 1 holds sex, doctor, medical record and other ID together, so the kind alone can't tell
// them apart. A prefix is enough because a doctor's text1 carries the number as well, as in
// "DOCTOR #12".
int Count(int kind, std::string_view text1 = {})
{
    return static_cast<int>(std::count_if(g_search.criteria.begin(), g_search.criteria.end(),
                                          [&](const pt::Criterion& c) {
                                              return c.rec.kind == kind &&
                                                     (text1.empty() || c.rec.text1.rfind(text1, 0) == 0);
                                          }));
}

// Shows text1 and text2 as they will be stored, so both must be filled in before this is called.
bool Confirmed(const pt::Criterion& c)
{
    qx::PositionCursorAt(15, 15);
    Print(c.rec.text1 + "  -  " + c.rec.text2);
    qx::PositionCursorAt(17, 15);
    return qx::AskYesOrNoLine("Is this correct? ");
}

std::string Ask(int row, std::string_view prompt)
{
    qx::PositionCursorAtAndClearLine(row, 15);
    return Trim(InputLine(prompt));
}

// The date range of a dated criterion: false when the user gave none that
// is valid (asked again).
void AskDateRange(pt::Criterion& c, std::string_view what)
{
    const std::string wd = Block().WorkDate;
    // Any mistake starts again with the FROM date, so both dates are typed anew. There is no way
    // to give up here: two empty replies are a valid answer and mean everything up to the work
    // date.
    for (;;) {
        qx::PositionCursorAtAndClearLine(17, 15);
        Print("Search for " + std::string(what));
        const std::string from = Ask(18, " FROM: ");
        if (!from.empty() && qx::CheckDate(from, 1) != 0) {
            Message(" ** BAD DATE ** ", 3);
            continue;
        }
        const std::string to = Ask(19, "TO: ");
        if (!to.empty() && qx::CheckDate(to, 1) != 0) {
            Message(" ** BAD DATE ** ", 3);
            continue;
        }
        // An open end becomes the work date, and it is this date that is compared and stored in
        // c.rec.to. DateKey turns both dates into comparable keys; with no FROM date there is
        // nothing to compare.
        const std::string toDate = to.empty() ? wd : to;
        if (!from.empty() && qx::DateKey(toDate) < qx::DateKey(from)) {
            Message(" ** BAD RANGE ** ", 3);
            continue;
        }
        // The dates are kept as typed, empty ones included, because RangeShown prints "DAY ONE"
        // for an empty FROM and the work date for an empty TO. The search record gets numbers
        // instead, with 0 for an open start.
        c.fromDate = from;
        c.toDate = to;
        c.rec.from = from.empty() ? 0 : qx::DateToReal(from);
        c.rec.to = qx::DateToReal(toDate);
        return;
    }
}

std::string RangeShown(const pt::Criterion& c)
{
    // Kinds 9, 10 and 11 are the ones entered with a date range. Allergies share kind 10 with drug
    // treatments but are never asked for dates, so they are told apart by text1.
    if (c.rec.kind != 9 && c.rec.kind != 10 && c.rec.kind != 11) return {};
    if (c.rec.kind == 10 && c.rec.text1 == "ALLERGIES") return {};
    return (c.fromDate.empty() ? std::string("DAY ONE") : qx::ReorderDate(c.fromDate)) + " - " +
           qx::ReorderDate(c.toDate.empty() ? Block().WorkDate : c.toDate);
}

// A record of a two-field code list (":ICD", ":DRUGS"): nothing when
// missing or deleted.
std::optional<qx::CodeRecord> ListRecord(std::string_view list, int length, long k)
{
    // Stays empty unless a used record has been read. An error while opening or reading is trapped
    // and so gives the same answer as a missing record.
    std::optional<qx::CodeRecord> out;
    const std::string file = qx::CodeListFile(list);
    if (k < 1 || !qx::FileExists(file)) return out;
    qx::TrapAny([&] {
        qx::ScopedRecordFile f(file, length);
        // Checked before the read, because the index may be a number typed by the user and can lie
        // past the end of the list.
        if (k > qx::RecordCount(f.no())) return;
        qx::CodeRecord r = qx::ReadCodeRecord(f.no(), k);
        if (!r.Deleted() && !Trim(r.Code).empty()) out = r;
    });
    return out;
}

// Gives the record number of the code, or 0 when the list file is missing, can't be read or
// doesn't hold the code. Callers can use 0 for "not found" because records count from 1.
int FindListCode(std::string_view list, int length, std::string_view code)
{
    const std::string file = qx::CodeListFile(list);
    if (!qx::FileExists(file)) return 0;
    int found = 0;
    qx::TrapAny([&] {
        qx::ScopedRecordFile f(file, length);
        found = qx::FindUsedCode(f.no(), qx::PadCode(code));
    });
    return found;
}

// Offers a code that is not in its list as one to be used for this search only. A "no" makes the
// callers ask for the code again.
bool OneTimeQuestion(std::string_view notInList, std::string_view question)
{
    qx::PositionCursorAtAndClearLine(13, 10);
    Print(notInList);
    qx::PositionCursorAt(14, 0);
    return qx::AskYesOrNoLine(question);
}

// "I" + index or a code padded to 7 in ":DRUGS": the index, or 0 after the
// message.
int EnterDrug(std::string& name)
{
    for (;;) {
        const std::string a = UCase(Ask(11, "Enter DRUG CODE: "));
        // An empty reply gives -1, which EnterCriterion takes as giving up. The other ways out
        // return a record number of 1 or more and set the name.
        if (a.empty()) return -1;
        // "I" followed by a whole number is read as an index: "I12" is record 12 of the list. "I"
        // alone, or "I" followed by anything else, is looked up as a code.
        if (a[0] == 'I' && a.size() > 1 && qx::WholeNumber(a.substr(1))) {
            const long n = static_cast<long>(*qx::WholeNumber(a.substr(1)));
            const auto r = ListRecord(":DRUGS", 40, n);
            if (!r) {
                Message("Drug INDEX # " + std::to_string(n) + " doesn't exist.", 3);
                continue;
            }
            name = Trim(r->Text);
            return static_cast<int>(n);
        }
        const int k = FindListCode(":DRUGS", 40, a);
        if (k == 0) {
            Message("That Drug Code is not in my memory banks yet. ", 3);
            continue;
        }
        name = Trim(ListRecord(":DRUGS", 40, k)->Text);
        return k;
    }
}

// Decides whether a single entry is looked up exactly or matched as a pattern. The backslash
// counts as a pattern mark too, although it doesn't count towards the length of a code.
bool Wildcard(std::string_view code) { return code.find_first_of("?#!\\") != std::string_view::npos; }

// Procedure codes: one code, or several joined by " OR", each a list index,
// a plain code or a pattern; then the date range.
std::optional<pt::Criterion> EnterProcedures()
{
    pt::Criterion c;
    // The table is read once and used for the whole entry. Positions in it are the index numbers,
    // counted from 1, and an empty code marks an unused one.
    const pt::ProcedureTable table = pt::LoadProcedureTable();
    std::string single, description;
    int row = 11;
    for (bool first = true;; first = false) {
        std::string a = UCase(Ask(row, "Enter PROCEDURE CODE or INDEX #: "));
        if (a.empty()) {
            // An empty reply gives up the criterion on the first pass only; on a later pass it
            // just asks again.
            if (first) return std::nullopt;
            continue;
        }
        // NOT is taken on the first pass only, because it negates the criterion as a whole and not
        // a single code in the OR chain.
        if (a.rfind("NOT ", 0) == 0) {
            if (!first) {
                Message("BAD FORMAT, PLEASE RE-ENTER", 3);
                continue;
            }
            c.negated = true;
            a = Trim(a.substr(4));
        }
        // A trailing " OR" announces a further code. "99213 OR" has 8 characters and ends in "
        // OR", so the code becomes "99213" and the loop runs once more.
        const bool more = a.size() > 3 && a.substr(a.size() - 3) == " OR";
        if (more) a = Trim(a.substr(0, a.size() - 3));
        if (a.size() > 1 && a[0] == 'I' && qx::WholeNumber(a.substr(1))) {
            const long n = static_cast<long>(*qx::WholeNumber(a.substr(1)));
            // Index 0, an index past the end of the table and an unused position are refused
            // alike. The range is tested first because the last test reads table.code[n].
            if (n < 1 || static_cast<std::size_t>(n) >= table.code.size() || table.code[n].empty()) {
                Message("Procedure INDEX # " + std::to_string(n) + " doesn't exist.", 3);
                continue;
            }
            c.indexes.push_back(static_cast<int>(n));
            single = table.code[n];
            ++g_search.matchedIndexes;
        } else {
            const std::size_t len = a.size() - static_cast<std::size_t>(std::count(a.begin(), a.end(), '\\'));
            if (len != 5 && len != 6 && len != 8) {
                Message("BAD FORMAT, PLEASE RE-ENTER", 3);
                continue;
            }
            // Only a lone code without pattern marks is looked up exactly. A code that belongs to
            // an OR chain goes through the pattern branch even when it has no mark in it.
            if (first && !more && !Wildcard(a)) {
                single = a;
                int found = 0;
                for (std::size_t k = 1; k < table.code.size() && !found; ++k)
                    if (table.code[k] == a) found = static_cast<int>(k);
                if (found) {
                    c.indexes.push_back(found);
                } else if (OneTimeQuestion("This code does not exist in the permanent Procedure list.",
                                           "              By any chance, is this a ONE-TIME-ONLY Procedure code?  ")) {
                    // A one-time code has no index, so the code itself is kept in c.code. Filling
                    // in the description here also skips both the fee list and the DESCRIPTION
                    // question below.
                    c.code = a;
                    description = "ONE-TIME-ONLY PROCEDURE CODE";
                } else {
                    continue;
                }
            } else {
                c.patterns.push_back(a);
                for (std::size_t k = 1; k < table.code.size(); ++k) {
                    // The indexes are a total shared with the earlier procedure criteria. Once 95
                    // are in use the user is warned and the matching ends, so codes further down
                    // the table are not added to c.indexes for this pattern.
                    if (g_search.matchedIndexes >= 95) {
                        qx::PositionCursorAt(13, 0);
                        PrintLine("    WARNING:  The list of ambiguous procedure codes is almost full.");
                        PrintLine("              You have used " + std::to_string(g_search.matchedIndexes) +
                                  " of 100 \"WILD CARD\" codes.");
                        PrintLine("              Please Re-Initialize or Search & Print to clear this lis");
                        qx::Pause(6);
                        break;
                    }
                    // Only codes of the pattern's own length are tried: a five-character pattern
                    // never matches a six-character code. Each match is shown for a moment while
                    // the table is being run through.
                    if (table.code[k].size() == len && pt::PatternMatchesAt(a, table.code[k], 0)) {
                        c.indexes.push_back(static_cast<int>(k));
                        ++g_search.matchedIndexes;
                        PrintAt(12, 38, table.code[k] + "   ");
                        qx::Flush();
                        qx::Pause(1);
                    }
                }
            }
        }
        // The first code is asked for in row 11 and any later one in row 12, which keeps row 13
        // free for the description.
        row = std::min(row + 1, 12);
        if (!more) break;
    }
    // A pattern makes the criterion a multiple one even if it matched a single code or none, since
    // the stored text then has to stand for the pattern.
    const bool multiple = !c.patterns.empty() || c.indexes.size() > 1;
    if (description.empty()) {
        // With exactly one index the description comes from that record of the "ST" fee list. With
        // several, or with a pattern that matched nothing, no single description fits and the user
        // types one, cut to 29 characters.
        if (c.indexes.size() == 1) {
            qx::proccodes::ProcedureCode pc;
            const std::string file = qx::proccodes::FeeListFile(*qx::proccodes::FindFeeList("ST"));
            qx::TrapAny([&] {
                qx::ScopedRecordFile f(file, qx::proccodes::kRecordLength);
                qx::proccodes::ReadCode(f.no(), c.indexes.front(), pc);
            });
            description = Trim(pc.Description);
        } else {
            description = Ask(13, "Enter DESCRIPTION: ").substr(0, 29);
        }
    }
    const std::string prefix = c.negated ? "NOT " : "";
    // The sign of the number tells the cases apart. Several codes give minus the count less one,
    // so 3 indexes are stored as -4 and none as -1; a single listed code gives its positive index,
    // and a one-time code gives 0.
    if (multiple)
        c.rec = {9, -(static_cast<int>(c.indexes.size()) + 1),
                 prefix + "OR " + std::to_string(std::max<std::size_t>(c.patterns.size(), 1)), description};
    else
        c.rec = {9, c.indexes.empty() ? 0 : c.indexes.front(), prefix + single, description};
    AskDateRange(c, "procedures");
    return c;
}

// One criterion of the kind chosen; nothing when the entry was empty.
std::optional<pt::Criterion> EnterCriterion(const std::string& code)
{
    // A refused entry comes back here and starts with a fresh criterion, so a NOT or a code from
    // the failed attempt is not carried over. The values of c.rec are, in order, the kind, a
    // number whose meaning depends on the kind, and the two texts shown to the user.
    for (;;) {
        qx::PositionCursorAt(11, 0);
        qx::ClearToEndOfScreen();
        pt::Criterion c;
        if (code == "SX") {
            const std::string a = UCase(Ask(11, "Enter SEX (M/F): "));
            if (a.empty()) return std::nullopt;
            if (a != "M" && a != "F") continue;
            // The kind also fixes when a criterion is applied, since SearchAndPrint works through
            // kinds 1 to 11 in rising order. Sex, doctor, medical record number and other ID are
            // all kind 1, so text1 has to differ between them.
            c.rec = {1, 0, "SEX", a == "M" ? "MALE" : "FEMALE"};
        } else if (code == "DR" || code == "TR") {
            const std::string a = Ask(11, "Enter DOCTOR NUMBER: ");
            if (a.empty()) return std::nullopt;
            const auto n = qx::WholeNumber(a);
            qx::doctors::Address d;
            qx::PositionCursorAt(13, 15);
            // The number must be a whole one from 1 to 99 before the doctor is looked up, so the
            // conversion to int can't overflow.
            if (!n || *n < 1 || *n > 99 || !qx::doctors::LookUpDoctor(static_cast<int>(*n), d)) {
                Message("DOCTOR NUMBER " + a + " DOES NOT EXIST", 3);
                continue;
            }
            if (code == "TR") {
                // The treating doctor has a kind of its own, 11, and a date range. The patient's
                // own doctor is kind 1 and has none.
                c.rec = {11, static_cast<int>(*n), "TREATING DR#" + std::to_string(*n), d.name};
                AskDateRange(c, "treatments");
            } else {
                c.rec = {1, static_cast<int>(*n), "DOCTOR #" + std::to_string(*n), d.name};
            }
        } else if (code == "MR" || code == "ID") {
            const bool mr = code == "MR";
            const std::string a = Ask(11, std::string("Enter ") + (mr ? "MEDICAL RECORD NO.: " : "OTHER ID: "));
            if (a.empty()) return std::nullopt;
            // Nothing is looked up for these two. The reply is stored with its letter case as
            // typed, and the confirmation question is the only check.
            c.rec = {1, 0, mr ? "MEDICAL #" : "OTHER ID", a};
        } else if (code == "BD") {
            const std::string a = Ask(11, "Enter RANGE of birth dates (mmdd-mmdd): ");
            if (a.empty()) return std::nullopt;
            // "mmdd-mmdd" has 9 characters, so anything longer is refused before it is parsed.
            // With 0315 and 0420 as the parsed ends, the text shown is "03/15 - 04/20".
            if (a.size() > 9 || !pt::ParseBirthRange(a, c.mmddFrom, c.mmddTo)) {
                Message("****  BAD RANGE  ****", 3);
                continue;
            }
            c.rec = {2, 0, "BIRTH DATE",
                     c.mmddFrom.substr(0, 2) + "/" + c.mmddFrom.substr(2) + " - " + c.mmddTo.substr(0, 2) +
                         "/" + c.mmddTo.substr(2)};
        } else if (code == "AG") {
            const std::string a = Ask(11, "Enter RANGE of Ages (n-n): ");
            if (a.empty()) return std::nullopt;
            // The missing hyphen is tested separately only to give a clearer message; the limits
            // are left to ParseAgeRange. The range is shown as typed, while the search gets the
            // ends in months.
            if (a.find('-') == std::string::npos) {
                Message("PLEASE USE A HYPHEN (-) BETWEEN TWO AGES", 3);
                continue;
            }
            if (!pt::ParseAgeRange(a, c.monthsFrom, c.monthsTo)) {
                Message("RANGE LIMIT IS 0-99", 3);
                continue;
            }
            c.rec = {3, 0, "AGE RANGE", a};
        } else if (code == "IN") {
            std::string a = UCase(Ask(11, "Enter INSURANCE CODE: "));
            if (a.empty()) return std::nullopt;
            if (a.rfind("NOT ", 0) == 0) {
                c.negated = true;
                a = Trim(a.substr(4));
            }
            // NONE is a reserved word and must be caught before the length test, which would
            // refuse it for having more than 2 characters.
            if (a == "NONE") {
                c.code = "NONE";
                c.rec = {6, c.negated ? -1 : 0, "INS. CO.", std::string(c.negated ? "NOT " : "") + "NONE"};
            } else {
                if (a.empty() || a.size() > 2) continue;
                c.code = qx::PadInsuranceCode(a);
                const qx::InsuranceName n = qx::LookUpInsuranceName(c.code);
                if (!n.Found()) {
                    Message("Insurance Code  " + a + "  doesn't exist.", 3);
                    continue;
                }
                // For insurance the number is just the NOT flag, -1 or 0. The company itself is
                // carried by c.code, padded as the name lookup expects it.
                c.rec = {6, c.negated ? -1 : 0, "INS. CO.", std::string(c.negated ? "NOT " : "") + n.Heading};
            }
        } else if (code == "PV") {
            const std::string a = Ask(11, "Enter INDEX NUMBER of provider: ");
            if (a.empty()) return std::nullopt;
            const auto n = qx::WholeNumber(a);
            std::string f1, f2, f3;
            // Stays false when the reply is not a number, the file is missing, the index is past
            // the end or the read fails, so one message covers these cases. A blank first field or
            // "*" marks a record that can't be chosen.
            bool found = false;
            const std::string file = qx::CodeListFile(":PROVIDER");
            if (n && *n >= 1 && qx::FileExists(file))
                qx::TrapAny([&] {
                    qx::ScopedRecordFile f(file, 65);
                    if (*n > qx::RecordCount(f.no())) return;
                    qx::ReadRecord(f.no(), static_cast<long>(*n), "sss", {f1, f2, f3});
                    found = !Trim(f1).empty() && f1 != "*";
                });
            if (!found) {
                Message("Provider INDEX # " + a + " doesn't exist.", 3);
                continue;
            }
            c.rec = {4, static_cast<int>(*n), f3, f1};
        } else if (code == "ZC") {
            const std::string a = Ask(11, "Enter ZIP CODE: ");
            if (a.empty()) return std::nullopt;
            // The length is the only test of form; the characters need not be digits.
            if (a.size() != 5) {
                Message("5 CHARACTERS PLEASE", 3);
                continue;
            }
            std::string city;
            const int k = qx::FindZipCode(a, &city);
            c.code = a;
            if (k > 0) {
                const std::size_t comma = city.find(',');
                // The city text is cut 4 characters from the comma on, which keeps the comma, a
                // blank and a two-letter state: "DAYTON, OH 45402" becomes "DAYTON, OH". A text
                // without a comma is taken whole.
                c.rec = {5, k, a, comma == std::string::npos ? city : city.substr(0, comma + 4)};
            } else if (OneTimeQuestion("This zip code does not exist in the permanent list.",
                                       "              By any chance, is this a ONE-TIME-ONLY zip code?   ")) {
                c.rec = {5, 0, a, "ONE-TIME-ONLY ZIP CODE"};
            } else {
                continue;
            }
        } else if (code == "IC") {
            const std::string a = UCase(Ask(11, "Enter ICD CODE or INDEX #: "));
            if (a.empty()) return std::nullopt;
            // The index form goes first, so "I25" is read as record 25 of the list and not as a
            // code. Any other reply is looked up as a code, and only then offered as a one-time
            // code.
            if (a.size() > 1 && a[0] == 'I' && qx::WholeNumber(a.substr(1))) {
                const long n = static_cast<long>(*qx::WholeNumber(a.substr(1)));
                const auto r = ListRecord(":ICD", 42, n);
                if (!r) {
                    Message("ICD INDEX # " + std::to_string(n) + " DOES NOT EXIST.", 3);
                    continue;
                }
                c.rec = {7, static_cast<int>(n), Trim(r->Code), Trim(r->Text)};
            } else if (const int k = FindListCode(":ICD", 42, a)) {
                c.rec = {7, k, Trim(a), Trim(ListRecord(":ICD", 42, k)->Text)};
            } else if (OneTimeQuestion("This code does not exist in the permanent ICD list.",
                                       "              By any chance, is this a ONE-TIME-ONLY ICD code?   ")) {
                c.code = a;
                // A one-time code gets kind 8 instead of 7. It has no list index to search by, so
                // the code is kept in c.code.
                c.rec = {8, 0, a, "ONE-TIME-ONLY ICD CODE"};
            } else {
                continue;
            }
        } else if (code == "PC") {
            auto pc = EnterProcedures();
            if (!pc) return std::nullopt;
            c = *pc;
        } else if (code == "TS") {
            const std::string a = UCase(Ask(11, "Enter type of service: "));
            if (a.empty()) return std::nullopt;
            if (a.size() > 2) {
                Message("1 OR 2 CHARACTERS PLEASE ", 3);
                continue;
            }
            // Type of service shares kind 9 with the procedure codes, which is how it gets its
            // date range shown. It adds no indexes, so it doesn't use up the procedure limit.
            c.rec = {9, 0, a, "TYPE OF SERVICE"};
            AskDateRange(c, "procedures");
        } else if (code == "DT" || code == "AL") {
            std::string name;
            const int k = EnterDrug(name);
            if (k < 0) return std::nullopt;
            // Both choices use kind 10 and the same drug list; text1 is what separates them.
            // RangeShown compares it with "ALLERGIES", so the word must stay the same in both
            // places.
            c.rec = {10, k, code == "DT" ? "TREATMENTS" : "ALLERGIES", name};
            if (code == "DT") {
                AskDateRange(c, "treatments");
                qx::PositionCursorAt(20, 0);
                c.issueOnly = qx::AskYesOrNoLine("    Do you wish to search by DATE OF ISSUE only?");
            }
        } else {
            // Reached for a choice that is not on the menu; SetCriteria then simply shows the menu
            // again.
            return std::nullopt;
        }
        if (Confirmed(c)) return c;
        // Answered "N": the criterion's matched indexes are given back.
        if (c.rec.kind == 9) g_search.matchedIndexes -= static_cast<int>(c.indexes.size());
    }
}

// The limit of a kind: how many criteria of it the search takes.
bool AtLimit(const std::string& code)
{
    // Tested before anything is asked, so a full category costs the user no typing. Choices not
    // named here, such as allergies, ICD codes and types of service, may be repeated freely.
    // Procedures are limited by the matched indexes used, not by the number of criteria.
    if (code == "SX") return Count(1, "SEX") >= 1;
    if (code == "DR") return Count(1, "DOCTOR #") >= 1;
    if (code == "BD") return Count(2) >= 1;
    if (code == "AG") return Count(3) >= 1;
    if (code == "IN") return Count(6) >= 2;
    if (code == "PV") return Count(4) >= 3;
    if (code == "ZC") return Count(5) >= 1;
    if (code == "TR") return Count(11) >= 1;
    if (code == "PC") return g_search.matchedIndexes >= 100;
    return false;
}

void SetCriteria()
{
    static const std::vector<std::pair<std::string, std::string>> kLeft = {
        {"AG", "AG) Age"}, {"AL", "AL) Allergy"}, {"BD", "BD) Birth date"}, {"DT", "DT) Drug treatment"},
        {"DR", "DR) Doctor"}, {"IC", "IC) ICD diagnosis code"}, {"ID", "ID) Other ID"},
        {"IN", "IN) Insurance company"}};
    static const std::vector<std::pair<std::string, std::string>> kRight = {
        {"MR", "MR) Medical record no."}, {"PC", "PC) Procedure code"}, {"PV", "PV) Provider"},
        {"SX", "SX) Sex"}, {"TR", "TR) Treating physician"}, {"TS", "TS) Type of service"},
        {"ZC", "ZC) Zip code"}};
    for (;;) {
        Title();
        PrintAt(4, 31, "SEARCH CRITERIA");
        for (std::size_t k = 0; k < kLeft.size(); ++k) PrintAt(6 + static_cast<int>(k), 15, kLeft[k].second);
        for (std::size_t k = 0; k < kRight.size(); ++k) PrintAt(6 + static_cast<int>(k), 46, kRight[k].second);
        qx::PositionCursorAt(15, 27);
        const std::string code = UCase(Trim(InputLine("Please enter your choice:")));
        if (code.empty()) return;
        if (AtLimit(code)) {
            Message("THAT CATEGORY HAS BEEN CHOSEN ALREADY", 3);
            continue;
        }
        qx::PositionCursorAt(11, 0);
        qx::ClearToEndOfScreen();
        // Only a confirmed criterion gets here. The file is rewritten at once so that it agrees
        // with the list in memory.
        if (auto c = EnterCriterion(code)) {
            g_search.criteria.push_back(*c);
            WriteCriteriaFile();
        }
    }
}

std::string RangeText(bool report)
{
    // The flag and not the two ends decides the wording, so a range set by hand is shown with its
    // numbers even if it takes in each patient.
    if (g_search.allPatients) return report ? " PT. RANGE  -  ALL PATIENTS" : "PT. RANGE   ALL PATIENTS";
    const std::string f = std::to_string(pt::PatientOfRecord(g_search.first));
    const std::string l = std::to_string(pt::PatientOfRecord(g_search.last));
    return report ? " PT. RANGE  - " + f + " TO " + l : "PT. RANGE  " + f + " TO " + l;
}

std::string CriterionLine(const pt::Criterion& c)
{
    std::string t;
    // Pattern entries are shown as typed, joined by backslashes, because their stored text1 only
    // says "OR" and a count. Other criteria show text1 padded to 11 places and then text2, so the
    // descriptions line up.
    if (!c.patterns.empty()) {
        t = c.negated ? "NOT " : "";
        for (std::size_t k = 0; k < c.patterns.size(); ++k) t += (k ? "\\" : "") + c.patterns[k];
    } else {
        t = c.rec.text1;
        t.resize(std::max<std::size_t>(t.size(), 11), ' ');
        t += "-  " + c.rec.text2;
    }
    const std::string range = RangeShown(c);
    if (!range.empty()) {
        // The date range starts in column 53, or one blank after the text when that is already
        // longer, so the two never run together.
        t.resize(std::max<std::size_t>(t.size() + 1, 53), ' ');
        t += range;
    }
    return t;
}

// The patient as the report shows it: doctor-disk-patient, cut to 10, three
// blanks and the name.
std::string ReportEntry(const pt::PatientRecord& r, long rec, int disk)
{
    // The number is forced to exactly 10 characters, cut or padded, so the names start in the same
    // column throughout the report.
    std::string n = pt::PatientDisplayNumber(static_cast<int>(r.Number(&pt::PatientRecord::doctor)), disk,
                                             pt::PatientOfRecord(rec));
    n = n.substr(0, 10);
    n.resize(10, ' ');
    return n + "   " + r.name;
}

// Trailing blanks of a printed line are not sent.
std::string RightTrimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Prints the heading, the names in two columns and the closing totals. The caller switches the
// printer on before and off after. The records are read up front, so that the page layout below
// works on finished texts.
void PrintReport(const std::vector<long>& found, const pt::PmasHeader& h, long deleted)
{
    pt::PatientMaster m;
    std::vector<std::string> entries;
    entries.reserve(found.size());
    for (long rec : found) entries.push_back(ReportEntry(m.Read(rec).record, rec, h.diskNo));
    constexpr int kPageLines = 60;
    const std::string wd = Block().WorkDate;
    std::size_t at = 0;
    bool firstPage = true;
    do {
        if (!firstPage) Print(FormFeed());
        int used = 0;
        // Counts the heading lines as they are printed, so the room left for names follows from
        // what was really used on the page.
        auto line = [&](const std::string& s) {
            PrintLine(s);
            ++used;
        };
        std::string head(23, ' ');
        head += "D A T A   S E A R C H   L I S T";
        head.resize(69, ' ');
        line(head + qx::ReorderDate(wd));
        line(std::string(23, ' ') + "-------------------------------");
        if (firstPage) {
            line("");
            std::string crit = "Criteria: ";
            if (!g_search.loaded.empty())
                crit += " PREVIOUS SEARCH FILE \"" + g_search.loaded + "\"  (" +
                        std::to_string(pt::PatientOfRecord(g_search.first)) + "-" +
                        std::to_string(pt::PatientOfRecord(g_search.last)) + ")";
            else
                crit += RangeText(true);
            line(crit);
            for (const pt::Criterion& c : g_search.criteria) line(std::string(10, ' ') + CriterionLine(c));
            line("");
        }
        // With 3 criteria the first page uses 8 lines, leaving 52 rows or 104 names; later pages
        // use 2, leaving 58 rows or 116 names. At least one row is kept however many criteria
        // there are, otherwise the loop would never move on.
        const int rows = std::max(1, kPageLines - used);
        const std::size_t onPage = std::min(entries.size() - at, static_cast<std::size_t>(rows) * 2);
        // Names run down the left column and then down the right one, the left taking the odd
        // name. With 7 names left is 4: the rows pair 0 with 4, 1 with 5 and 2 with 6, and 3
        // stands alone.
        const std::size_t left = (onPage + 1) / 2;
        for (std::size_t k = 0; k < left; ++k) {
            std::string s = entries[at + k];
            if (k + left < onPage) {
                // Makes the left entry exactly 39 characters, cutting a long name if need be, so
                // that the right column lines up.
                s.resize(39, ' ');
                s += entries[at + k + left];
            }
            PrintLine(RightTrimmed(s));
        }
        at += onPage;
        firstPage = false;
    } while (at < entries.size());
    // The patient records number pmas less 2, and the deleted ones are taken off. With pmas at
    // 102, 10 deleted and 9 found, 9 of 90 is 10.00 percent. The total is never put below the
    // number found, so the share can't pass 100.
    const long all = std::max<long>(h.pmas - deleted - 2, static_cast<long>(found.size()));
    const double pct = all > 0 ? 100.0 * static_cast<double>(found.size()) / static_cast<double>(all) : 0;
    PrintLine("");
    PrintLine(std::to_string(found.size()) + (found.size() == 1 ? " PATIENT" : " PATIENTS") +
              "  -  THIS REPRESENTS " + qx::FormatUsing("###.##", {pct}) + "%" + " OF ALL " +
              std::to_string(all) + " PATIENTS.");
    Print(FormFeed());
}

void SaveDialogue();

// Applies the criteria one after the other, each to what the one before left over, so a patient
// must meet them all. After a search the state is set up afresh, whether or not patients were
// found, so the criteria have to be entered again.
void SearchAndPrint()
{
    if (g_search.criteria.empty()) {
        Message("THERE ARE NO CATEGORIES TO BE PRINTED.", 3);
        return;
    }
    if (!g_search.printerAsked) {
        Title();
        // "X" goes back to the menu with the criteria untouched, and the question will come again
        // next time.
        if (UCase(Trim(qx::AskPrinterReady())) == "X") return;
        g_search.printerAsked = true;
    }
    Title();
    PrintAt(10, 25, "- -   S E A R C H I N G   - -   ");
    qx::Flush();
    pt::PatientMaster m;
    pt::FilterContext ctx;
    ctx.master = &m;
    ctx.header = m.ReadHeader();
    ctx.workDate = Block().WorkDate;
    // Shows the patient number only at records divisible by 100, so that drawing on the screen
    // doesn't slow the search.
    ctx.progress = [](long rec) {
        if (rec % 100 == 0) {
            PrintAt(12, 35, std::to_string(pt::PatientOfRecord(rec)) + "     ");
            qx::Flush();
        }
    };
    // True only when the search starts from the complete patient file. Just then does the first
    // filter pass over each record and so meet all the deleted ones.
    const bool coversAll = g_search.allPatients && g_search.loaded.empty();
    std::vector<long> list = g_search.current;
    bool firstFilter = true;
    long deleted = 0;
    // The outer loop sets the order by kind, and criteria of the same kind keep their order of
    // entry. Once the list is empty the remaining criteria are skipped.
    for (int kind = 1; kind <= 11 && !list.empty(); ++kind)
        for (const pt::Criterion& c : g_search.criteria) {
            if (c.rec.kind != kind || list.empty()) continue;
            ctx.deletedSeen = 0;
            list = pt::FilterList(list, c, ctx);
            // Only the first filter's count is used, because later filters see a list that is
            // already narrowed.
            if (firstFilter && coversAll) deleted = ctx.deletedSeen;
            firstFilter = false;
            pt::WriteListFile(pt::CurrentListFile(), list);
        }
    // A shortened or loaded list doesn't contain all the deleted records, so their number is taken
    // from the list of deleted patients instead.
    if (!coversAll) deleted = static_cast<long>(pt::ReadDeletedList().size());
    qx::PrinterOn();
    if (list.empty()) {
        PrintLine("THERE ARE NO PATIENTS WITH THESE DATA SEARCHED CATEGORIES.");
        Print(FormFeed());
        qx::PrinterOff();
        Initialise();
        return;
    }
    PrintReport(list, ctx.header, deleted);
    // The printer is switched off before the question about saving, which belongs on the screen.
    qx::PrinterOff();
    // Must come before SaveDialogue, which saves g_search.current and not the local list.
    // Initialise then puts the complete list back.
    g_search.current = list;
    Title();
    qx::PositionCursorAt(12, 20);
    if (qx::AskYesOrNoLine("Would you like to save this list?")) SaveDialogue();
    Initialise();
}

// Asks until the list is saved or an empty name is given. It is called right after a search, while
// g_search.current still holds the result.
void SaveDialogue()
{
    for (;;) {
        Title();
        PrintAt(10, 28, "Enter name for search list:");
        qx::PositionCursorAt(12, 28);
        // The eight backspaces put the cursor back on the first of the eight underscores, so the
        // name is typed over them.
        const std::string typed = Trim(InputLine("________\b\b\b\b\b\b\b\b"));
        if (typed.empty()) return;
        const std::optional<std::string> name = pt::ListName(typed);
        if (!name) {
            Message(pt::kInvalidFileName, 3);
            continue;
        }
        // The first attempt doesn't allow replacing, so a name already in use comes back as
        // kExists and the user decides. Only a "yes" repeats the call with replacing allowed.
        pt::SaveOutcome o = pt::SaveList(*name, g_search.current, false);
        if (o == pt::SaveOutcome::kExists) {
            qx::PositionCursorAt(14, 20);
            if (!qx::AskYesOrNoLine("Delete existing file?")) continue;
            o = pt::SaveList(*name, g_search.current, true);
        }
        if (o == pt::SaveOutcome::kNotAList) {
            Message(pt::kInvalidFileName, 3);
            continue;
        }
        // With no room left the user may delete one saved list. Whether or not that works, the
        // dialogue starts over and the name must be typed again.
        if (o == pt::SaveOutcome::kFull) {
            Title();
            PrintAt(4, 20, "*** SORRY, THE LIST OF FILES IS FULL ***");
            pt::ShowListMenu();
            qx::PositionCursorAt(18, 8);
            const std::string del = UCase(Trim(InputLine("Enter NAME of file to delete: ")));
            if (!pt::DeleteSavedList(del)) Message("*** SORRY, YOU CANNOT DELETE THAT FILE ***", 3);
            continue;
        }
        Message("Search list saved as " + pt::SavedListFile(*name), 4);
        return;
    }
}

void LoadPrevious()
{
    const std::optional<pt::ChosenList> l = pt::ChooseSearchList();
    // Giving up the choice, or choosing a list without patients, leaves the present search as it
    // was.
    if (!l || l->records.empty()) return;
    std::vector<long> r = l->records;
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    // The current list keeps the order in which it was saved. The sorted copy serves only to find
    // the lowest and the highest record for the range. Criteria already set stay in force and will
    // be applied to the loaded list.
    g_search.current = l->records;
    g_search.loaded = l->list.name;
    g_search.first = r.front();
    g_search.last = r.back();
    g_search.allPatients = false;
    WriteCurrentList();
}

void SetRange()
{
    Title();
    // The present range is the outer limit for the new one, so repeated use can only narrow it. To
    // widen it again the search must be re-initialized.
    const long lo = pt::PatientOfRecord(g_search.first), hi = pt::PatientOfRecord(g_search.last);
    qx::PositionCursorAt(11, 15);
    const auto first = qx::WholeNumber(Trim(InputLine("Enter number of FIRST Patient:")));
    if (!first || *first < lo || *first > hi) return;
    qx::PositionCursorAt(13, 15);
    const std::string lastText = Trim(InputLine("Enter number of LAST  Patient:"));
    // An empty reply means up to the end of the present range, and a larger number is brought down
    // to it.
    long last = hi;
    if (!lastText.empty()) {
        const auto l = qx::WholeNumber(lastText);
        if (!l) return;
        if (*l < *first) {
            Message("***  BAD RANGE  ***", 3);
            return;
        }
        last = std::min<long>(static_cast<long>(*l), hi);
    }
    std::vector<long> kept;
    // The numbers typed are patient numbers and the list holds records, hence the 1 added to both
    // ends: patients 10 to 20 are records 11 to 21.
    for (long r : g_search.current)
        if (r >= *first + 1 && r <= last + 1) kept.push_back(r);
    // Tested before the state is touched, so a range without patients leaves the list and the old
    // range in place.
    if (kept.empty()) {
        Message("Sorry, there are no patients within that range in the search list.", 4, 5);
        return;
    }
    g_search.current = kept;
    g_search.first = *first + 1;
    g_search.last = last + 1;
    g_search.allPatients = false;
    WriteCurrentList();
}

void View()
{
    Title();
    int row = 3;
    if (!g_search.loaded.empty())
        PrintAt(row++, 5, "PREVIOUS SEARCH FILE \"" + g_search.loaded + "\"  (" +
                              std::to_string(pt::PatientOfRecord(g_search.first)) + "-" +
                              std::to_string(pt::PatientOfRecord(g_search.last)) + ")");
    else
        PrintAt(row++, 5, RangeText(false));
    int n = 0;
    for (const pt::Criterion& c : g_search.criteria) {
        // At most 17 criteria go on a screen. On the first they fill rows 5 to 21, just above the
        // prompt in row 22; after a break they start in row 4. The test comes before the count is
        // raised, so the 18th criterion opens the second screen.
        if (n > 0 && n % 17 == 0) {
            qx::PositionCursorAt(22, 5);
            qx::WaitForReturn("Press RETURN to continue: ");
            Title();
            row = 3;
        }
        ++n;
        std::string k = std::to_string(n);
        if (k.size() < 2) k = " " + k;
        PrintAt(++row, 5, k + ") " + CriterionLine(c));
    }
    qx::PositionCursorAt(22, 5);
    qx::WaitForReturn("Press RETURN to continue: ");
}

// Hands the list to the sort program and ends this one. Memory doesn't survive the change, so what
// has to come back travels in the work files, with TransferCode "DS" as the sign for
// TakeSortedList. The criteria are not among it.
[[noreturn]] void SortList()
{
    qx::ChainCommon& b = Block();
    b.TransferCode = "DS";
    const int no = qx::FreeFileNumber();
    qx::CreateWorkRecordFile(pt::FilterFile(), 0, no);
    // The layout "llls" must stay the same as in TakeSortedList: the count, the first and last
    // record and the name of the loaded list.
    qx::WriteLine(no, "llls", {static_cast<long>(g_search.current.size()), g_search.first, g_search.last,
                               g_search.loaded});
    // Closed before the chain, so that the line is completely written when the next program opens
    // the file.
    qx::CloseFile(no);
    WriteCurrentList();
    qx::Chain(":QXSL");
}

// Back from the sort: the list as the sort left it, the range and the list
// loaded from the hand-over line; the criteria are not kept.
bool TakeSortedList()
{
    qx::ChainCommon& b = Block();
    if (b.TransferCode != "DS") return false;
    // Cleared at once, so that a later start of the program doesn't take this hand-over a second
    // time.
    b.TransferCode.clear();
    // The list and the hand-over line must both be read before Initialise, which overwrites the
    // two files.
    std::vector<long> list = pt::ReadListFile(pt::CurrentListFile());
    long count = 0, first = 0, last = 0;
    std::string loaded;
    const auto err = qx::TrapAny([&] {
        qx::ScopedRecordFile f(pt::FilterFile(), 0);
        qx::ReadFields(f.no(), "llls", {count, first, last, loaded});
    });
    Initialise();
    // Without a readable line or list the search simply begins anew. The result is still true,
    // because Initialise has already run and Run need not call it again.
    if (err || list.empty()) return true;
    g_search.current = list;
    g_search.first = first;
    g_search.last = last;
    g_search.loaded = Trim(loaded);
    // The flag is not part of the hand-over line, so it is worked out again: no loaded list, and a
    // range from record 2 to the last patient record.
    g_search.allPatients = g_search.loaded.empty() && first == 2 && last == Header().pmas - 1;
    WriteCurrentList();
    EmptyFilterFile();
    return true;
}

// Sets up the search, from the sort's hand-over or from scratch, and then serves the menu. An
// empty reply ends the program through Leave, and an unknown one just shows the menu again.
void Run()
{
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler();
    Title();
    PrintAt(22, 60, "UPD-3.4:11/18 ");
    qx::Flush();
    qx::Pause(2);
    if (!TakeSortedList()) Initialise();
    for (;;) {
        Title();
        PrintAt(6, 31, "What do you wish to do:");
        PrintAt(8, 31, "VU) View search list");
        PrintAt(9, 31, "SC) Set criteria for search");
        PrintAt(10, 31, "SP) Search & print patients");
        PrintAt(11, 31, "RA) Set range for search");
        PrintAt(12, 31, "LP) Load previous search");
        PrintAt(13, 31, "RI) Re-initialize");
        PrintAt(14, 31, "SL) Sort list");
        qx::PositionCursorAt(16, 20);
        const std::string choice = UCase(Trim(InputLine("    Please enter your choice:")));
        if (choice.empty()) Leave();
        if (choice == "VU") View();
        else if (choice == "SC") SetCriteria();
        else if (choice == "SP") SearchAndPrint();
        else if (choice == "RA") SetRange();
        else if (choice == "LP") LoadPrevious();
        else if (choice == "RI") Initialise();
        else if (choice == "SL") SortList();
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXDS", [] { Run(); }); }
