// Batch charges, second stage: one set of charge lines for the patients the
// first stage chose, a check list on the printer, then every patient's
// lines priced by his own fee schedule and appended to the station's daily
// batch. Every patient is priced (and any question about a fee schedule
// answered) before the first write; all records go in one append, so the
// batch takes the whole run or nothing of it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charges/batch.h"
#include "charges/chargeentry.h"
#include "charges/codedialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/picklist.h"
#include "common/printing.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "reflists/notes.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;
using ch::Ask;
using ch::AskText;
using ch::ClearWork;
using ch::Dollars;
using ch::Fit;
using ch::IsDigits;
using ch::kMessageRow;
using ch::kPromptRow;
using ch::kWorkRow;
using ch::Right;
using qx::Block;
using qx::Print;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

// Bounds the common set of lines. EnterLines also checks it for every line it adds, because one
// code can bring several.
constexpr std::size_t kMostLines = 25;

// One chosen patient. The schedule letter is read from the patient's dates in Start, and `lines`
// stays empty until PricePatients fills it.
struct Patient {
    long record = 0;
    pt::PatientRecord r;
    char fee = ' ';
    std::vector<ch::ChargeLine> lines;  // priced for this patient
};

// Holds the common lines apart from the patients' own priced copies, so pricing one patient cannot
// change what the next one starts from.
struct Run {
    std::vector<Patient> patients;
    std::vector<ch::ChargeLine> lines;
    int disk = 1;
    int doctorCount = 1;
    int currentDoctor = 1;
};
Run g_run;

// Used on the screen and on the printed list. It needs g_run.disk, which Start sets before any
// patient is shown.
std::string PatientLine(const Patient& p)
{
    return Trim(p.r.name) + "  " +
           pt::PatientDisplayNumber(static_cast<int>(p.r.Number(&pt::PatientRecord::doctor)), g_run.disk,
                                    pt::PatientOfRecord(p.record));
}

// Clears the whole screen, so Body calls it again before each review and before recording, after
// other screens have been in use.
void Heading()
{
    qx::ClearScreen();
    PrintAt(0, 26, "A d d i n g   C h a r g e s");
    PrintAt(1, 26, "  B A T C H   M E T H O D  ");
    PrintAt(2, 0, std::to_string(g_run.patients.size()) + " patient(s)");
}

// The questions of one line; false when it is dropped.
bool LineQuestions(ch::ChargeLine& l)
{
    ClearWork();
    PrintAt(kWorkRow, 0, "");
    qx::PrintStored(ch::LineText(l));
    qx::PositionCursorAtAndClearLine(kPromptRow, 0);
    if (!qx::AskYesOrNoField("Is this correct? ", 3)) return false;
    ch::ServiceDates d;
    for (;;) {
        if (auto parsed = ch::ParseServiceDates(UCase(AskText("Enter Date of Charge: ", 15)))) {
            d = *parsed;
            break;
        }
    }
    // A blank answer to the units question keeps the day count of the date; 0 or text that is not
    // a number asks again.
    int units = d.days;
    for (;;) {
        const std::string t = AskText("Enter TOTAL number of units: ", 3);
        if (t.empty()) break;
        const int n = IsDigits(t) ? qx::ValInt(t) : 0;
        if (n >= 1 && n <= 999) {
            units = n;
            break;
        }
    }
    const int place = ch::AskPlaceOfService(true);
    ClearWork();
    ch::AskDoctorNumber("Enter DOCTOR NUMBER for this charge: ", g_run.currentDoctor, g_run.doctorCount);
    l.date = d.first;
    l.endDate = d.last;
    l.days = d.last.empty() ? 0 : d.days;
    l.units = units;
    l.place = place;
    // No diagnosis question is asked, as the same line goes to many patients; the pointer is fixed
    // at the first diagnosis.
    l.pointers = "100";
    l.doctor = g_run.currentDoctor;
    return true;
}

