// Charge entry, second stage: the claim's charge lines, each procedure code
// priced by the patient's fee schedule, in groups that share their date,
// units, place of service, diagnosis pointers and doctor; a review; then
// the claim appended to the station's daily batch and the next step.
//
// The work file of the first stage is read at the start and deleted only
// after the batch has taken the claim; every record is built and checked
// before the first write, the batch header last, so a failure leaves the
// batch as it was and the claim can be entered again.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charges/batch.h"
#include "charges/chargeentry.h"
#include "charges/claim.h"
#include "common/authcodes.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/money.h"
#include "common/picklist.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "reflists/proccodes.h"

namespace {

namespace ch = qx::charges;
namespace pc = qx::proccodes;
namespace pt = qx::patients;
using qx::Block;
using qx::FieldAnswer;
using qx::Print;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

constexpr int kMostLines = 25;
constexpr int kMostInGroup = 5;
constexpr int kWorkRow = 13;
constexpr int kPromptRow = 22;
constexpr int kMessageRow = 24;
constexpr int kMostRangeDays = 999;

struct Claim {
    long record = 0;  // ":PMAS" record
    pt::PatientRecord patient;
    char fee = ' ';
    std::string insurance;
    int patientDoctor = 1;
    int laboratory = 0, facility = 0;
    int diagnoses = 0;
    ch::ChargeWork work;
    int doctorCount = 1;
    int currentDoctor = 1;
    int defaultPlace = 3;
    qx::notes::FourStrings placeNames;
    std::vector<ch::ChargeLine> lines;
    bool firstEntry = true;
};
Claim g;

FieldAnswer Ask(int row, std::string_view prompt, int width)
{
    qx::PositionCursorAtAndClearLine(row, 0);
    return qx::EnterStoredField(prompt, width);
}

std::string AskText(std::string_view prompt, int width) { return Trim(Ask(kPromptRow, prompt, width).text); }

void Message(std::string_view text, double rounds = 3) { qx::ShowOnMessageLine(text, rounds, kMessageRow, 0); }

void ClearWork()
{
    qx::PositionCursorAt(kWorkRow, 0);
    qx::ClearToEndOfScreen();
}

std::string Fit(std::string_view v, std::size_t w)
{
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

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
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac = "0" + frac;
    return Right((minus ? "-$" : "$") + std::to_string(a / 100) + "." + frac, 11);
}

bool IsDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// ---------------------------------------------------------------------------
// Recording.
// ---------------------------------------------------------------------------

void Record(const std::string& answer)
{
    qx::ChainCommon& b = Block();
    qx::PositionCursorAtAndClearLine(kMessageRow, 0);
    Print("     A   M O M E N T   P L E A S E");
    qx::Flush();
    int disk = 1;
    {
        pt::PatientMaster m;
        disk = m.ReadHeader().diskNo;
    }
    const ch::ClaimToRecord c{.patient = g.record, .disk = disk, .patientDoctor = g.patientDoctor,
                              .currentDoctor = g.currentDoctor, .doctorCount = g.doctorCount,
                              .partialStatements = g.patient.printStatements == "P", .work = &g.work,
                              .laboratory = g.laboratory, .facility = g.facility, .answer = answer,
                              .lines = g.lines};
    const ch::BatchAppend records = ch::BuildClaimRecords(c);
    const bool one = b.TerminalNumber == "1";
    if (!one) {
        qx::PositionCursorAtAndClearLine(kMessageRow, 0);
        if (g.work.changed) Print("R e c o r d i n g   D a t e s   - -  ");
        if (g.work.permanent) Print("R e c o r d i n g   D i a g n o s e s   - -  ");
        if (answer != "N" && !g.lines.empty()) Print("R e c o r d i n g   C h a r g e s   - -  ");
        qx::Flush();
    }
    if (!records.empty()) ch::AppendToBatch(b.TerminalNumber, records, one);
    ch::DeleteChargeWork(b.TerminalNumber);
}

[[noreturn]] void AfterRecording()
{
    qx::ChainCommon& b = Block();
    const std::string rec = std::to_string(g.record);
    if (b.TerminalNumber == "1") {
        b.TransferCode = "AC";
        qx::Chain(b.ProgramDrive + ":QXAF");
    }
    const std::string& follow = b.FollowUpPrompts;
    if ((follow.empty() || follow[0] != '0') && qx::HasAuthorizedCode(b.AuthorizedCodes, "RN")) {
        qx::PositionCursorAtAndClearLine(kPromptRow, 0);
        if (qx::Confirm("  Would you like to set a recall? ", 3)) {
            qx::PositionCursorAtAndClearLine(kMessageRow, 0);
            Print("P r e p a r i n g   t o   s e t   R e c a l l   ");
            b.TransferCode = rec;
            qx::Chain(b.ProgramDrive + ":QXRN");
        }
    }
    if ((follow.size() < 2 || follow[1] != '0') && qx::HasAuthorizedCode(b.AuthorizedCodes, "CD")) {
        qx::PositionCursorAtAndClearLine(kPromptRow, 0);
        if (qx::Confirm("Would you like to enter drug treatments? ", 3)) {
            qx::PositionCursorAtAndClearLine(kMessageRow, 0);
            Print("P r e p a r i n g   D r u g   T r e a t m e n t s   ");
            b.TransferText1 = rec;
            qx::Chain(b.ProgramDrive + ":QXDT");
        }
    }
    qx::Chain(b.ProgramDrive + ":QXAC");
}

// "REVERSE": what the first stage made permanent is recorded, then the
// reversal program takes the patient.
[[noreturn]] void Reverse()
{
    g.lines.clear();
    Record("N");
    qx::ChainCommon& b = Block();
    b.TransferCode = "C" + std::to_string(g.record);
    qx::Chain(b.ProgramDrive + ":QXCR");
}

// ---------------------------------------------------------------------------
// Codes.
// ---------------------------------------------------------------------------

ch::ChargeLine ListedLine(const pc::ProcedureCode& e, long index)
{
    ch::ChargeLine l;
    l.code = e.Code;
    l.description = e.Description;
    l.typeOfService = e.TypeOfService;
    l.fee = e.Charge;
    l.listed = true;
    l.index = index;
    return l;
}

std::string LineText(const ch::ChargeLine& l)
{
    return Fit(l.code, 8) + "  " + Fit(l.description, 27) + " " + Dollars(l.fee);
}

// Adds the code to every present list at one record number under the list
// lock; the index number, or 0 when nothing was written.
long AddPermanently(ch::ChargeLine& l)
{
    const std::vector<const pc::FeeList*> lists = pc::ExistingFeeLists();
    std::vector<pc::ProcedureCode> entries;
    for (;;) {
        entries.clear();
        for (const pc::FeeList* list : lists) {
            pc::ProcedureCode e{l.code, l.description, l.fee, l.typeOfService};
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
        if (lists.size() <= 1) break;
        qx::PositionCursorAtAndClearLine(kPromptRow, 0);
        if (qx::AskYesOrNoField("Is all of the above correct? ", 3)) break;
    }
    ClearWork();
    PrintAt(kWorkRow, 0, " Making a record -");
    const ch::ListAdd r = ch::AddToIndexedList("PC", l.code, [&](int f, int rec) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            if (lists[i]->Number == 1) {
                pc::WriteCode(f, rec, entries[i]);
            } else {
                qx::ScopedRecordFile other(pc::FeeListFile(*lists[i]), pc::kRecordLength);
                pc::WriteCode(other.no(), rec, entries[i]);
                other.Close();
            }
        }
    });
    switch (r.result) {
    case ch::AddResult::kLockBusy: return 0;
    case ch::AddResult::kAlreadyRecorded:
        Message("THAT CODE IS ALREADY RECORDED (I# " + std::to_string(r.record) + " )");
        return 0;
    case ch::AddResult::kFull: Message("SORRY, THE LIST OF PROCEDURE CODES IS FULL "); return 0;
    case ch::AddResult::kAdded: break;
    }
    PrintAt(kWorkRow + 1, 0, "THE INDEX NUMBER FOR THIS CODE IS: " + std::to_string(r.record));
    qx::PositionCursorAtAndClearLine(kPromptRow, 0);
    qx::WaitForReturn("Press RETURN when ready: ");
    return r.record;
}

