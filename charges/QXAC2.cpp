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
#include "charges/codedialogue.h"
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

// Caps the claim's lines: EnterLines stops at 25, Review refuses to add beyond it, and the
// difference to the current size is the `room` given to EnterGroup.
constexpr int kMostLines = 25;
// The codes of one group are asked about once, so this bounds how many lines share one set of
// answers.
constexpr int kMostInGroup = 5;
using ch::Ask;
using ch::AskText;
using ch::ClearWork;
using ch::Dollars;
using ch::Fit;
using ch::IsDigits;
using ch::kMessageRow;
using ch::kPromptRow;
using ch::kWorkRow;
using ch::Message;
using ch::Right;
using ch::ShownDates;
using ch::SplitCodes;

// The state of the whole stage. Start fills it, EnterLines and Review change `lines`, and Record
// turns the result into batch records.
struct Claim {
    long record = 0;  // ":PMAS" record
    pt::PatientRecord patient;
    // A blank means no schedule letter was handed over; the pick list is then opened without one.
    char fee = ' ';
    std::string insurance;
    int patientDoctor = 1;
    int laboratory = 0, facility = 0;
    int diagnoses = 0;
    ch::ChargeWork work;
    int doctorCount = 1;
    // Starts as the patient's own doctor. A group's lines take the value it holds after the doctor
    // question, and special lines fall back on it when no earlier line exists.
    int currentDoctor = 1;
    // Stays 3 unless Start reads a stored place from 1 to 15. Entries whose date answer sets `yb`
    // use it without a question.
    int defaultPlace = 3;
    qx::notes::FourStrings placeNames;
    std::vector<ch::ChargeLine> lines;
    bool firstEntry = true;
};
Claim g_claim;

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
        // The master object lives only inside this block, so it is gone before any batch record is
        // built or written.
        pt::PatientMaster m;
        disk = m.ReadHeader().diskNo;
    }
    const ch::ClaimToRecord c{.patient = g_claim.record, .disk = disk, .patientDoctor = g_claim.patientDoctor,
                              .currentDoctor = g_claim.currentDoctor, .doctorCount = g_claim.doctorCount,
                              .partialStatements = g_claim.patient.printStatements == "P", .work = &g_claim.work,
                              .laboratory = g_claim.laboratory, .facility = g_claim.facility, .answer = answer,
                              .lines = g_claim.lines};
    const ch::BatchAppend records = ch::BuildClaimRecords(c);
    // Station "1" gets no progress messages here, and the same flag is passed on to AppendToBatch.
    const bool one = b.TerminalNumber == "1";
    if (!one) {
        qx::PositionCursorAtAndClearLine(kMessageRow, 0);
        if (g_claim.work.changed) Print("R e c o r d i n g   D a t e s   - -  ");
        if (g_claim.work.permanent) Print("R e c o r d i n g   D i a g n o s e s   - -  ");
        // The messages can follow one another on the same row; the one for charges is left out
        // when the answer was "N" or no line was entered.
        if (answer != "N" && !g_claim.lines.empty()) Print("R e c o r d i n g   C h a r g e s   - -  ");
        qx::Flush();
    }
    // With no records the append is skipped, but the work file is still deleted, because the claim
    // is finished either way.
    if (!records.empty()) ch::AppendToBatch(b.TerminalNumber, records, one);
    ch::DeleteChargeWork(b.TerminalNumber);
}