// One line entered; false when entry ends.
bool EnterLine(std::vector<ch::ChargeLine>& added)
{
    ClearWork();
    const qx::FieldAnswer a = Ask(kWorkRow, "Enter Procedure Code: ", 8);
    if (a.esc) return false;
    std::string code = UCase(Trim(a.text));
    if (code.empty() || a.PickList() || code == "LIST") {
        // No schedule is passed to the pick list here, since the patients of one run may have
        // different ones.
        const int k = qx::RunPickList("PC");
        // Leaving the list without a choice ends entry after a blank answer, but asks again after
        // "LIST".
        if (k == 0) return !code.empty();
        code = "I" + std::to_string(k);
    }
    ch::ChargeLine l;
    std::vector<ch::ChargeLine> specials;
    if (ch::ResolveCode(code, l, specials) == ch::CodeEntry::kLine && LineQuestions(l)) added.push_back(l);
    for (ch::ChargeLine& s : specials) {
        // Looked up afresh for each special, because push_back may move the vector's contents and
        // leave an older pointer dangling. The second special thus follows the first one's date
        // and doctor.
        const ch::ChargeLine* prev = !added.empty() ? &added.back() : !g_run.lines.empty() ? &g_run.lines.back() : nullptr;
        s.date = prev ? prev->date : Block().WorkDate;
        s.doctor = prev ? prev->doctor : g_run.currentDoctor;
        s.pointers = "100";
        added.push_back(s);
    }
    return true;
}

void EnterLines()
{
    while (g_run.lines.size() < kMostLines) {
        std::vector<ch::ChargeLine> added;
        if (!EnterLine(added)) break;
        // A code may bring special lines with it, so the limit is tested per line: at 24 lines,
        // two new ones leave room for just the first.
        for (const ch::ChargeLine& l : added)
            if (g_run.lines.size() < kMostLines) g_run.lines.push_back(l);
    }
}

// Draws up to five lines for AskLineToChange. The charges are those of the common set and may
// differ from a patient's own, which the note at the bottom says; no total is shown.
void ShowPage(std::size_t first)
{
    qx::PositionCursorAt(3, 0);
    qx::ClearToEndOfScreen();
    PrintAt(3, 0, "    DATE      CODE      DESCRIPTION");
    PrintAt(3, 55, "CHARGE   U  L  D ");
    for (std::size_t i = first; i < g_run.lines.size() && i < first + 5; ++i) {
        const ch::ChargeLine& l = g_run.lines[i];
        const int row = 4 + static_cast<int>(2 * (i - first));
        PrintAt(row, 0, Right(std::to_string(i + 1), 2) + ") ");
        qx::PrintStored(Fit(ch::ShownDates(l), 19) + " " + Fit(l.code, 8) + " " + Fit(l.description, 20));
        PrintAt(row, 52, Dollars(l.Charge()) + Right(std::to_string(l.units), 4) + Right(std::to_string(l.place), 3) +
                             Right(std::to_string(l.doctor), 3));
    }
    PrintAt(15, 30, "NOTE: Alternate Fees used");
    PrintAt(16, 30, "      when applicable.");
}

// Changes the common lines until no line is chosen. An index equal to the size asks for a new
// line.
void Review()
{
    std::size_t page = 0;
    for (;;) {
        const std::optional<std::size_t> chosen = ch::AskLineToChange(page, g_run.lines.size(), ShowPage);
        if (!chosen) return;
        const std::size_t i = *chosen;
        std::vector<ch::ChargeLine> added;
        if (i == g_run.lines.size()) {
            // The limit is tested first, so a full list asks no questions. Of what one entry
            // brings, the first line is kept.
            if (g_run.lines.size() < kMostLines && EnterLine(added) && !added.empty()) g_run.lines.push_back(added.front());
            continue;
        }
        ClearWork();
        const qx::FieldAnswer c = Ask(kWorkRow, "Enter Procedure Code: ", 8);
        const std::string code = UCase(Trim(c.text));
        if (c.esc || code.empty()) continue;
        if (code == "DEL") {
            g_run.lines.erase(g_run.lines.begin() + static_cast<long>(i));
            continue;
        }
        ch::ChargeLine l;
        std::vector<ch::ChargeLine> specials;
        // The old line is replaced only if the code gives a line and its questions are completed;
        // otherwise it stays as it was.
        if (ch::ResolveCode(code, l, specials) == ch::CodeEntry::kLine && LineQuestions(l)) g_run.lines[i] = l;
    }
}

// Repeats until the answer is accepted. Body treats "N" as giving up the run; other answers travel
// through Record into every patient's claim.
std::string AskPermanent()
{
    for (;;) {
        const std::string t = UCase(AskText("Should a permanent record be made? (Y,N,YBL,YNIF) ", 4));
        if (ch::IsPermanentAnswer(t)) return t;
    }
}