// A code not in the list: the line as the user describes it, charged once,
// added for good, or dropped.
std::optional<ch::ChargeLine> NewCode(const std::string& code)
{
    ch::ChargeLine l;
    l.code = code;
    ClearWork();
    PrintAt(kWorkRow, 0, "Procedure Code " + code + " is not in my memory banks yet. ");
    l.description = pc::EnterDescription("", kWorkRow + 1, 0);
    l.typeOfService = pc::EnterTypeOfService("", kWorkRow + 2, 0);
    l.fee = pc::EnterCharge(0, kWorkRow + 3, 0);
    for (;;) {
        ClearWork();
        PrintAt(kWorkRow, 0, "");
        qx::PrintStored(LineText(l));
        PrintAt(kWorkRow + 2, 0, "Is this Procedure Code:      A)  A ONE-TIME-ONLY Charge");
        PrintAt(kWorkRow + 3, 29, "B)  To be PERMANENTLY added to system");
        PrintAt(kWorkRow + 4, 29, "C)  Incorrect, Please DELETE");
        const std::string t = UCase(AskText("Please enter your choice: ", 1));
        if (t == "A") return l;
        if (t == "C") return std::nullopt;
        if (t != "B") continue;
        if (pc::ReindexDue()) {
            ClearWork();
            PrintAt(kWorkRow, 0, "Unable to record new code.");
            PrintAt(kWorkRow + 1, 0, "Re-indexing of new fees was not properly completed.");
            PrintAt(kWorkRow + 2, 0, "Please use the Procedure Code List selection from the Main Menu.");
            qx::PositionCursorAtAndClearLine(kPromptRow, 0);
            qx::WaitForReturn("Press RETURN to continue: ");
            continue;
        }
        const long index = AddPermanently(l);
        if (index == 0) continue;
        l.listed = true;
        l.index = index;
        return l;
    }
}

