// The charge-line dialogue shared by charge entry and batch charges.
#include "charges/codedialogue.h"

#include <algorithm>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/picklist.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/doctors.h"
#include "reflists/proccodes.h"

namespace qx::charges {

namespace pc = proccodes;

// One static object, built on the first call and shared from then on, carries the settings the
// whole dialogue leans on: the fee schedule letter that ResolveCode prices with, the default place
// of service, and the place names shown for numbers 12 to 15. The functions here only read it, so
// a caller has to fill it before asking anything, and a change made through the reference is seen
// by every later question.
CodeContext& Codes()
{
    static CodeContext c;
    return c;
}

// The row is cleared first so that nothing of an earlier, longer prompt or answer stays beside the
// new one. The answer comes back with its Esc flag, which callers must test themselves.
FieldAnswer Ask(int row, std::string_view prompt, int width)
{
    PositionCursorAtAndClearLine(row, 0);
    return EnterStoredField(prompt, width);
}

// The Esc flag is lost here, so this suits only questions where Esc needs no meaning of its own.
std::string AskText(std::string_view prompt, int width) { return Trim(Ask(kPromptRow, prompt, width).text); }

// Returns a zero-based position, while the user types numbers from 1. Enter or Esc turns to the
// next five lines and gives up after the last page: with 12 lines, page runs 0, 5, 10 and then
// nullopt is returned. The caller's page is changed, so it keeps the page last shown.
std::optional<std::size_t> AskLineToChange(std::size_t& page, std::size_t lines,
                                           const std::function<void(std::size_t)>& showPage)
{
    for (;;) {
        showPage(page);
        const FieldAnswer a = Ask(kPromptRow, "Enter NUMBER of charge to be changed: ", 2);
        const std::string t = Trim(a.text);
        if (t.empty() || a.esc) {
            if (page + 5 < lines) {
                page += 5;
                continue;
            }
            return std::nullopt;
        }
        const int n = IsDigits(t) ? ValInt(t) : 0;
        if (n >= 1 && n <= static_cast<int>(lines) + 1) return static_cast<std::size_t>(n - 1);
    }
}

void Message(std::string_view text, double rounds) { ShowOnMessageLine(text, rounds, kMessageRow, 0); }

void ClearWork()
{
    PositionCursorAt(kWorkRow, 0);
    ClearToEndOfScreen();
}

// Cuts or pads to exactly w characters, which the fixed columns of LineText and the packed answers
// of SpecialLine depend on.
std::string Fit(std::string_view v, std::size_t w)
{
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

// Pads on the left but never cuts, so a value wider than w pushes its column out instead of losing
// digits.
std::string Right(std::string_view v, std::size_t w)
{
    std::string s(v);
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

// Cents in the form of the mask "$$######.##".
std::string Dollars(std::int64_t cents)
{
    const bool minus = cents < 0;
    const std::int64_t a = minus ? -cents : cents;
    // The remainder needs its leading zero: 1205 cents gives "5", made "05", and so "$12.05"
    // padded to 11 characters. The sign goes before the dollar sign, as in "-$0.05".
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac = "0" + frac;
    return Right((minus ? "-$" : "$") + std::to_string(a / 100) + "." + frac, 11);
}

// False for an empty string, so callers can pass what is left to ValInt without a separate test;
// signs and decimal points fail too.
bool IsDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Marks the line as coming from the list and keeps its record number. Fields not set here, such as
// the dates, keep their defaults for the caller to fill.
ChargeLine ListedLine(const pc::ProcedureCode& e, long index)
{
    ChargeLine l;
    l.code = e.Code;
    l.description = e.Description;
    l.typeOfService = e.TypeOfService;
    l.fee = e.Charge;
    l.listed = true;
    l.index = index;
    return l;
}

std::string LineText(const ChargeLine& l)
{
    return Fit(l.code, 8) + "  " + Fit(l.description, 27) + " " + Dollars(l.fee);
}

// Adds the code to every present list at one record number under the list
// lock; the index number, or 0 when nothing was written.
long AddPermanently(ChargeLine& l)
{
    const std::vector<const pc::FeeList*> lists = pc::ExistingFeeLists();
    std::vector<pc::ProcedureCode> entries;
    for (;;) {
        // Each round starts again from the line itself, so answering no to the question below
        // discards the changes typed for all lists. Entries stay in step with lists, entries[i]
        // belonging to lists[i].
        entries.clear();
        for (const pc::FeeList* list : lists) {
            pc::ProcedureCode e{l.code, l.description, l.fee, l.typeOfService};
            // List 1 takes the line just as it was entered; the other lists are asked about one by
            // one, with its values offered as defaults.
            if (list->Number != 1) {
                ClearWork();
                PrintAt(kWorkRow, 0, "Insurance type:  " + pc::InsuranceTypeName(*list));
                if (const auto code = pc::EnterProcedureCode(e.Code, kWorkRow + 1, 0)) e.Code = *code;
                e.TypeOfService = pc::EnterTypeOfService(e.TypeOfService, kWorkRow + 2, 0);
                e.Description = pc::EnterDescription(e.Description, kWorkRow + 3, 0);
                e.Charge = pc::EnterCharge(e.Charge, kWorkRow + 4, 0);
            }
            entries.push_back(e);
        }
        // With a single list nothing further was asked, so there is nothing to confirm.
        if (lists.size() <= 1) break;
        PositionCursorAtAndClearLine(kPromptRow, 0);
        if (AskYesOrNoField("Is all of the above correct? ", 3)) break;
    }
    ClearWork();
    PrintAt(kWorkRow, 0, " Making a record -");
    // The record number is known only inside this call, so all lists are written from the
    // callback. That way one index number means the same code in each of them.
    const ListAdd r = AddToIndexedList("PC", l.code, [&](int f, int rec) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            // List 1 is written through the file number handed to the callback; only the other
            // lists are opened here.
            if (lists[i]->Number == 1) {
                pc::WriteCode(f, rec, entries[i]);
            } else {
                ScopedRecordFile other(pc::FeeListFile(*lists[i]), pc::kRecordLength);
                // A list shorter than the standard one gets deleted records up to
                // the new one, so that it has no hole a reader cannot read.
                for (long k = RecordCount(other.no()) + 1; k < rec; ++k) pc::WriteDeleted(other.no(), k);
                pc::WriteCode(other.no(), rec, entries[i]);
                other.Close();
            }
        }
    });
    switch (r.result) {
    case AddResult::kLockBusy: return 0;
    case AddResult::kAlreadyRecorded:
        Message("THAT CODE IS ALREADY RECORDED (I# " + std::to_string(r.record) + " )");
        return 0;
    case AddResult::kFull: Message("SORRY, THE LIST OF PROCEDURE CODES IS FULL "); return 0;
    case AddResult::kAdded: break;
    }
    PrintAt(kWorkRow + 1, 0, "THE INDEX NUMBER FOR THIS CODE IS: " + std::to_string(r.record));
    PositionCursorAtAndClearLine(kPromptRow, 0);
    WaitForReturn("Press RETURN when ready: ");
    return r.record;
}

// A code not in the list: the line as the user describes it, charged once,
// added for good, or dropped.
std::optional<ChargeLine> NewCode(const std::string& code)
{
    ChargeLine l;
    l.code = code;
    ClearWork();
    PrintAt(kWorkRow, 0, "Procedure Code " + code + " is not in my memory banks yet. ");
    l.description = pc::EnterDescription("", kWorkRow + 1, 0);
    l.typeOfService = pc::EnterTypeOfService("", kWorkRow + 2, 0);
    l.fee = pc::EnterCharge(0, kWorkRow + 3, 0);
    for (;;) {
        ClearWork();
        PrintAt(kWorkRow, 0, "");
        PrintStored(LineText(l));
        PrintAt(kWorkRow + 2, 0, "Is this Procedure Code:      A)  A ONE-TIME-ONLY Charge");
        PrintAt(kWorkRow + 3, 29, "B)  To be PERMANENTLY added to system");
        PrintAt(kWorkRow + 4, 29, "C)  Incorrect, Please DELETE");
        const std::string t = UCase(AskText("Please enter your choice: ", 1));
        if (t == "A") return l;
        if (t == "C") return std::nullopt;
        if (t != "B") continue;
        // While re-indexing is unfinished no code may be added, but the menu comes back, so the
        // line can still be charged once or dropped.
        if (pc::ReindexDue()) {
            ClearWork();
            PrintAt(kWorkRow, 0, "Unable to record new code.");
            PrintAt(kWorkRow + 1, 0, "Re-indexing of new fees was not properly completed.");
            PrintAt(kWorkRow + 2, 0, "Please use the Procedure Code List selection from the Main Menu.");
            PositionCursorAtAndClearLine(kPromptRow, 0);
            WaitForReturn("Press RETURN to continue: ");
            continue;
        }
        const long index = AddPermanently(l);
        // Zero means that nothing was written, so the user chooses again with the description,
        // type and fee still in place.
        if (index == 0) continue;
        l.listed = true;
        l.index = index;
        return l;
    }
}

// The STANDARD offer: Enter takes the standard entry, Esc drops the code,
// anything else enters a one-time code.
std::optional<ChargeLine> OfferStandard(const PricedEntry& s, const std::string& key, char fee)
{
    ClearWork();
    PrintAt(kWorkRow, 0, "");
    PrintStored(LineText(ListedLine(s.code, s.index)));
    PrintAt(kWorkRow + 1, 0, std::string("Procedure code for fee schedule ") + fee + " not found.");
    const FieldAnswer a =
        Ask(kWorkRow + 2, "Press <Enter> to accept above STANDARD code, or E to enter new code: ", 1);
    // Esc is tested before the empty text, or an Esc with nothing typed would accept the standard
    // entry.
    if (a.esc) return std::nullopt;
    if (a.text.empty()) return ListedLine(s.code, s.index);
    return NewCode(key);
}

std::optional<ChargeLine> ByIndex(long index)
{
    pc::ProcedureCode e;
    PositionCursorAtAndClearLine(kMessageRow, 0);
    // The limit is tested while the index is still a long, before it is narrowed to int for the
    // lookup. The number shown is capped at 99999 for the same reason.
    if (index > pc::kMaxRecord) {
        pc::ShowNoSuchIndex(static_cast<int>(std::min<long>(index, 99999)));
        return std::nullopt;
    }
    if (!pc::LookUpCodeByIndex(static_cast<int>(index), e)) return std::nullopt;
    return ListedLine(e, index);
}

// Remark, equipment and oxygen lines: their answers make the description.
std::optional<ChargeLine> SpecialLine(const std::string& code)
{
    struct Q {
        std::string_view prompt;
        int width;
        bool date;
    };
    std::vector<Q> qs;
    std::string heading;
    if (code.starts_with("DME")) {
        heading = "DURABLE MEDICAL EQUIPMENT";
        qs = {{"Date of prescription:", 6, true}, {"Months of necessity:", 2, false}, {"Purchase price:", 6, false},
              {"Rental price:", 6, false},        {"1st/2nd DME charge:", 1, false}};
    } else if (code.starts_with("OXY")) {
        heading = "CONDITIONS OF TEST";
        qs = {{"Test Condition:", 1, false},        {"PO2 Level:", 2, false},          {"Saturation Level:", 2, false},
              {"Date of Test:", 6, true},           {"Continuous Usage (Y/N):", 1, false}, {"Hrs/Day (eg. 10W):", 3, false},
              {"System Prescribed:", 3, false},     {"Justification:", 1, false},      {"Date Last Exam:", 6, true}};
    } else {
        qs = {{"        Enter remark:", 27, false}};
    }
    ClearWork();
    if (!heading.empty()) PrintAt(kWorkRow, 0, heading);
    std::string description;
    int row = kWorkRow + 1;
    for (std::size_t i = 0; i < qs.size(); ++i) {
        // The second heading takes a row of its own, so the questions after it move down by one.
        if (code.starts_with("OXY") && i == 4) PrintAt(row++, 0, "OXYGEN TREATMENT");
        const Q& q = qs[i];
        FieldAnswer a;
        std::string t;
        for (;;) {
            // A long form can run past the prompt row; the questions left over are then all asked
            // on that row.
            a = Ask(std::min(row, kPromptRow), std::string(q.prompt) + " ", q.width);
            if (a.esc) return std::nullopt;
            t = Trim(a.text);
            // A blank date becomes the work date only under this setting; otherwise a blank is
            // accepted as it is. Any other date must have six characters and pass CheckDate.
            if (q.date && t.empty() && Block().SingleUser > 1) t = Block().WorkDate;
            if (!q.date || t.empty() || (t.size() == 6 && CheckDate(t, 1) == 0)) break;
        }
        // Each answer fills its full width even when blank, so a reader can find it by position:
        // for DME the date takes characters 1 to 6, the months 7 and 8, and the purchase price 9
        // to 14. The longest form, the remark, just fills the 27 characters LineText shows.
        description += Fit(t, static_cast<std::size_t>(q.width));
        ++row;
    }
    ChargeLine l;
    l.code = Fit(code, 8);
    l.description = description;
    // An index of -1, with listed left unset, tells these lines apart from those with a record in
    // the code list.
    l.index = -1;
    l.place = Codes().defaultPlace;
    return l;
}


// One code of an entry.
CodeEntry ResolveCode(const std::string& code, ChargeLine& out, std::vector<ChargeLine>& specials)
{
    std::optional<ChargeLine> l;
    // The order of these tests matters. "DME" would fail the length test and "I1234" has the
    // length of a real code, so both kinds are caught before it. Plain digits count as an index
    // number unless they are 5, 6 or 8 long: "123" is record 123, while "99213" is priced as a
    // code.
    if (code == "0") {
        const FieldAnswer a = Ask(kWorkRow, "Enter ONE-TIME-ONLY Procedure Code:", 8);
        const std::string t = UCase(Trim(a.text));
        if (a.esc || t.empty()) return CodeEntry::kDropped;
        l = NewCode(t);
    } else if (code.starts_with("DME") || code.starts_with("OXY") || code.starts_with("REM")) {
        // Special lines go to their own list, and kDropped then tells the caller only that out was
        // not filled.
        if (const auto s = SpecialLine(code)) specials.push_back(*s);
        return CodeEntry::kDropped;
    } else if (code.size() >= 2 && code[0] == 'I' && IsDigits(code.substr(1))) {
        l = ByIndex(static_cast<long>(Val(code.substr(1))));
    } else if (code.size() != 5 && code.size() != 6 && code.size() != 8) {
        if (IsDigits(code) && Val(code) > 0) {
            l = ByIndex(static_cast<long>(Val(code)));
        } else {
            Message("***  ILLEGAL FORMAT  ***");
            return CodeEntry::kDropped;
        }
    } else if (code.starts_with("00000")) {
        l = NewCode(code);
    } else {
        const Pricing p = PriceCode(code, Codes().fee);
        if (p.match) {
            l = ListedLine(p.match->code, p.match->index);
        } else if (p.standard) {
            l = OfferStandard(*p.standard, p.key, Codes().fee);
        } else {
            // The typed code is kept when no schedule is set or its sixth character already is the
            // schedule letter, as in "99213B" under B. Otherwise the new code is entered under the
            // key from PriceCode.
            const bool asTyped = Codes().fee == ' ' || (code.size() >= 6 && code[5] == Codes().fee);
            l = NewCode(asTyped ? code : p.key);
        }
    }
    if (!l) return CodeEntry::kDropped;
    out = *l;
    return CodeEntry::kLine;
}

// ---------------------------------------------------------------------------
// Group questions.
// ---------------------------------------------------------------------------


std::optional<ServiceDates> ParseServiceDates(std::string t)
{
    ServiceDates d;
    // The suffix has to come off before the dates are split, or it would make the last date fail
    // its length test. "YB" alone leaves a blank, which becomes the work date.
    if (t.ends_with("YB")) {
        d.yb = true;
        t.resize(t.size() - 2);
    }
    t = Trim(t);
    if (t.empty()) t = Block().WorkDate;
    const std::size_t dash = t.find('-');
    d.first = t.substr(0, dash);
    d.last = dash == std::string::npos ? std::string() : t.substr(dash + 1);
    for (const std::string* s : {&d.first, &d.last}) {
        // The last date may be missing, and "010124-" counts as a single date as well.
        if (s == &d.last && s->empty()) continue;
        if (s->size() != 6 || !IsDigits(*s) || CheckDate(*s, 1) != 0) {
            Message("***  BAD DATE  ***  ");
            return std::nullopt;
        }
    }
    if (!d.last.empty()) {
        const std::string& w = Block().WorkDate;
        // Dates written mmddyy do not sort as text: 121523 would come after 010524. The keys are
        // compared instead.
        if (DateKey(d.first, w) > DateKey(d.last, w)) {
            Message("***  BAD DATE  ***  ");
            return std::nullopt;
        }
        // Both ends count, so 010124-010524 gives 5 days and a range within one day gives 1.
        d.days = DaysBetweenDates(d.first, d.last, w) + 1;
        if (d.days > kMostRangeDays) {
            Message("***  A DATE RANGE MAY SPAN 999 DAYS AT MOST  ***");
            return std::nullopt;
        }
    }
    return d;
}

constexpr std::string_view kPlaces[] = {
    "Inpatient Hospital",  "Outpatient Hospital",   "Doctor's Office",  "Patient's Home",
    "Day Care Facility",   "Night Care Facility",   "Nursing Home",     "Skilled Nursing Facility",
    "Ambulance",           "Indep. Kidney Treatment Center", "Independent Laboratory"};

int AskPlaceOfService(bool batchNames)
{
    ClearWork();
    for (int i = 1; i <= 15; ++i) {
        // Numbers 1 to 11 have fixed names; 12 to 15 take placeNames 0 to 3.
        std::string name = i <= 11 ? std::string(kPlaces[i - 1]) : Trim(Codes().placeNames[static_cast<std::size_t>(i - 12)]);
        if (batchNames && i == 7) name = "Intermediate Care Facility";
        if (batchNames && i == 8) name = "Skilled Nursing Home";
        // Eight names fill the left column and the rest start at column 40, so number 9 stands
        // beside number 1.
        PrintAt(kWorkRow + (i - 1) % 8, (i - 1) / 8 * 40, std::to_string(i) + ") ");
        PrintStored(name);
    }
    for (;;) {
        const std::string t = AskText("Enter number for Loc. of Serv.: ", 2);
        if (t.empty()) return Codes().defaultPlace;
        const int n = IsDigits(t) ? ValInt(t) : 0;
        if (n >= 1 && n <= 15) return n;
    }
}

// Changes current only after a doctor has been found and confirmed. No question is asked when
// there is no choice to make and the present number is valid; a number out of range forces one.
void AskDoctorNumber(std::string_view prompt, int& current, int count)
{
    const bool outside = current < 1 || current > count;
    if (count <= 1 && !outside) return;
    for (;;) {
        const std::string t = AskText(prompt, 2);
        if (t.empty() && current >= 1 && current <= count) return;
        const int n = IsDigits(t) ? ValInt(t) : 0;
        PositionCursorAtAndClearLine(kPromptRow + 1, 0);
        if (n < 1 || n > count) {
            doctors::ShowNoSuchDoctor(n);
            Pause(3);
            continue;
        }
        doctors::Address d;
        if (!doctors::LookUpDoctor(n, d)) {
            Pause(3);
            continue;
        }
        PositionCursorAtAndClearLine(kPromptRow + 1, 0);
        Print("DOCTOR #" + std::to_string(n) + " - ");
        PrintStored(Trim(d.name));
        PositionCursorAtAndClearLine(kPromptRow, 0);
        const bool yes = AskYesOrNoField("Is this the correct Doctor? ", 3);
        PositionCursorAtAndClearLine(kPromptRow + 1, 0);
        if (yes) {
            current = n;
            return;
        }
        // Answering no keeps a valid present number and ends the question; without one the user
        // must go on until a doctor is confirmed.
        if (current >= 1 && current <= count) return;
    }
}

std::string ShownDates(const ChargeLine& l)
{
    return SlashedDate(l.date) + (l.endDate.empty() ? "" : " - " + SlashedDate(l.endDate));
}

std::vector<std::string> SplitCodes(const std::string& entry)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : entry) {
        if (c == ',' || c == '+') {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last code has no separator after it and is added here. Blank pieces then go, so
    // "99213,,81000+" gives two codes in the order typed, and a blank entry gives none.
    out.push_back(Trim(cur));
    std::erase_if(out, [](const std::string& s) { return s.empty(); });
    return out;
}

}  // namespace qx::charges