// The check list on the printer; false when the user skipped it.
bool PrintCheckList()
{
    qx::ClearScreen();
    PrintAt(9, 19, "P l a c e   p a p e r   i n   p r i n t e r .");
    PrintAt(11, 26, "T u r n   p r i n t e r   o n .");
    qx::PositionCursorAt(13, 12);
    const std::string t = UCase(Trim(qx::EnterField("P r e s s   R E T U R N   w h e n   r e a d y   (N to Skip):  ", 1).text));
    if (t == "N") return false;
    qx::PrinterOn();
    qx::PrintLine("Batch Posting of Patients: " + ch::SlashedDate(Block().WorkDate));
    qx::PrintLine();
    for (std::size_t i = 0; i < g_run.patients.size(); ++i)
        qx::PrintLine(Right(std::to_string(i + 1), 2) + ")  " + qx::ShownText(PatientLine(g_run.patients[i])));
    qx::PrintLine();
    qx::PrintLine("P R O C E D U R E S");
    qx::PrintLine("    DATE       CODE      DESCRIPTION                     CHARGE   U  L");
    for (const ch::ChargeLine& l : g_run.lines)
        qx::PrintLine(Fit(ch::ShownDates(l), 19) + " " + Fit(l.code, 8) + " " + qx::ShownText(Fit(l.description, 27)) +
                      " " + Dollars(l.Charge()) + Right(std::to_string(l.units), 4) + Right(std::to_string(l.place), 3));
    // No form feed is sent here. The page stays in the printer until Record ejects it, which is
    // why the result is passed on as `printed`.
    qx::PrinterOff();
    return true;
}

// Each patient's lines by his fee schedule; a question about a schedule is
// asked under the patient's line.
void PricePatients()
{
    for (Patient& p : g_run.patients) {
        ClearWork();
        PrintAt(kWorkRow - 1, 0, "             Processing Patient: ");
        qx::PrintStored(PatientLine(p));
        // Starting empty keeps the result from doubling if the patients are priced again.
        p.lines.clear();
        for (const ch::ChargeLine& base : g_run.lines) {
            ch::ChargeLine l = base;
            if (base.listed) {
                // Three outcomes: an entry under the patient's schedule is used directly, a
                // standard entry alone is offered to the user, and with neither the common line
                // stands.
                const ch::Pricing price = ch::PriceCode(base.code, p.fee);
                std::optional<ch::ChargeLine> priced;
                if (price.match) {
                    priced = ch::ListedLine(price.match->code, price.match->index);
                } else if (price.standard) {
                    priced = ch::OfferStandard(*price.standard, price.key, p.fee);
                } else {
                    priced = base;
                }
                // Without a line the charge is left out for this patient alone; the others still
                // get theirs.
                if (!priced) continue;
                const ch::ChargeLine asked = base;
                // The priced line replaces the whole copy, so the answers of LineQuestions have to
                // be put back one by one. A field added to those questions must be copied here
                // too.
                l = *priced;
                l.date = asked.date;
                l.endDate = asked.endDate;
                l.days = asked.days;
                l.units = asked.units;
                l.place = asked.place;
                l.pointers = asked.pointers;
                l.doctor = asked.doctor;
            }
            p.lines.push_back(l);
        }
    }
}

// Prices the patients, builds each one's claim records and gathers them for one append. The
// questions PricePatients may ask therefore come before the recording message.
void Record(const std::string& answer, bool printed)
{
    qx::ChainCommon& b = Block();
    PricePatients();
    ClearWork();
    PrintAt(kWorkRow, 0, "R e c o r d i n g   C h a r g e s   - -  ");
    qx::Flush();
    ch::BatchAppend all;
    for (const Patient& p : g_run.patients) {
        // No first-stage work is given here, unlike in single entry, because a batch run has none;
        // the claim consists of the patient's priced lines.
        const ch::ClaimToRecord c{.patient = p.record, .disk = g_run.disk,
                                  .patientDoctor = static_cast<int>(p.r.Number(&pt::PatientRecord::doctor)),
                                  .currentDoctor = g_run.currentDoctor, .doctorCount = g_run.doctorCount,
                                  .partialStatements = p.r.printStatements == "P", .answer = answer, .lines = p.lines};
        const ch::BatchAppend records = ch::BuildClaimRecords(c);
        // The texts are added in the order of the patients, so one patient's records stay
        // together.
        for (const std::string& t : records.Texts()) all.AddText(t);
    }
    if (!all.empty()) ch::AppendToBatch(b.TerminalNumber, all, b.TerminalNumber == "1");
    // Ejects the page left by PrintCheckList; without a printed list the printer is not touched.
    if (printed) {
        qx::PrinterOn();
        Print(qx::FormFeed());
        qx::PrinterOff();
    }
}