// The STANDARD offer: Enter takes the standard entry, Esc drops the code,
// anything else enters a one-time code.
std::optional<ch::ChargeLine> OfferStandard(const ch::PricedEntry& s, const std::string& key)
{
    ClearWork();
    PrintAt(kWorkRow, 0, "");
    qx::PrintStored(LineText(ListedLine(s.code, s.index)));
    PrintAt(kWorkRow + 1, 0, std::string("Procedure code for fee schedule ") + g.fee + " not found.");
    const FieldAnswer a =
        Ask(kWorkRow + 2, "Press <Enter> to accept above STANDARD code, or E to enter new code: ", 1);
    if (a.esc) return std::nullopt;
    if (a.text.empty()) return ListedLine(s.code, s.index);
    return NewCode(key);
}

std::optional<ch::ChargeLine> ByIndex(long index)
{
    pc::ProcedureCode e;
    qx::PositionCursorAtAndClearLine(kMessageRow, 0);
    if (index > pc::kMaxRecord) {
        pc::ShowNoSuchIndex(static_cast<int>(std::min<long>(index, 99999)));
        return std::nullopt;
    }
    if (!pc::LookUpCodeByIndex(static_cast<int>(index), e)) return std::nullopt;
    return ListedLine(e, index);
}

// Remark, equipment and oxygen lines: their answers make the description.
std::optional<ch::ChargeLine> SpecialLine(const std::string& code)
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
        if (code.starts_with("OXY") && i == 4) PrintAt(row++, 0, "OXYGEN TREATMENT");
        const Q& q = qs[i];
        FieldAnswer a;
        std::string t;
        for (;;) {
            a = Ask(std::min(row, kPromptRow), std::string(q.prompt) + " ", q.width);
            if (a.esc) return std::nullopt;
            t = Trim(a.text);
            if (q.date && t.empty() && Block().SingleUser > 1) t = Block().WorkDate;
            if (!q.date || t.empty() || (t.size() == 6 && qx::CheckDate(t, 1) == 0)) break;
        }
        description += Fit(t, static_cast<std::size_t>(q.width));
        ++row;
    }
    ch::ChargeLine l;
    l.code = Fit(code, 8);
    l.description = description;
    l.index = -1;
    l.place = g.defaultPlace;
    return l;
}

enum class Entry { kLine, kDropped, kEnd };