// Every path ends in a Chain. Station "1" leaves at once without follow-up questions; elsewhere
// the recall is offered first, and accepting it means the drug treatment question is not reached.
[[noreturn]] void AfterRecording()
{
    qx::ChainCommon& b = Block();
    const std::string rec = std::to_string(g_claim.record);
    if (b.TerminalNumber == "1") {
        b.TransferCode = "AC";
        qx::Chain(b.ProgramDrive + ":QXAF");
    }
    const std::string& follow = b.FollowUpPrompts;
    // The first character of FollowUpPrompts governs the recall and the second the drug
    // treatments. Only "0" switches a question off and a missing character leaves it on: "01"
    // skips the recall, "1" permits both. The user's authorization code is needed as well.
    if ((follow.empty() || follow[0] != '0') && qx::HasAuthorizedCode(b.AuthorizedCodes, "RN")) {
        qx::PositionCursorAtAndClearLine(kPromptRow, 0);
        if (qx::Confirm("  Would you like to set a recall? ", 3)) {
            qx::PositionCursorAtAndClearLine(kMessageRow, 0);
            Print("P r e p a r i n g   t o   s e t   R e c a l l   ");
            // The recall program is given the record number in TransferCode, while the drug
            // treatment program below gets it in TransferText1; the two must not be swapped.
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
    g_claim.lines.clear();
    Record("N");
    qx::ChainCommon& b = Block();
    b.TransferCode = "C" + std::to_string(g_claim.record);
    qx::Chain(b.ProgramDrive + ":QXCR");
}

// ---------------------------------------------------------------------------
// Codes.
// ---------------------------------------------------------------------------

void FacilityWarning(int place)
{
    const std::string& state = g_claim.patient.policyCount;
    if (state == "0" || (state == "1" && g_claim.insurance == "RP") || place == 3 || place == 4 || place == 9) return;
    if ((place != 11 && g_claim.facility != 0) || (place == 11 && g_claim.laboratory != 0)) return;
    ClearWork();
    PrintAt(kWorkRow + 1, 30, "----   WARNING   ----");
    PrintAt(kWorkRow + 3, 0, "You have designated a facility which has not been recorded for this pa");
    PrintAt(kWorkRow + 4, 0, "       Please make sure you enter this facility after adding charges.");
    PrintAt(kWorkRow + 5, 0, "          Failure to do so will print an incorrect insurance form.");
    qx::Flush();
    qx::Pause(9);
    ClearWork();
}

// Returns exactly three digits, the diagnosis numbers in the order typed and padded with zeros:
// "2,1" becomes "210". A blank or faulty answer repeats the question.
std::string AskPointers()
{
    // With at most one diagnosis, or no policy, there is nothing to choose, so the first pointer
    // is fixed at 1.
    if (g_claim.patient.policyCount == "0" || g_claim.diagnoses <= 1) return "100";
    for (;;) {
        const std::string t = AskText("Enter diagnosis number(s): ", 5);
        std::string p;
        bool ok = !t.empty();
        std::size_t at = 0;
        // The test is <= so that an empty piece after a trailing comma is examined too: "1,"
        // leaves `at` equal to the size, the piece is empty and the answer is refused.
        while (ok && at <= t.size()) {
            const std::size_t comma = t.find(',', at);
            const std::string n = Trim(t.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            // The size of `p` is tested before the digit is added, so three numbers pass and a
            // fourth fails. Being one digit each, the numbers run from 1 to the count of
            // diagnoses.
            ok = n.size() == 1 && IsDigits(n) && n[0] - '0' >= 1 && n[0] - '0' <= g_claim.diagnoses && p.size() < 3;
            p += n;
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        if (!ok) continue;
        p.resize(3, '0');
        return p;
    }
}

// The questions of a group; false when the user discards it.
bool GroupQuestions(std::vector<ch::ChargeLine>& group)
{
    ch::ServiceDates d;
    for (;;) {
        ClearWork();
        const FieldAnswer a = Ask(kPromptRow, "Enter date: ", 15);
        if (auto parsed = ch::ParseServiceDates(UCase(Trim(a.text)))) {
            d = *parsed;
            break;
        }
    }
    g_claim.firstEntry = false;
    // The starting value for units is the day count of the date answer; a blank at the units
    // question keeps it.
    int units = d.days;
    int place = g_claim.defaultPlace;
    // A date answer with `yb` set skips the units and place questions, leaving the day count and
    // the default place.
    if (!d.yb) {
        for (;;) {
            const std::string t = AskText("Enter TOTAL number of units: ", 3);
            if (t.empty()) break;
            // Anything but digits becomes 0, which fails the range test and brings the question
            // back.
            const int n = IsDigits(t) ? qx::ValInt(t) : 0;
            if (n >= 1 && n <= 999) {
                units = n;
                break;
            }
        }
        place = ch::AskPlaceOfService(false);
    }
    // Has to come before the next questions, since the warning clears the work area when it is
    // done.
    FacilityWarning(place);
    ClearWork();
    const std::string pointers = AskPointers();
    ch::AskDoctorNumber("Enter DOCTOR NUMBER: ", g_claim.currentDoctor, g_claim.doctorCount);
    std::int64_t total = 0;
    for (ch::ChargeLine& l : group) {
        l.date = d.first;
        l.endDate = d.last;
        // For a single date `last` is empty and days is stored as 0, although the units may still
        // have come from d.days.
        l.days = d.last.empty() ? 0 : d.days;
        l.units = units;
        l.place = place;
        l.pointers = pointers;
        l.doctor = g_claim.currentDoctor;
        total += l.Charge();
    }
    for (;;) {
        ClearWork();
        std::string codes;
        for (const ch::ChargeLine& l : group) codes += (codes.empty() ? "" : ",") + Trim(l.code);
        PrintAt(kWorkRow + 6, 0, "");
        qx::PrintStored(ShownDates(group.front()) + "  " + Fit(codes, 20) + " " + Fit(group.front().description, 20) +
                        " " + Dollars(total));
        // The first letter decides: N discards, Y accepts, and anything else shows the group
        // again. An O anywhere in an accepted answer, as in "YO", opens the override of code and
        // fee.
        const std::string t = UCase(AskText("Is this correct? (Y/N/YB/YO) ", 3));
        if (t.starts_with("N")) return false;
        if (!t.starts_with("Y")) continue;
        if (t.find('O') != std::string::npos) {
            // The override applies to lines taken from the fee list. The first five characters of
            // the code stay and up to three typed ones follow them; Esc leaves that line as it
            // was.
            for (ch::ChargeLine& l : group) {
                if (!l.listed) continue;
                const std::string head = qx::Left(l.code, 5);
                const FieldAnswer e = Ask(kPromptRow - 1, "--> " + head, 3);
                if (e.esc) continue;
                const std::int64_t fee = pc::EnterCharge(l.fee, kPromptRow, 0);
                l.code = head + UCase(Trim(e.text));
                l.fee = fee;
                // After a typed fee the line no longer stands for a list entry, so both the mark
                // and the index are reset.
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

// One group from one entry (its codes beyond a group, or beyond the claim's
// room, are left in `pending`); false when entry ends.
bool EnterGroup(std::string& pending, std::size_t room, std::vector<ch::ChargeLine>& added)
{
    // Waiting codes are used before the user is asked for more. They are taken out first and only
    // the remainder is put back, so the list shrinks with each round.
    std::string entry = pending;
    pending.clear();
    if (entry.empty()) {
        ClearWork();
        const FieldAnswer a = Ask(kWorkRow, "Enter Procedure Code: ", 44);
        if (a.esc) return false;
        entry = UCase(Trim(a.text));
        if (entry.empty() || a.PickList() || entry == "LIST") {
            // The schedule letter goes to the pick list behind a plus sign, for instance "+B"; a
            // blank schedule sends an empty argument.
            const std::string arg = g_claim.fee == ' ' ? std::string() : std::string("+") + g_claim.fee;
            const int k = qx::RunPickList("PC", arg);
            // Nothing picked: a blank answer ends entry, whereas "LIST" or other typed text
            // returns true so that the code is asked for again.
            if (k == 0) return !entry.empty();
            // A picked entry becomes a code of its own form, such as "I12" for number 12, and then
            // takes the same path as typed codes.
            entry = "I" + std::to_string(k);
        }
    }
    std::vector<std::string> codes = SplitCodes(entry);
    // Seven codes with room for 20 give five now and two pending. With room for 3, `take` equals
    // the room, so three are used and the others are not carried over.
    const std::size_t take = std::min({codes.size(), static_cast<std::size_t>(kMostInGroup), room});
    for (std::size_t i = take; i < codes.size() && take < room; ++i) pending += (pending.empty() ? "" : ",") + codes[i];
    codes.resize(take);
    std::vector<ch::ChargeLine> group, specials;
    for (const std::string& code : codes) {
        // Accepted only as the first code of a claim without lines; anywhere else the word goes to
        // ResolveCode like any other code.
        if (code == "REVERSE" && g_claim.lines.empty() && group.empty()) Reverse();
        ch::ChargeLine l;
        if (ch::ResolveCode(code, l, specials) == ch::CodeEntry::kLine) group.push_back(l);
    }
    if (!group.empty() && !GroupQuestions(group)) group.clear();
    // Special lines are asked no questions. They borrow date and doctor from the last line of this
    // group, else from the claim's last line, else from the work date and current doctor. The
    // pointer stays valid because neither vector changes while it is in use.
    const ch::ChargeLine* prev = !group.empty() ? &group.back() : !g_claim.lines.empty() ? &g_claim.lines.back() : nullptr;
    for (ch::ChargeLine& s : specials) {
        s.date = prev ? prev->date : Block().WorkDate;
        s.doctor = prev ? prev->doctor : g_claim.currentDoctor;
    }
    added = group;
    added.insert(added.end(), specials.begin(), specials.end());
    // Specials stand behind the group's lines, so they are the first to be cut: five lines and one
    // special with room for five lose the special.
    if (added.size() > room) added.resize(room);
    return true;
}

// `pending` lives here so that leftover codes reach the next round. The loop condition also keeps
// the unsigned subtraction from wrapping, as at least one place is free when EnterGroup is called.
void EnterLines()
{
    std::string pending;
    while (static_cast<int>(g_claim.lines.size()) < kMostLines) {
        std::vector<ch::ChargeLine> added;
        if (!EnterGroup(pending, kMostLines - g_claim.lines.size(), added)) break;
        g_claim.lines.insert(g_claim.lines.end(), added.begin(), added.end());
    }
}

// Passed to AskLineToChange to draw a page of five lines, two rows apart from row 4; index 7 on
// the page starting at 5 lands on row 8.
void ShowPage(std::size_t first)
{
    ClearWork();
    qx::PositionCursorAt(3, 0);
    qx::ClearToEndOfScreen();
    PrintAt(3, 0, "    DATE      CODE      DESCRIPTION");
    PrintAt(3, 55, "CHARGE   U  L  D ");
    std::int64_t total = 0;
    // The total runs over the whole claim and not just the visible page, so it is the same on
    // every page.
    for (const ch::ChargeLine& l : g_claim.lines) total += l.Charge();
    for (std::size_t i = first; i < g_claim.lines.size() && i < first + 5; ++i) {
        const ch::ChargeLine& l = g_claim.lines[i];
        const int row = 4 + static_cast<int>(2 * (i - first));
        PrintAt(row, 0, Right(std::to_string(i + 1), 2) + ") ");
        // Columns under the headings; a date range is longer and pushes the
        // code and description right, the description giving way before CHARGE.
        const std::string dates = ShownDates(l);
        const std::size_t dateWidth = std::max<std::size_t>(9, dates.size());
        // The widths and the two blanks add up to 40 whatever the date: 9+1+9+1+20, or
        // 17+1+9+1+12. Starting after the line number, the text ends before the charge at column
        // 52.
        qx::PrintStored(Fit(dates, dateWidth) + " " + Fit(l.code, 9) + " " + Fit(l.description, 29 - dateWidth));
        PrintAt(row, 52, Dollars(l.Charge()) + Right(std::to_string(l.units), 4) + Right(std::to_string(l.place), 3) +
                             Right(std::to_string(l.doctor), 3));
    }
    PrintAt(15, 52, "------------");
    PrintAt(16, 52, Dollars(total));
}

// Works directly on g_claim.lines until no line is chosen. An index equal to the size means a new
// line is wanted; a smaller one names the line to replace or delete.
void Review()
{
    std::size_t page = 0;
    for (;;) {
        const std::optional<std::size_t> chosen = ch::AskLineToChange(page, g_claim.lines.size(), ShowPage);
        if (!chosen) return;
        const std::size_t i = *chosen;
        if (i == g_claim.lines.size()) {
            if (g_claim.lines.size() >= kMostLines) continue;
            // Local to this one addition, so codes beyond the first group are not continued here
            // as they are in EnterLines.
            std::string pending;
            std::vector<ch::ChargeLine> added;
            if (EnterGroup(pending, kMostLines - g_claim.lines.size(), added))
                g_claim.lines.insert(g_claim.lines.end(), added.begin(), added.end());
            continue;
        }
        ClearWork();
        const FieldAnswer c = Ask(kWorkRow, "Enter Procedure Code: ", 8);
        const std::string code = UCase(Trim(c.text));
        if (c.esc || code.empty()) continue;
        if (code == "DEL") {
            // The lines behind move up one, so numbers seen on an earlier page no longer hold; the
            // list is offered again at once.
            g_claim.lines.erase(g_claim.lines.begin() + static_cast<long>(i));
            continue;
        }
        // Handing the code over as pending makes EnterGroup skip its own prompt, and a room of 1
        // limits the result to one line. If the group is discarded, `added` stays empty and the
        // old line remains.
        std::string pending = code;
        std::vector<ch::ChargeLine> added;
        if (EnterGroup(pending, 1, added) && !added.empty()) g_claim.lines[i] = added.front();
    }
}

std::string AskPermanent()
{
    for (;;) {
        const std::string t = UCase(AskText("Should a permanent record be made? (Y,N,YBL,YNIF) ", 4));
        if (ch::IsPermanentAnswer(t)) return t;
    }
}

// Takes over the hand-over fields, empties them, and then loads the work file and the settings for
// resolving codes. ShowHeading and EnterLines rely on all of it.
void Start()
{
    qx::ChainCommon& b = Block();
    g_claim.record = static_cast<long>(qx::Val(b.TransferCode));
    const std::string text3 = b.TransferText3;
    g_claim.patient = pt::PatientRecord::FromText(qx::Left(text3, pt::PatientRecord::kLength));
    // The schedule letter is the single character directly behind the patient record's fixed
    // length; a text without it gives a blank.
    g_claim.fee = text3.size() > static_cast<std::size_t>(pt::PatientRecord::kLength)
                ? text3[pt::PatientRecord::kLength]
                : ' ';
    g_claim.insurance = b.TransferText1;
    g_claim.patientDoctor = b.TransferInt4;
    g_claim.currentDoctor = b.TransferInt4;
    g_claim.laboratory = b.TransferInt2;
    // This field carries the facility number between the two programs, which is why it is reset
    // below together with the transfer fields.
    g_claim.facility = b.ErrorLine;
    g_claim.diagnoses = b.TransferInt3;
    // Emptied only after the values are copied, so that a program chained to later does not take
    // them for its own input.
    b.TransferCode.clear();
    b.TransferText1.clear();
    b.TransferText3.clear();
    b.TransferInt2 = b.TransferInt3 = b.TransferInt4 = 0;
    b.ErrorLine = 0;

    const std::optional<ch::ChargeWork> w = ch::ReadChargeWork(b.TerminalNumber);
    // Without the work file, or with a record number below 2, control goes back to the first
    // stage. The Chain must leave the program, since `w` is dereferenced right after.
    if (!w || g_claim.record < 2) {
        qx::ClearScreen();
        Message("The claim of the first stage was not found: please enter it again.", 4);
        qx::Chain(b.ProgramDrive + ":QXAC");
    }
    g_claim.work = *w;
    // The count handed over is replaced by the size of the list actually read, so the range
    // AskPointers permits matches the diagnoses on file.
    g_claim.diagnoses = static_cast<int>(g_claim.work.diagnoses.size());
    int doctors = 0;
    // If the stored count cannot be read or is below 1, the common block's count serves, and the
    // next line raises the result to at least 1.
    if (qx::TrapAny([&] { doctors = qx::notes::ReadDoctorCount(); }) || doctors < 1) doctors = b.DoctorCount;
    g_claim.doctorCount = std::max(doctors, 1);
    qx::notes::FourStrings params;
    if (!qx::TrapAny([&] { params = qx::notes::ReadClaimFormParameters(); })) {
        const int place = qx::ValInt(Trim(params[1]));
        if (place >= 1 && place <= 15) g_claim.defaultPlace = place;
    }
    qx::TrapAny([&] { g_claim.placeNames = qx::notes::ReadClaimForms(1); });
    // ResolveCode is not given these values by its callers, so they have to be in place before the
    // first code is entered.
    ch::Codes() = {.fee = g_claim.fee, .defaultPlace = g_claim.defaultPlace, .placeNames = g_claim.placeNames};
}

void ShowHeading()
{
    qx::ClearScreen();
    PrintAt(0, 26, "A d d i n g   C h a r g e s");
    PrintAt(1, 0, "");
    qx::PrintStored(Trim(g_claim.patient.name));
    std::int64_t balance = 0;
    // A failed read is trapped and leaves the balance at zero, so it does not keep the user from
    // entering charges.
    qx::TrapAny([&] { balance = pt::ReadBalance(pt::PatientOfRecord(g_claim.record)); });
    PrintAt(11, 41, "CURRENT BALANCE:  " + Dollars(balance));
    PrintAt(12, 41, std::string("FEE SCHEDULE: ") + g_claim.fee);
}

// The common block is required first because every later step reads it. The error handler looks up
// the record number when it is called, so it reports 0 until Start has set it.
void Run()
{
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler([] { return static_cast<double>(g_claim.record); });
    Start();
    ShowHeading();
    EnterLines();
    Review();
    Record(AskPermanent());
    AfterRecording();
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXAC2", [] { Run(); }); }