void Start()
{
    qx::ChainCommon& b = Block();
    const std::string records = b.TransferText1;
    b.TransferText1.clear();
    pt::PatientMaster m;
    const pt::PmasHeader h = m.ReadHeader();
    g_run.disk = h.diskNo;
    std::size_t at = 0;
    // The <= lets an empty text pass once: its item is no number, no patient is added and the
    // check below returns to the first stage.
    while (at <= records.size()) {
        const std::size_t comma = records.find(',', at);
        const std::string item = Trim(records.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        const long rec = IsDigits(item) ? static_cast<long>(qx::Val(item)) : 0;
        // The records are checked again here, and one that is below 2 or no longer a live patient
        // is left out without a message.
        if (rec >= 2 && pt::IsLivePatient(m, h, rec)) {
            Patient p;
            p.record = rec;
            p.r = m.Read(rec).record;
            const std::string claim = pt::ReadDates(pt::PatientOfRecord(rec)).claim;
            // The schedule letter is the last character of the fixed-length claim text; a shorter
            // text gives a blank.
            p.fee = claim.size() >= ch::kClaimLength ? claim[ch::kClaimLength - 1] : ' ';
            g_run.patients.push_back(p);
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Has to leave the program when nobody is left, because the first patient is read below for
    // the starting doctor.
    if (g_run.patients.empty()) qx::Chain(b.ProgramDrive + ":QXBA");
    int doctors = 0;
    if (qx::TrapAny([&] { doctors = qx::notes::ReadDoctorCount(); }) || doctors < 1) doctors = b.DoctorCount;
    g_run.doctorCount = std::max(doctors, 1);
    // The first patient's doctor is the starting value for the whole run; the doctor question on
    // each line can change it.
    g_run.currentDoctor = static_cast<int>(g_run.patients.front().r.Number(&pt::PatientRecord::doctor));
    // The schedule is not set in this context, since pricing passes each patient's own letter to
    // PriceCode later.
    ch::CodeContext ctx;
    qx::notes::FourStrings params;
    if (!qx::TrapAny([&] { params = qx::notes::ReadClaimFormParameters(); })) {
        const int place = qx::ValInt(Trim(params[1]));
        if (place >= 1 && place <= 15) ctx.defaultPlace = place;
    }
    qx::TrapAny([&] { ctx.placeNames = qx::notes::ReadClaimForms(1); });
    ch::Codes() = ctx;
}

// Entry happens once; review, the permanent answer, the list and the final question repeat until
// the user agrees or gives up.
void Body()
{
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler();
    Start();
    qx::ChainCommon& b = Block();
    Heading();
    EnterLines();
    for (;;) {
        Heading();
        Review();
        const std::string answer = AskPermanent();
        // Gives up the run before anything is written; the lines entered so far are lost.
        if (answer == "N") qx::Chain(b.ProgramDrive + ":QXBA");
        const bool printed = PrintCheckList();
        qx::ClearScreen();
        PrintAt(10, 8, "Please Check the Printed List VERY CAREFULLY before proceeding.");
        std::string t;
        do {
            qx::PositionCursorAtAndClearLine(13, 0);
            Print("DO YOU WANT TO RECORD ALL CHARGES TO ALL PATIENTS ON THE PRINTED LIST?");
            t = UCase(AskText("", 3));
        } while (t != "Y" && t != "N");
        // Goes back to the review with the lines kept, so they can be corrected and a new list
        // printed.
        if (t == "N") continue;
        Heading();
        Record(answer, printed);
        break;
    }
    // Station "1" goes on to QXAF with the code "BA", where single entry sends "AC"; other
    // stations return to the first stage for another batch.
    if (b.TerminalNumber == "1") {
        b.TransferCode = "BA";
        qx::Chain(b.ProgramDrive + ":QXAF");
    }
    qx::PositionCursorAtAndClearLine(kMessageRow, 0);
    Print("A   M O M E N T   P L E A S E");
    qx::Chain(b.ProgramDrive + ":QXBA");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXBA2", [] { Body(); }); }