// One code of an entry.
Entry Resolve(std::string code, ch::ChargeLine& out, std::vector<ch::ChargeLine>& specials)
{
    std::optional<ch::ChargeLine> l;
    if (code == "0") {
        const FieldAnswer a = Ask(kWorkRow, "Enter ONE-TIME-ONLY Procedure Code:", 8);
        const std::string t = UCase(Trim(a.text));
        if (a.esc || t.empty()) return Entry::kDropped;
        l = NewCode(t);
    } else if (code.starts_with("DME") || code.starts_with("OXY") || code.starts_with("REM")) {
        if (const auto s = SpecialLine(code)) specials.push_back(*s);
        return Entry::kDropped;
    } else if (code.size() >= 2 && code[0] == 'I' && IsDigits(code.substr(1))) {
        l = ByIndex(static_cast<long>(qx::Val(code.substr(1))));
    } else if (code.size() != 5 && code.size() != 6 && code.size() != 8) {
        if (IsDigits(code) && qx::Val(code) > 0) {
            l = ByIndex(static_cast<long>(qx::Val(code)));
        } else {
            Message("***  ILLEGAL FORMAT  ***");
            return Entry::kDropped;
        }
    } else if (code.starts_with("00000")) {
        l = NewCode(code);
    } else {
        const ch::Pricing p = ch::PriceCode(code, g.fee);
        if (p.match) {
            l = ListedLine(p.match->code, p.match->index);
        } else if (p.standard) {
            l = OfferStandard(*p.standard, p.key);
        } else {
            const bool asTyped = g.fee == ' ' || (code.size() >= 6 && code[5] == g.fee);
            l = NewCode(asTyped ? code : p.key);
        }
    }
    if (!l) return Entry::kDropped;
    out = *l;
    return Entry::kLine;
}

// ---------------------------------------------------------------------------
// Group questions.
// ---------------------------------------------------------------------------

struct DateAnswer {
    std::string first, last;
    int days = 1;
    bool yb = false;
};

