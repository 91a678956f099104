/*
 * Shows a patient's ledger on the screen page by page, prints it, and lets its note be changed.
 * SinglePatient leads from a menu or a given choice to ViewLedger, PrintLedger or ChangeNote;
 * AskPatient and FindPatient turn what was typed into a record number. Screen and paper share the
 * same helpers for item lines, insurance lines, the aging box and family totals, so a change to
 * one of these shows in both. Patients are passed about as record numbers and converted to patient
 * numbers for display and for notes. Amounts stay in whole cents until they are formatted.
 */
#include "ledger/ledgerdisplay.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/keys.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "ledger/ledgernote.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/lookup.h"
#include "reflists/insurance.h"

namespace qx::ledger {

namespace pt = qx::patients;

namespace {

// Seven items fill rows 6 to 12. The damage line on row 13 and the aging box from row 14 follow at
// once, so a larger page would be overwritten by them.
constexpr int kItemsPerPage = 7;
constexpr int kPromptRow = 22;
constexpr int kMessageRow = 24;
constexpr std::string_view kBoxMask = "$$###,###.##";
constexpr std::string_view kItemMask = "######.## ###,###.## &";

std::string Fit(std::string_view v, std::size_t w)
{
    // Cuts or pads to exactly `w` characters, so whatever is joined after it starts in a fixed
    // column: "X2" fitted to 4 becomes "X2" and two blanks.
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

std::string Money(std::string_view mask, std::int64_t cents)
{
    return FormatUsing(mask, {CentsToReal(cents)});
}

// Only the first six characters are the date, so a nine-character deferred date works as well.
// Anything shorter gives eight blanks, which keeps the columns after it in place.
std::string ShownDate(std::string_view d) { return d.size() >= 6 ? ReorderDate(d.substr(0, 6)) : std::string(8, ' '); }

// Doctor - disk - patient of a ":PMAS" record.
std::string NumberOf(const LedgerSources& src, long record, const pt::PatientRecord& p)
{
    return pt::PatientDisplayNumber(ValInt(p.doctor), src.header.diskNo, pt::PatientOfRecord(record));
}

// The item line: date, description, units, amount, running balance, kind.
std::string ItemLine(const ShownItem& s, std::int64_t balance)
{
    // A count of one is left blank; 3 units show as "X3".
    const std::string units = s.units != 1 ? "X" + std::to_string(s.units) : std::string();
    std::string line = ShownText(ShownDate(s.date) + " " + Fit(s.description, 27) + " " + Fit(units, 4) + " ") +
                       FormatUsing(kItemMask, {CentsToReal(s.value), CentsToReal(balance), std::string_view(s.kind)});
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The deferred part of a 9-character date: " - " the last day and the days.
std::string DeferredPart(std::string_view date)
{
    // The three characters after the date are the days: an ending of "030" gives "(30 DAYS)".
    // Dates of any other length have no deferred part.
    if (date.size() != 9) return {};
    const int days = ValInt(date.substr(6));
    return " - " + ReorderDate(AgingDate(date)) + "   (" + std::to_string(days) + " DAYS)";
}

// The date of the last statement (mm/dd/yy), "" for none.
std::string StatementSent(const LedgerSources& src, long record)
{
    const std::string d = src.StatementDate(record);
    return d.empty() ? d : ReorderDate(d);
}

// Insured and policy lines of the patient.
std::vector<std::string> InsuranceLines(const pt::PatientRecord& r)
{
    // A record that cannot be read leaves out its own entry and no more, since each read is
    // trapped separately; the rest of the ledger is still shown.
    std::vector<std::string> lines;
    // Both insured persons on one line: "Insured #1: " at column 0, "Insured #2: " at 40.
    std::string insured;
    if (r.insured1Kind == "1" || r.insured1Kind == "2") {
        pt::InsuredPerson p;
        if (!TrapAny([&] { p = pt::ReadInsured(r.insured1Kind, r.Number(&pt::PatientRecord::insured1Ref)); }))
            insured = "Insured #1: " + Trim(p.name);
    }
    std::optional<pt::InsuredPerson> second;
    // The first part is padded to 40 even when it is empty, so the second insured keeps its column
    // when the first is missing; a long first name is cut there.
    if (!TrapAny([&] { second = pt::ReadSecondInsured(r); }) && second)
        insured = Fit(insured, 40) + "Insured #2: " + Trim(second->name);
    if (!insured.empty()) lines.push_back(insured);
    const int policies = ValInt(r.policyCount);
    const long first = r.Number(&pt::PatientRecord::policy1);
    // Policies lie in consecutive records from policy1: with policy1 at 12, the second is read
    // from 13. At most two are shown whatever the count says, and a first record of 0 gives none.
    // A policy that fails to read does not renumber the next.
    for (int k = 1; k <= policies && k <= 2 && first > 0; ++k) {
        pt::PolicyRecord p;
        if (TrapAny([&] { p = pt::ReadPolicy(first + k - 1); })) continue;
        const InsuranceName n = LookUpInsuranceName(p.policy.company);
        const std::string& as = p.policy.assignment;
        // When the company is not found, its stored code stands in for the name. An assignment
        // other than Y, N or H is left blank.
        lines.push_back("Ins. #" + std::to_string(k) + ": " + Fit(n.Found() ? n.Heading : p.policy.company, 20) +
                        "  Policy #: " + Fit(Trim(p.policy.number), 16) + "  Assign: " +
                        (as == "Y" ? "Yes" : as == "N" ? "No" : as == "H" ? "Hosp" : ""));
    }
    return lines;
}

std::string HeadOfAccountLine(const LedgerSources& src, const pt::PatientRecord& p)
{
    const long head = p.Number(&pt::PatientRecord::familyHead);
    if (head == 0) return {};
    // The name stays "?" when the link points outside records 2 to pmas - 1 or at a deleted
    // patient. The number is still shown, so a broken link can be traced.
    std::string name = "?";
    if (head >= 2 && head < src.header.pmas) {
        const pt::PatientSlot s = src.master().Read(head);
        if (!s.deleted) name = Trim(s.record.name);
    }
    return " Head of Acct: " + name + "  #" + std::to_string(pt::PatientOfRecord(head));
}

// The family of a head: one line per member and the account's totals.
struct FamilyTotals {
    std::vector<std::string> lines;
    Aging totals;
    bool invalid = false;
};

FamilyTotals FamilyOf(const LedgerSources& src, const PatientLedger& head)
{
    FamilyTotals t;
    const Family f = WalkFamily(src, head.record, head.patient);
    // Totals start from the head's own aging, which the caller has already read, and each member
    // found by the walk is added to it. A head listed among its own members would therefore count
    // twice.
    t.totals = head.aging;
    for (long m : f.members) {
        const PatientLedger l = ReadLedger(src, m);
        t.totals.Add(l.aging);
        t.lines.push_back(Fit(NumberOf(src, m, l.patient), 12) + Fit(ShownText(Trim(l.patient.name)), 22) +
                          Money("$$###,###.##", l.aging.balance));
    }
    t.invalid = f.invalid;
    return t;
}

void ShowBox(int row, const Aging& a)
{
    // The box takes four rows: from 14 it ends on 17, just above the unapplied credit on 18; from
    // 17 it ends on 20.
    const auto box = AgingBox(a);
    for (std::size_t i = 0; i < box.size(); ++i) PrintAt(row + static_cast<int>(i), 0, box[i]);
}

void ShowNoteLines(int row, long record)
{
    const auto note = ReadLedgerNote(pt::PatientOfRecord(record));
    // Without a note nothing is printed. With one it takes three rows, 19 to 21 in the ledger
    // view, directly above the prompt on row 22.
    if (!note) return;
    PrintAt(row, 0, "Ledger Note:");
    PrintAt(row + 1, 2, ShownText(note->line1));
    PrintAt(row + 2, 2, ShownText(note->line2));
}

void ShowHeader(const LedgerSources& src, const PatientLedger& l)
{
    ClearScreen();
    const pt::PatientRecord& p = l.patient;
    PrintAt(0, 0, "Patient # " + NumberOf(src, l.record, p) + "   ");
    PrintStored(Trim(p.name));
    const std::string head = HeadOfAccountLine(src, p);
    if (!head.empty()) PrintAt(0, 44, ShownText(head));
    PrintAt(1, 0, ShownText(Trim(p.address)));
    PrintAt(1, 44, "Phone: " + pt::ShowPhone(p.homePhone));
    const auto ins = InsuranceLines(p);
    // InsuranceLines gives at most one line of insured persons and two of policies, which fill
    // rows 2 to 4 above the column heading on row 5.
    for (std::size_t i = 0; i < ins.size() && i < 3; ++i) PrintAt(2 + static_cast<int>(i), 0, ShownText(ins[i]));
    PrintAt(5, 0, "DATE     DESCRIPTION                      UNITS    AMOUNT     BALANCE");
}

}  // namespace

std::vector<std::string> AgingBox(const Aging& a)
{
    const auto& b = a.buckets;
    return {std::string(70, '='),
            "|  CURRENT:" + Money(kBoxMask, b[kCurrent]) + "|   31-60:" + Money(kBoxMask, b[k31To60]) +
                "|   61-90:" + Money(kBoxMask, b[k61To90]),
            "|        91-120:   " + Money(kBoxMask, b[k91To120]) + "       |       OVER 120:" +
                Money(kBoxMask, b[kOver120]),
            std::string(70, '-')};
}

std::optional<long> FindPatient(const std::string& typed)
{
    const std::string t = Trim(typed);
    // Digits alone mean a patient number; one other character makes it a name search. An empty
    // text also counts as a number here, but AskPatient stops that case beforehand.
    if (t.find_first_not_of("0123456789") == std::string::npos) {
        PositionCursorAt(kMessageRow - 1, 0);
        const std::optional<long> n = pt::CheckPatientNumber(t);
        if (!n) return std::nullopt;
        return pt::RecordOfPatient(*n);
    }
    const std::string n = pt::SearchPatientByName(UCase(t));
    if (n.empty()) return std::nullopt;
    return pt::RecordOfPatient(ValInt(n));
}

std::optional<long> AskPatient(bool* empty)
{
    ClearScreen();
    PositionCursorAtAndClearLine(10, 10);
    const FieldAnswer a = EnterStoredField("Enter Patient Name or Number: ", 20);
    const std::string t = Trim(a.text);
    // Both outcomes return nullopt, so this flag is how the caller tells "nothing typed or Esc"
    // from "no such patient".
    if (empty) *empty = t.empty() || a.esc;
    if (t.empty() || a.esc) return std::nullopt;
    return FindPatient(t);
}

void ViewLedger(LedgerSources& src, long record)
{
    // The ledger is read once after this refresh and kept for the whole view. The note, the head
    // of account and the insurance lines are read again at each redraw.
    src.Refresh();
    const PatientLedger l = ReadLedger(src, record);
    const bool head = IsFamilyHead(l.patient);
    // Rounds up: 15 items make 3 pages. A ledger without items still has one page, so its header
    // and aging box appear.
    const std::size_t pages = std::max<std::size_t>(1, (l.items.size() + kItemsPerPage - 1) / kItemsPerPage);
    std::vector<std::int64_t> running(l.items.size());
    std::int64_t balance = 0;
    // Balances are worked out for the whole ledger before paging, so an item shows the same one
    // however its page is reached. Values of 5000 and -2000 cents give 5000 and 3000.
    for (std::size_t i = 0; i < l.items.size(); ++i) running[i] = balance += l.items[i].value;
    const std::string sent = StatementSent(src, record);
    std::size_t page = 0;
    for (;;) {
        ShowHeader(src, l);
        for (std::size_t i = page * kItemsPerPage; i < l.items.size() && i < (page + 1) * kItemsPerPage; ++i)
            PrintAt(6 + static_cast<int>(i % kItemsPerPage), 0, ItemLine(l.items[i], running[i]));
        if (!l.damage.empty()) PrintAt(13, 0, ShownText(l.damage.substr(0, 79)));
        ShowBox(14, l.aging);
        if (l.aging.unapplied > 0) PrintAt(18, 0, "UNAPPLIED CREDIT:   " + Money(kBoxMask, l.aging.unapplied));
        if (!sent.empty()) PrintAt(18, 44, "Statement sent " + sent);
        ShowNoteLines(19, record);
        const bool last = page + 1 >= pages;
        PrintAt(kPromptRow, 0,
                "Page " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                    (last ? (head ? "   ENTER: family totals" : "   ENTER: done") : "   ENTER: next page") +
                    "   B: back   X: done  ");
        Flush();
        const KeyEvent k = ReadKeyEvent();
        // Extended codes are handled apart and never reach the tests below, where the same number
        // could stand for a letter. Paging stops at the first and last page, and other keys merely
        // redraw.
        if (k.extended) {
            if (k.code == kKeyBreak) EndOnBreak();
            if (k.code == kKeyPgDn && !last) ++page;
            if (k.code == kKeyPgUp && page > 0) --page;
            if (k.code == kKeyHome) page = 0;
            if (k.code == kKeyEnd) page = pages - 1;
            continue;
        }
        // Leaves at once, even for a family head; the family totals are reached only by ENTER on
        // the last page.
        if (k.code == 27 || k.code == 'X' || k.code == 'x') return;
        if ((k.code == 'B' || k.code == 'b') && page > 0) --page;
        if (k.code == 13) {
            if (!last) {
                ++page;
                continue;
            }
            break;
        }
    }
    if (!head) return;
    const FamilyTotals f = FamilyOf(src, l);
    ClearScreen();
    PrintAt(0, 0, " FAMILY MEMBERS :");
    int row = 2;
    for (const auto& line : f.lines) {
        // Rows 2 to 14 hold 13 members. Further ones are not listed but are already in the totals,
        // and row 15 stays free for the invalid-family line.
        if (row > 14) break;
        PrintAt(row++, 0, ShownText(line));
    }
    if (f.invalid) PrintAt(row++, 0, std::string(kInvalidFamilyText));
    PrintAt(16, 0, "FAMILY ACCOUNT TOTALS :");
    ShowBox(17, f.totals);
    PositionCursorAt(kPromptRow, 0);
    WaitForReturn();
}

// Returns false before printing anything when the record is out of range or deleted. The caller
// switches the printer on and off around it, as SinglePatient does.
bool PrintLedger(LedgerSources& src, long record, const LedgerFilter& filter)
{
    if (record < 2 || record >= src.header.pmas) return false;
    const PatientLedger l = ReadLedger(src, record);
    if (l.deleted) return false;
    const ChainCommon& b = Block();
    const pt::PatientRecord& p = l.patient;
    Print(FormFeed());
    PrintLine(std::string(30, ' ') + "PATIENT LEDGER");
    PrintLine();
    PrintLine(Fit("Patient #" + NumberOf(src, record, p), 50) + "Date:  " + ReorderDate(b.WorkDate));
    PrintLine(Fit(ShownText(Trim(p.name)), 50) + "M.R.#     " + ShownText(Trim(p.medicalRecord)));
    PrintLine(Fit(ShownText(Trim(p.address)), 50) + "Phone: " + pt::ShowPhone(p.homePhone));
    const std::string head = HeadOfAccountLine(src, p);
    if (!head.empty()) PrintLine(ShownText(head));
    PrintLine("Period: " + (filter.from.empty() ? std::string("ALL DATES")
                                                 : ReorderDate(filter.from) + " - " + ReorderDate(filter.to)));
    for (const auto& line : InsuranceLines(p)) PrintLine(ShownText(line));
    PrintLine();
    std::int64_t balance = 0;
    for (const auto& item : l.items) {
        // A hidden item does not enter the running balance, so a period's balance begins at zero
        // with its first item: 5000 before the period and 2000 inside it show 2000. The aging box
        // below still covers the whole ledger.
        if (!filter.Shows(item)) continue;
        balance += item.value;
        const std::string deferred = DeferredPart(item.date);
        // A deferred item takes two lines: its date with the last day and number of days, then the
        // usual item line.
        if (!deferred.empty()) PrintLine(ShownDate(item.date) + deferred);
        PrintLine(ItemLine(item, balance));
    }
    if (!l.damage.empty()) PrintLine(ShownText(l.damage));
    PrintLine();
    for (const auto& line : AgingBox(l.aging)) PrintLine(line);
    if (l.aging.unapplied > 0) PrintLine("UNAPPLIED CREDIT:   " + Money(kBoxMask, l.aging.unapplied));
    const std::string sent = StatementSent(src, record);
    if (!sent.empty()) PrintLine("Statement sent " + sent);
    if (IsFamilyHead(p)) {
        const FamilyTotals f = FamilyOf(src, l);
        PrintLine();
        PrintLine(" FAMILY MEMBERS :");
        for (const auto& line : f.lines) PrintLine(ShownText(line));
        if (f.invalid) PrintLine(kInvalidFamilyText);
        PrintLine("FAMILY ACCOUNT TOTALS :");
        for (const auto& line : AgingBox(f.totals)) PrintLine(line);
    }
    return true;
}

void ChangeNote(long record)
{
    const long patient = pt::PatientOfRecord(record);
    LedgerNote note = ReadLedgerNote(patient).value_or(LedgerNote{});
    ClearScreen();
    PrintAt(4, 0, "Ledger Note:");
    PrintAt(6, 2, ShownText(note.line1));
    PrintAt(7, 2, ShownText(note.line2));
    PositionCursorAtAndClearLine(10, 0);
    const std::string one = EnterStoredField("1) ", static_cast<int>(kNoteLineWidth)).text;
    std::string line1 = note.line1, line2 = note.line2;
    // "DEL" as the first line, in either case of letters, empties both lines, and the second is
    // not asked for.
    if (UCase(Trim(one)) == "DEL") {
        line1.clear();
        line2.clear();
    } else {
        // A blank answer keeps the stored line, so one line can be changed without retyping the
        // other.
        if (!Trim(one).empty()) line1 = one;
        PositionCursorAtAndClearLine(12, 0);
        const std::string two = EnterStoredField("2) ", static_cast<int>(kNoteLineWidth)).text;
        if (!Trim(two).empty()) line2 = two;
    }
    PositionCursorAtAndClearLine(kMessageRow - 2, 0);
    Print("A   M O M E N T   P L E A S E   ");
    Flush();
    if (!WriteLedgerNote(patient, line1, line2)) Pause(4);
}

// A `choice` of 'V', 'P' or 'C' skips the menu, and 0 asks for it. A deleted patient ends with a
// message before either.
void SinglePatient(LedgerSources& src, long record, char choice)
{
    ClearScreen();
    PrintAt(12, 10, "G e t t i n g   P a t i e n t   I n f o r m a t i o n  - - ");
    Flush();
    src.Refresh();
    const pt::PatientSlot slot = src.master().Read(record);
    if (slot.deleted) {
        pt::PatientNotFoundMessage(std::to_string(pt::PatientOfRecord(record)));
        return;
    }
    const bool notes = NotesKept();
    // When no notes are kept, a request to change one falls back to the menu, which then leaves
    // out that entry.
    if (choice == 'C' && !notes) choice = 0;
    while (choice == 0) {
        ClearScreen();
        PrintAt(2, 0, "Patient # " + NumberOf(src, record, slot.record) + "   ");
        PrintStored(Trim(slot.record.name));
        PrintAt(6, 20, "      What do you wish to do:");
        PrintAt(9, 30, "VU)  View Patient Ledger");
        PrintAt(11, 30, "PR)  Print Patient Ledger");
        if (notes) PrintAt(13, 30, "CH)  Change Ledger Note");
        PositionCursorAtAndClearLine(18, 25);
        const FieldAnswer a = EnterField("Please enter your choice: ", 2);
        const std::string c = UCase(Trim(a.text));
        // An empty answer or Esc returns before the current patient is set below, so leaving the
        // menu keeps the former one. An unknown answer leaves `choice` at 0 and the menu is drawn
        // again.
        if (c.empty() || a.esc) return;
        if (c == "VU") choice = 'V';
        if (c == "PR") choice = 'P';
        if (c == "CH" && notes) choice = 'C';
    }
    // The common block takes the patient number as text, while SetCallerPatient takes the record
    // number; the two must not be swapped.
    Block().CurrentPatient = std::to_string(pt::PatientOfRecord(record));
    SetCallerPatient(static_cast<double>(record));
    if (choice == 'V') ViewLedger(src, record);
    if (choice == 'C') ChangeNote(record);
    if (choice == 'P') {
        // "X" leaves before PrinterOn, so no PrinterOff is owed on this path.
        if (Normalised(AskPrinterReady()) == "X") return;
        PrinterOn();
        PrintLedger(src, record, LedgerFilter{});
        PrinterOff();
    }
}

}  // namespace qx::ledger