std::optional<DateAnswer> ParseDates(std::string t)
{
    DateAnswer d;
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
        if (s == &d.last && s->empty()) continue;
        if (s->size() != 6 || !IsDigits(*s) || qx::CheckDate(*s, 1) != 0) {
            Message("***  BAD DATE  ***  ");
            return std::nullopt;
        }
    }
    if (!d.last.empty()) {
        const std::string& w = Block().WorkDate;
        if (qx::DateKey(d.first, w) > qx::DateKey(d.last, w)) {
            Message("***  BAD DATE  ***  ");
            return std::nullopt;
        }
        d.days = qx::DaysBetweenDates(d.first, d.last, w) + 1;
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

int AskPlace()
{
    ClearWork();
    for (int i = 1; i <= 15; ++i) {
        const std::string name = i <= 11 ? std::string(kPlaces[i - 1]) : Trim(g.placeNames[static_cast<std::size_t>(i - 12)]);
        PrintAt(kWorkRow + (i - 1) % 8, (i - 1) / 8 * 40, std::to_string(i) + ") ");
        qx::PrintStored(name);
    }
    for (;;) {
        const std::string t = AskText("Enter number for Loc. of Serv.: ", 2);
        if (t.empty()) return g.defaultPlace;
        const int n = IsDigits(t) ? qx::ValInt(t) : 0;
        if (n >= 1 && n <= 15) return n;
    }
}

void FacilityWarning(int place)
{
    const std::string& state = g.patient.policyCount;
    if (state == "0" || (state == "1" && g.insurance == "RP") || place == 3 || place == 4 || place == 9) return;
    if ((place != 11 && g.facility != 0) || (place == 11 && g.laboratory != 0)) return;
    ClearWork();
    PrintAt(kWorkRow + 1, 30, "----   WARNING   ----");
    PrintAt(kWorkRow + 3, 0, "You have designated a facility which has not been recorded for this pa");
    PrintAt(kWorkRow + 4, 0, "       Please make sure you enter this facility after adding charges.");
    PrintAt(kWorkRow + 5, 0, "          Failure to do so will print an incorrect insurance form.");
    qx::Flush();
    qx::Pause(9);
    ClearWork();
}

std::string AskPointers()
{
    if (g.patient.policyCount == "0" || g.diagnoses <= 1) return "100";
    for (;;) {
        const std::string t = AskText("Enter diagnosis number(s): ", 5);
        std::string p;
        bool ok = !t.empty();
        std::size_t at = 0;
        while (ok && at <= t.size()) {
            const std::size_t comma = t.find(',', at);
            const std::string n = Trim(t.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            ok = n.size() == 1 && IsDigits(n) && n[0] - '0' >= 1 && n[0] - '0' <= g.diagnoses && p.size() < 3;
            p += n;
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (!ok) continue;
        p.resize(3, '0');
        return p;
    }
}

void AskDoctor()
{
    const bool outside = g.currentDoctor < 1 || g.currentDoctor > g.doctorCount;
    if (g.doctorCount <= 1 && !outside) return;
    for (;;) {
        const std::string t = AskText("Enter DOCTOR NUMBER: ", 2);
        if (t.empty() && g.currentDoctor >= 1 && g.currentDoctor <= g.doctorCount) return;
        const int n = IsDigits(t) ? qx::ValInt(t) : 0;
        qx::PositionCursorAtAndClearLine(kPromptRow + 1, 0);
        if (n < 1 || n > g.doctorCount) {
            qx::doctors::ShowNoSuchDoctor(n);
            qx::Pause(3);
            continue;
        }
        qx::doctors::Address d;
        if (!qx::doctors::LookUpDoctor(n, d)) {
            qx::Pause(3);
            continue;
        }
        qx::PositionCursorAtAndClearLine(kPromptRow + 1, 0);
        Print("DOCTOR #" + std::to_string(n) + " - ");
        qx::PrintStored(Trim(d.name));
        qx::PositionCursorAtAndClearLine(kPromptRow, 0);
        const bool yes = qx::AskYesOrNoField("Is this the correct Doctor? ", 3);
        qx::PositionCursorAtAndClearLine(kPromptRow + 1, 0);
        if (yes) {
            g.currentDoctor = n;
            return;
        }
        if (g.currentDoctor >= 1 && g.currentDoctor <= g.doctorCount) return;
    }
}

std::string ShownDates(const ch::ChargeLine& l)
{
    return ch::SlashedDate(l.date) + (l.endDate.empty() ? "" : " - " + ch::SlashedDate(l.endDate));
}

// The questions of a group; false when the user discards it.
bool GroupQuestions(std::vector<ch::ChargeLine>& group)
{
    DateAnswer d;
    for (;;) {
        ClearWork();
        const FieldAnswer a = Ask(kPromptRow, "Enter date: ", 15);
        if (auto parsed = ParseDates(UCase(Trim(a.text)))) {
            d = *parsed;
            break;
        }
    }
    g.firstEntry = false;
    int units = d.days;
    int place = g.defaultPlace;
    if (!d.yb) {
        for (;;) {
            const std::string t = AskText("Enter TOTAL number of units: ", 3);
            if (t.empty()) break;
            const int n = IsDigits(t) ? qx::ValInt(t) : 0;
            if (n >= 1 && n <= 999) {
                units = n;
                break;
            }
        }
        place = AskPlace();
    }
    FacilityWarning(place);
    ClearWork();
    const std::string pointers = AskPointers();
    AskDoctor();
    std::int64_t total = 0;
    for (ch::ChargeLine& l : group) {
        l.date = d.first;
        l.endDate = d.last;
        l.days = d.last.empty() ? 0 : d.days;
        l.units = units;
        l.place = place;
        l.pointers = pointers;
        l.doctor = g.currentDoctor;
        total += l.Charge();
    }
    for (;;) {
        ClearWork();
        std::string codes;
        for (const ch::ChargeLine& l : group) codes += (codes.empty() ? "" : ",") + Trim(l.code);
        PrintAt(kWorkRow + 6, 0, "");
        qx::PrintStored(ShownDates(group.front()) + "  " + Fit(codes, 20) + " " + Fit(group.front().description, 20) +
                        " " + Dollars(total));
        const std::string t = UCase(AskText("Is this correct? (Y/N/YB/YO) ", 3));
        if (t.starts_with("N")) return false;
        if (!t.starts_with("Y")) continue;
        if (t.find('O') != std::string::npos) {
            for (ch::ChargeLine& l : group) {
                if (!l.listed) continue;
                const std::string head = qx::Left(l.code, 5);
                const FieldAnswer e = Ask(kPromptRow - 1, "--> " + head, 3);
                if (e.esc) continue;
                const std::int64_t fee = pc::EnterCharge(l.fee, kPromptRow, 0);
                l.code = head + UCase(Trim(e.text));
                l.fee = fee;
                l.listed = false;
                l.index = 0;
            }
            qx::PositionCursorAtAndClearLine(kPromptRow - 1, 0);
        }
        return true;
    }
}

// ---------------------------------------------------------------------------
// Entry and review.
// ---------------------------------------------------------------------------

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
    out.push_back(Trim(cur));
    std::erase_if(out, [](const std::string& s) { return s.empty(); });
    return out;
}

// One group from one entry (its codes beyond a group, or beyond the claim's
// room, are left in `pending`); false when entry ends.
bool EnterGroup(std::string& pending, std::size_t room, std::vector<ch::ChargeLine>& added)
{
    std::string entry = pending;
    pending.clear();
    if (entry.empty()) {
        ClearWork();
        const FieldAnswer a = Ask(kWorkRow, "Enter Procedure Code: ", 44);
        if (a.esc) return false;
        entry = UCase(Trim(a.text));
        if (entry.empty() || a.PickList() || entry == "LIST") {
            const std::string arg = g.fee == ' ' ? std::string() : std::string("+") + g.fee;
            const int k = qx::RunPickList("PC", arg);
            if (k == 0) return !entry.empty();
            entry = "I" + std::to_string(k);
        }
    }
    std::vector<std::string> codes = SplitCodes(entry);
    const std::size_t take = std::min({codes.size(), static_cast<std::size_t>(kMostInGroup), room});
    for (std::size_t i = take; i < codes.size() && take < room; ++i) pending += (pending.empty() ? "" : ",") + codes[i];
    codes.resize(take);
    std::vector<ch::ChargeLine> group, specials;
    for (const std::string& code : codes) {
        if (code == "REVERSE" && g.lines.empty() && group.empty()) Reverse();
        ch::ChargeLine l;
        if (Resolve(code, l, specials) == Entry::kLine) group.push_back(l);
    }
    if (!group.empty() && !GroupQuestions(group)) group.clear();
    const ch::ChargeLine* prev = !group.empty() ? &group.back() : !g.lines.empty() ? &g.lines.back() : nullptr;
    for (ch::ChargeLine& s : specials) {
        s.date = prev ? prev->date : Block().WorkDate;
        s.doctor = prev ? prev->doctor : g.currentDoctor;
    }
    added = group;
    added.insert(added.end(), specials.begin(), specials.end());
    if (added.size() > room) added.resize(room);
    return true;
}

void EnterLines()
{
    std::string pending;
    while (static_cast<int>(g.lines.size()) < kMostLines) {
        std::vector<ch::ChargeLine> added;
        if (!EnterGroup(pending, kMostLines - g.lines.size(), added)) break;
        g.lines.insert(g.lines.end(), added.begin(), added.end());
    }
}

void ShowPage(std::size_t first)
{
    ClearWork();
    qx::PositionCursorAt(3, 0);
    qx::ClearToEndOfScreen();
    PrintAt(3, 0, "    DATE      CODE      DESCRIPTION");
    PrintAt(3, 55, "CHARGE   U  L  D ");
    std::int64_t total = 0;
    for (const ch::ChargeLine& l : g.lines) total += l.Charge();
    for (std::size_t i = first; i < g.lines.size() && i < first + 5; ++i) {
        const ch::ChargeLine& l = g.lines[i];
        const int row = 4 + static_cast<int>(2 * (i - first));
        PrintAt(row, 0, Right(std::to_string(i + 1), 2) + ") ");
        qx::PrintStored(Fit(ShownDates(l), 19) + " " + Fit(l.code, 8) + " " + Fit(l.description, 20));
        PrintAt(row, 52, Dollars(l.Charge()) + Right(std::to_string(l.units), 4) + Right(std::to_string(l.place), 3) +
                             Right(std::to_string(l.doctor), 3));
    }
    PrintAt(15, 52, "------------");
    PrintAt(16, 52, Dollars(total));
}

void Review()
{
    std::size_t page = 0;
    for (;;) {
        ShowPage(page);
        const FieldAnswer a = Ask(kPromptRow, "Enter NUMBER of charge to be changed: ", 2);
        const std::string t = Trim(a.text);
        if (t.empty() || a.esc) {
            if (page + 5 < g.lines.size()) {
                page += 5;
                continue;
            }
            return;
        }
        const int n = IsDigits(t) ? qx::ValInt(t) : 0;
        if (n < 1 || n > static_cast<int>(g.lines.size()) + 1) continue;
        const std::size_t i = static_cast<std::size_t>(n - 1);
        if (i == g.lines.size()) {
            if (g.lines.size() >= kMostLines) continue;
            std::string pending;
            std::vector<ch::ChargeLine> added;
            if (EnterGroup(pending, kMostLines - g.lines.size(), added))
                g.lines.insert(g.lines.end(), added.begin(), added.end());
            continue;
        }
        ClearWork();
        const FieldAnswer c = Ask(kWorkRow, "Enter Procedure Code: ", 8);
        const std::string code = UCase(Trim(c.text));
        if (c.esc || code.empty()) continue;
        if (code == "DEL") {
            g.lines.erase(g.lines.begin() + static_cast<long>(i));
            continue;
        }
        std::string pending = code;
        std::vector<ch::ChargeLine> added;
        if (EnterGroup(pending, 1, added) && !added.empty()) g.lines[i] = added.front();
    }
}

std::string AskPermanent()
{
    for (;;) {
        const std::string t = UCase(AskText("Should a permanent record be made? (Y,N,YBL,YNIF) ", 4));
        if (ch::IsPermanentAnswer(t)) return t;
    }
}

void Start()
{
    qx::ChainCommon& b = Block();
    g.record = static_cast<long>(qx::Val(b.TransferCode));
    const std::string text3 = b.TransferText3;
    g.patient = pt::PatientRecord::FromText(qx::Left(text3, pt::PatientRecord::kLength));
    g.fee = text3.size() > static_cast<std::size_t>(pt::PatientRecord::kLength)
                ? text3[pt::PatientRecord::kLength]
                : ' ';
    g.insurance = b.TransferText1;
    g.patientDoctor = b.TransferInt4;
    g.currentDoctor = b.TransferInt4;
    g.laboratory = b.TransferInt2;
    g.facility = b.ErrorLine;
    g.diagnoses = b.TransferInt3;
    b.TransferCode.clear();
    b.TransferText1.clear();
    b.TransferText3.clear();
    b.TransferInt2 = b.TransferInt3 = b.TransferInt4 = 0;
    b.ErrorLine = 0;

    const std::optional<ch::ChargeWork> w = ch::ReadChargeWork(b.TerminalNumber);
    if (!w || g.record < 2) {
        qx::ClearScreen();
        Message("The claim of the first stage was not found: please enter it again.", 4);
        qx::Chain(b.ProgramDrive + ":QXAC");
    }
    g.work = *w;
    g.diagnoses = static_cast<int>(g.work.diagnoses.size());
    int doctors = 0;
    if (qx::TrapAny([&] { doctors = qx::notes::ReadDoctorCount(); }) || doctors < 1) doctors = b.DoctorCount;
    g.doctorCount = std::max(doctors, 1);
    qx::notes::FourStrings params;
    if (!qx::TrapAny([&] { params = qx::notes::ReadClaimFormParameters(); })) {
        const int place = qx::ValInt(Trim(params[1]));
        if (place >= 1 && place <= 15) g.defaultPlace = place;
    }
    qx::TrapAny([&] { g.placeNames = qx::notes::ReadClaimForms(1); });
}

void ShowHeading()
{
    qx::ClearScreen();
    PrintAt(0, 26, "A d d i n g   C h a r g e s");
    PrintAt(1, 0, "");
    qx::PrintStored(Trim(g.patient.name));
    std::int64_t balance = 0;
    qx::TrapAny([&] { balance = pt::ReadBalance(pt::PatientOfRecord(g.record)); });
    PrintAt(11, 41, "CURRENT BALANCE:  " + Dollars(balance));
    PrintAt(12, 41, std::string("FEE SCHEDULE: ") + g.fee);
}

void Run()
{
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler([] { return static_cast<double>(g.record); });
    Start();
    ShowHeading();
    EnterLines();
    Review();
    Record(AskPermanent());
    AfterRecording();
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXAC2", [] { Run(); }); }
