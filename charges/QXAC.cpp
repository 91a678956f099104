// Charge entry, first stage: the patient, the claim data of the visit (its
// dates, referring physician, facility and laboratory), the diagnoses of
// the claim, then the hand-over to the second stage through the common
// block and the work file. An empty patient answer offers the next program.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charges/chargeentry.h"
#include "charges/endoftask.h"
#include "charges/claim.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/picklist.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/insured.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "reflists/codelist.h"
#include "reflists/insurance.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;
using qx::Block;
using qx::FieldAnswer;
using qx::Print;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

// Most questions share row 22 and messages go to row 24. The claim screen's billing warning takes
// rows 23 and 24 together, so the rows from 20 down are kept free of lasting text there.
constexpr int kPromptRow = 22;
constexpr int kMessageRow = 24;
constexpr std::string_view kTitle = "A d d i n g   C h a r g e s";

// Everything gathered for one patient. Run starts each patient with a fresh Visit, the screens
// edit g_visit in place, and HandOver turns it into the work file and the common block.
struct Visit {
    long record = 0;  // ":PMAS" record
    pt::PatientRecord patient;
    int disk = 1;
    pt::DatesRecord dates;
    // Parsed from dates.claim, which itself stays as read. Edits go here only, so HandOver can
    // still pass on the original text when no change was made permanent.
    ch::ClaimString claim;
    // The character at the last position of the claim text, or a blank when that text is too
    // short. It travels apart from the parsed claim and is put back in HandOver.
    char fee = ' ';
    std::vector<ch::WorkDiagnosis> diagnoses;
    // Set only by a yes to the PERMANENT question in Diagnoses; claimChanged is its counterpart in
    // ClaimScreen. HandOver writes both to the work file as 1 or 0.
    bool diagnosesPermanent = false;
    bool claimChanged = false;
};
Visit g_visit;

// Clears the row first, so the tail of a longer earlier prompt or answer can't remain behind the
// new one.
FieldAnswer Ask(int row, int col, std::string_view prompt, int width)
{
    qx::PositionCursorAtAndClearLine(row, col);
    return qx::EnterStoredField(prompt, width);
}

// Hands back only the trimmed text, so Escape is lost as a separate signal. Questions where Escape
// has its own meaning call Ask and look at the esc flag.
std::string AskText(std::string_view prompt, int width)
{
    return Trim(Ask(kPromptRow, 0, prompt, width).text);
}

void Message(std::string_view text, double rounds = 3) { qx::ShowOnMessageLine(text, rounds, kMessageRow, 0); }

// The message row is cleared again afterwards, so the prompt doesn't stay under the next question.
void PressReturn(std::string_view prompt)
{
    qx::PositionCursorAtAndClearLine(kMessageRow, 0);
    qx::WaitForReturn(prompt);
    qx::PositionCursorAtAndClearLine(kMessageRow, 0);
}

// A question on the prompt row asked until the answer is yes or no.
bool Confirm(std::string_view prompt)
{
    qx::PositionCursorAtAndClearLine(kPromptRow, 0);
    return qx::AskYesOrNoField(prompt, 3);
}

// Cuts or pads to exactly w characters: with w = 7, "ABCDEFGHI" becomes "ABCDEFG" and "250" gets
// four trailing blanks. On screen the padding wipes what was there; in records it keeps the field
// width.
std::string Fit(std::string_view v, std::size_t w)
{
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

void Title()
{
    qx::ClearScreen();
    PrintAt(0, 26, kTitle);
}

// Never returns. ChoosePatient relies on this: after the call it goes on as if the answer had text
// in it.
[[noreturn]] void Leave()
{
    ch::LeaveChargeEntry({{"PP", "PP)  Post Payments"}, {"PI", "PI)  Patient Information"},
                          {"PL", "PL)  Patient Ledger"}});
}

// ---------------------------------------------------------------------------
// The patient.
// ---------------------------------------------------------------------------

std::optional<long> ChoosePatient()
{
    // Turns the answer into a ":PMAS" record number. An empty result means no patient was settled
    // on, and Run then starts again with this question.
    Title();
    const FieldAnswer a = Ask(10, 10, "Enter Patient Name or Number: ", 20);
    const std::string t = Trim(a.text);
    // Must come before the digit test: an empty string holds no non-digit, so it would otherwise
    // pass as a patient number.
    if (t.empty() || a.esc) Leave();
    // Only an answer made wholly of digits is a number. "1204" is checked as one, while "SMITH"
    // and "12A" both go to the name search.
    if (t.find_first_not_of("0123456789") == std::string::npos) {
        qx::PositionCursorAt(12, 10);
        const std::optional<long> n = pt::CheckPatientNumber(t);
        if (!n) return std::nullopt;
        return pt::RecordOfPatient(*n);
    }
    const std::string n = pt::SearchPatientByName(UCase(t));
    if (n.empty()) return std::nullopt;
    return pt::RecordOfPatient(static_cast<long>(qx::Val(n)));
}

// Prints nothing for kinds other than "1" and "2". A failed read is trapped and leaves the rows
// blank, so a bad reference doesn't stop charge entry.
void ShowInsured(int row, std::string_view label, std::string_view kind, long rec)
{
    if (kind != "1" && kind != "2") return;
    pt::InsuredPerson p;
    if (qx::TrapAny([&] { p = pt::ReadInsured(kind, rec); })) return;
    PrintAt(row, 0, label);
    qx::PrintStored(Trim(p.name));
    if (p.ownAddress) {
        PrintAt(row + 1, 12, "");
        qx::PrintStored(Trim(p.address));
    }
}

// Uses two rows, the heading and the policy line. An unreadable policy is left out, and a company
// not found in the insurance list is shown by its stored code instead of a name.
void ShowPolicy(int row, int k, long rec)
{
    pt::PolicyRecord p;
    if (qx::TrapAny([&] { p = pt::ReadPolicy(rec); })) return;
    const qx::InsuranceName n = qx::LookUpInsuranceName(p.policy.company);
    PrintAt(row, 0, "Ins. #" + std::to_string(k) + ": ");
    qx::PrintStored(n.Found() ? n.Heading : p.policy.company);
    PrintAt(row + 1, 4, "Policy #: ");
    qx::PrintStored(Trim(p.policy.number));
    const std::string& as = p.policy.assignment;
    PrintAt(row + 1, 40, "Assign: ");
    Print(as == "Y" ? "Yes" : as == "N" ? "No" : as == "H" ? "Hosp" : "");
}

// Draws from g_visit alone, so Run must have filled in the record, the disk number and the patient
// before calling it.
void ShowPatientBlock()
{
    const pt::PatientRecord& r = g_visit.patient;
    Title();
    PrintAt(2, 0, pt::PatientNumberText(static_cast<int>(r.Number(&pt::PatientRecord::doctor)), g_visit.disk,
                                        pt::PatientOfRecord(g_visit.record)));
    PrintAt(2, 40, "M.R. #    ");
    qx::PrintStored(Trim(r.medicalRecord));
    PrintAt(4, 0, "");
    qx::PrintStored(Trim(r.name));
    PrintAt(5, 0, "");
    qx::PrintStored(Trim(r.address));
    // A zip beginning with Z leads to a city line record, except for "ZZZZZZZ", which is passed
    // over. If the city can't be read, its row stays empty.
    if (r.zip.starts_with("Z") && r.zip != "ZZZZZZZ") {
        std::string city;
        if (!qx::TrapAny([&] { city = pt::ReadCityLine(pt::CityLineRecord(r.zip)); })) {
            PrintAt(6, 0, "");
            qx::PrintStored(Trim(city));
        }
    }
    ShowInsured(8, "Insured #1: ", r.insured1Kind, r.Number(&pt::PatientRecord::insured1Ref));
    const int policies = qx::ValInt(r.policyCount);
    const long first = r.Number(&pt::PatientRecord::policy1);
    // Policies sit in consecutive records starting at policy1, and at most two are shown. With a
    // count of 2 and a first record of 40, record 40 goes to row 12 and record 41 to row 15. A
    // first record of 0 shows none.
    for (int k = 1; k <= policies && k <= 2 && first > 0; ++k) ShowPolicy(12 + 3 * (k - 1), k, first + k - 1);
}

// ---------------------------------------------------------------------------
// Providers.
// ---------------------------------------------------------------------------

// The add of a provider; its index, or 0 when nothing was written.
int AddProvider()
{
    // A no to the confirmation starts again from the name, with all three answers asked anew. An
    // empty name, or Escape at one of the three fields, gives up with nothing written.
    for (;;) {
        qx::PositionCursorAt(15, 0);
        qx::ClearToEndOfScreen();
        const FieldAnswer n = Ask(15, 0, "Enter Name of Referring Physician or Facility:", 20);
        if (n.esc || Trim(n.text).empty()) return 0;
        const FieldAnswer a = Ask(16, 0, "Enter Address: ", 23);
        if (a.esc) return 0;
        const FieldAnswer p = Ask(17, 0, "Enter Provider #: ", 9);
        if (p.esc) return 0;
        if (!Confirm("Is this correct? ")) continue;
        const ch::Provider entry{UCase(Trim(n.text)), Trim(a.text), Trim(p.text)};
        // The name is the key under which the list is searched and extended. The callback writes
        // the entry into the file and record it is handed, and r.record is then the provider's
        // index. Every result but kAdded ends in 0.
        const ch::ListAdd r = ch::AddToIndexedList("PV", entry.name, [&](int f, int rec) {
            qx::schema::WriteSchema(f, rec, entry);
        });
        switch (r.result) {
        case ch::AddResult::kLockBusy: return 0;
        case ch::AddResult::kAlreadyRecorded:
            Message("THAT PROVIDER IS ALREADY RECORDED (I# " + std::to_string(r.record) + " )");
            return 0;
        case ch::AddResult::kFull: Message("The List of Providers is FULL"); return 0;
        case ch::AddResult::kAdded: break;
        }
        PrintAt(19, 0, "The INDEX NUMBER for this provider is: " + std::to_string(r.record));
        PressReturn("    Press RETURN to continue: ");
        return r.record;
    }
}

// Index 0 stands for no provider. A missing or deleted one also gives an empty name, so the claim
// screen then shows the bare number.
std::string ProviderName(int index)
{
    if (index == 0) return "";
    const std::optional<ch::Provider> p = ch::ReadProvider(index);
    return p && !p->Deleted() ? Trim(p->name) : "";
}

// A provider index asked for item 5, 7 or 9; the old value when kept.
int AskProvider(std::string_view prompt, int old)
{
    for (;;) {
        const FieldAnswer a = Ask(kPromptRow, 0, prompt, 5);
        if (a.esc) return old;
        std::string t = UCase(Trim(a.text));
        int index = -1;
        // Enter opens the pick list here; it is Escape that keeps the old index. This differs from
        // AskDate, where both keep the old value.
        if (t.empty() || a.PickList() || t == "LIST") {
            index = qx::RunPickList("PV");
            if (index == 0) return AddProvider();
        } else {
            if (t.starts_with("I")) t = t.substr(1);
            if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) continue;
            index = static_cast<int>(std::min(qx::Val(t), 99999.0));
            // Typing 0 or I0 asks for a new provider. AddProvider's own 0 means nothing was
            // written, so the old index stays in that case.
            if (index == 0) {
                const int added = AddProvider();
                return added ? added : old;
            }
        }
        // The entry is read back so that the user confirms a name and not just a number. A missing
        // entry, a deleted one or a no all lead back to the question.
        const std::optional<ch::Provider> p = ch::ReadProvider(index);
        if (!p) {
            Message("Provider INDEX NUMBER " + std::to_string(index) + " doesn't exist.");
            continue;
        }
        if (p->Deleted()) {
            Message("I'm sorry, but someone has deleted that provider.");
            continue;
        }
        PrintAt(15, 0, "");
        qx::PrintStored(Trim(p->name) + "  " + Trim(p->address) + "  " + Trim(p->number));
        const bool ok = Confirm("    Is this correct? ");
        qx::PositionCursorAtAndClearLine(15, 0);
        if (ok) return index;
    }
}

// ---------------------------------------------------------------------------
// The claim screen.
// ---------------------------------------------------------------------------

// A date item: 6 digits, valid; Enter keeps the old value.
std::string AskDate(std::string_view prompt, const std::string& old)
{
    // Ends only with a valid date, an empty answer or Escape. The old value is returned unchecked,
    // so blanks or "000000" pass through as they are.
    for (;;) {
        const FieldAnswer a = Ask(kPromptRow, 0, prompt, 6);
        const std::string t = Trim(a.text);
        if (a.esc || t.empty()) return old;
        if (t.size() == 6 && qx::CheckDate(t, 1) == 0) return t;
        qx::Pause(2);
    }
}

// An empty answer keeps the old value, and any other answer that doesn't start with Y counts as
// no. Confirm, by contrast, insists on a yes or a no.
bool Yes(std::string_view prompt, bool old)
{
    const std::string t = UCase(AskText(prompt, 3));
    if (t.empty()) return old;
    return t.starts_with("Y");
}

std::string YN(bool y) { return y ? "Y" : "N"; }

// The order is tied to stored data: the claim holds the position as a digit, 1 to 8, and the menu
// letters A to H follow the same order. Moving an entry would change the meaning of recorded
// claims.
constexpr std::string_view kCertifications[] = {"Doctor", "Dr & Assoc MD",  "Resident",           "Intern",
                                                "RN",     "RN Anesthetist", "Doctor not present", "RN or RNA employee"};
// Stored as the menu letter itself, A to F, so the order here must stay as it is too.
constexpr std::string_view kPayors[] = {"Working Aged",  "ESRD",           "Conditional Primary",
                                        "Auto/No Fault", "WC./Black Lung", "VA"};
// Used for the menu only. ChangeItem maps each letter to a two-digit code by hand, and the screen
// shows that code, so a new entry needs a branch there as well.
constexpr std::string_view kPrograms[] = {"Handicapped Children's Program", "Special Federal Funding", "Disability",
                                          "Abortion"};

// Builds the value part of an item from the claim or the dates record. Items 11 and 20 give an
// empty string because ShowItem writes their content itself.
std::string Shown(int item)
{
    const ch::ClaimString& c = g_visit.claim;
    // Blanks and "000000" both stand for no date and show as nothing.
    auto date = [](const std::string& d) { return Trim(d).empty() || d == "000000" ? std::string() : ch::SlashedDate(d); };
    switch (item) {
    case 1: {
        // Condition "0" is an accident and "2" a pregnancy; any other value, blank included, is
        // shown as an illness.
        const std::string kind = c.condition == "0" ? "Accident:   " : c.condition == "2" ? "Pregnancy" : "Illness";
        std::string s = date(c.firstSymptom) + "  " + kind;
        if (c.condition == "0")
            s += date(c.accidentDate) + " " + Trim(c.accidentHour) + (Trim(c.accidentHour).empty() ? "" : "M") + " " +
                 Trim(c.accidentState) + (c.accident == "A" ? " AUTO" : "");
        return s;
    }
    case 2: return date(c.firstConsult);
    case 3: return date(c.returnToWork);
    case 4: {
        // The end of a disability may be a word instead of a date. It is held padded to the six
        // characters of a date, hence the two trailing blanks in the comparison.
        const std::string to = c.disabilityTo == "PRES  " ? "PRESENT  " : c.disabilityTo == "PERM  " ? "PERMANENT"
                                                                                                    : date(c.disabilityTo);
        return date(c.disabilityFrom) + " - " + to;
    }
    case 5: return std::to_string(g_visit.dates.referrer) + "  " + ProviderName(g_visit.dates.referrer);
    case 6: return date(c.refPhyExam);
    case 7: return std::to_string(g_visit.dates.facility) + "  " + ProviderName(g_visit.dates.facility);
    case 8: return date(c.admit) + " - " + date(c.discharge);
    case 9: return std::to_string(g_visit.dates.laboratory) + "  " + ProviderName(g_visit.dates.laboratory);
    case 10: return c.similar + "  " + date(c.sameSimilar);
    case 11: return "";
    case 12: {
        // The range check guards the table: a blank or unexpected code shows nothing instead of
        // indexing outside it.
        const int k = qx::ValInt(c.certification);
        return k >= 1 && k <= 8 ? std::string(kCertifications[k - 1]) : "";
    }
    case 13: return c.emergency;
    case 14: return Trim(c.priorAuth);
    case 15: return c.document == "1" ? "Y" : "N";
    case 16: return c.opinion == "S" ? "2nd" : c.opinion == "T" ? "3rd" : "1st";
    case 17: return c.surgery;
    case 18: {
        // An empty field is replaced by a blank first, so that taking its first character is valid
        // and the range test then rejects it.
        const char p = c.payor.empty() ? ' ' : c.payor[0];
        return p >= 'A' && p <= 'F' ? std::string(kPayors[p - 'A']) : "";
    }
    case 19: return c.program;
    case 20: return "";
    }
    return "";
}

// The empty first entry lets the item number, 1 to 20, index the table directly.
constexpr std::string_view kLabels[] = {
    "",
    " 1) First Symptom:   ", " 2) First Consult:   ", " 3) Return to Work:  ", " 4) Disability:      ",
    " 5) Ref. Physician:  ", " 6) Ref. Phy. Exam:  ", " 7) Other Facility:  ", " 8) Admit - Disch.:  ",
    " 9) Outside Lab:     ", "10) Same/Similar:    ", "11) ",                  "12) Certif:     ",
    "13) Emergency:  ",      "14) Prior #:    ",      "15) Document:   ",      "16) Opinion:    ",
    "17) Surgery:    ",      "18) Payor:      ",      "19) Program:    ",      "20) ",
};

// Two columns of ten on rows 2 to 11: item 3 goes to row 4 on the left, item 13 to row 4 at column
// 44.
void ShowItem(int item)
{
    const int row = item <= 10 ? 1 + item : item - 9;
    const int col = item <= 10 ? 0 : 44;
    if (item <= 10) {
        qx::PositionCursorAtAndClearLine(row, 0);
    } else {
        // Only 36 blanks from column 44 on, that is up to column 79, so the left item on the same
        // row survives.
        PrintAt(row, col, std::string(36, ' '));
        qx::PositionCursorAt(row, col);
    }
    std::string label(kLabels[item]);
    if (item == 11) label += g_visit.claim.condition == "0" ? "Accident" : g_visit.claim.condition == "2" ? "Pregnancy" : "Illness";
    Print(label);
    if (item == 20) {
        qx::PrintStored(Trim(g_visit.claim.comment));
        return;
    }
    // The widths fill the columns exactly. On the left a 21-character label and 22 characters of
    // value end before column 44; on the right 16 and 20 reach the edge of an 80-column screen.
    // Longer values are cut.
    qx::PrintStored(Fit(Shown(item), item <= 10 ? 22 : 20));
}

void ShowClaimScreen()
{
    Title();
    // The left item has to be drawn first, since it clears the whole row and would wipe out its
    // neighbour on the right.
    for (int i = 1; i <= 10; ++i) {
        ShowItem(i);
        ShowItem(i + 10);
    }
}

// Clears the rows below the items, where questions and menus go.
void ClearWorkRows()
{
    qx::PositionCursorAt(13, 0);
    qx::ClearToEndOfScreen();
}

// Returns 0 for an empty answer, which callers test as false and so keep the old value. Otherwise
// the result is a capital letter from A to last; anything else is asked again.
char Letter(std::string_view prompt, char last)
{
    for (;;) {
        const std::string t = UCase(AskText(prompt, 1));
        if (t.empty()) return 0;
        if (t[0] >= 'A' && t[0] <= last) return t[0];
    }
}

// Four names to a row, 20 columns apart: the sixth, F, lands on row 21 at column 20. Eight names
// fill rows 20 and 21; a ninth would fall on the prompt row, and ClearMenu clears just these two
// rows.
void Menu(const std::string_view* names, int n)
{
    for (int i = 0; i < n; ++i)
        PrintAt(20 + i / 4, (i % 4) * 20, std::string(1, static_cast<char>('A' + i)) + ") " + std::string(names[i]));
}

void ClearMenu()
{
    qx::PositionCursorAtAndClearLine(20, 0);
    qx::PositionCursorAtAndClearLine(21, 0);
}

// The hour is stored in three characters, two digits and A or P: "3PM" gives "03P", and Shown adds
// the M again. An empty answer keeps the old hour.
std::string AskHour()
{
    for (;;) {
        const std::string t = UCase(AskText("Enter hour of accident: ", 4));
        if (t.empty()) return g_visit.claim.accidentHour;
        // The length test rejects a bare "AM" or "PM", so at least one character is left for the
        // hour below.
        if (t.size() < 3 || (!t.ends_with("AM") && !t.ends_with("PM"))) {
            Message("Hour must end with AM or PM", 2);
            continue;
        }
        const std::string digits = t.substr(0, t.size() - 2);
        const int h = qx::ValInt(digits);
        // The digit test catches what the number alone would hide, such as the blank in "3 PM".
        // "13PM" passes it but fails the range.
        if (digits.find_first_not_of("0123456789") != std::string::npos || h < 1 || h > 12) {
            Message("HOUR NOT WITHIN RANGE (1-12)", 2);
            continue;
        }
        return (h < 10 ? "0" : "") + std::to_string(h) + t[t.size() - 2];
    }
}

// Asks for one item and writes the answer straight into g_visit, then redraws it. ClaimScreen
// holds the copies that undo this, and it has already limited item to 1 to 20.
void ChangeItem(int item)
{
    ch::ClaimString& c = g_visit.claim;
    switch (item) {
    case 1: c.firstSymptom = AskDate("Date of first symptom: ", c.firstSymptom); break;
    case 2: c.firstConsult = AskDate("Date patient first consulted you for this condition: ", c.firstConsult); break;
    case 3: c.returnToWork = AskDate("Date patient is able to Return to Work: ", c.returnToWork); break;
    case 4: {
        c.disabilityFrom = AskDate("BEGINNING Date of Disability: ", c.disabilityFrom);
        // AskDate accepts dates only, so this item has its own loop that also takes PRES and PERM.
        // Enter or Escape leaves the recorded end as it is.
        for (;;) {
            const FieldAnswer a = Ask(kPromptRow, 0, "    FINAL Date of Disability: ", 6);
            const std::string t = UCase(Trim(a.text));
            if (a.esc || t.empty()) break;
            if (t == "PRES" || t == "PERM") {
                c.disabilityTo = t + "  ";
                break;
            }
            if (t.size() == 6 && qx::CheckDate(t, 1) == 0) {
                c.disabilityTo = t;
                break;
            }
            qx::Pause(2);
        }
        break;
    }
    case 5: g_visit.dates.referrer = AskProvider("INDEX NUMBER of Referring Physician: ", g_visit.dates.referrer); break;
    case 6: c.refPhyExam = AskDate("Date last seen by Ref. Physician: ", c.refPhyExam); break;
    case 7: g_visit.dates.facility = AskProvider("INDEX NUMBER of Hospital or Other Facility: ", g_visit.dates.facility); break;
    case 8:
        c.admit = AskDate("Date ADMITTED to Hospital:     ", c.admit);
        c.discharge = AskDate("Date DISCHARGED from Hospital: ", c.discharge);
        break;
    case 9: g_visit.dates.laboratory = AskProvider("INDEX NUMBER of Outside Laboratory: ", g_visit.dates.laboratory); break;
    case 10:
        if (Yes("Has the patient ever had similar symptoms? ", c.similar == "Y")) {
            c.similar = "Y";
            c.sameSimilar = AskDate("Date of similar symptom: ", c.sameSimilar);
        } else {
            c.similar = "N";
            // A no also removes the date, with six blanks so that the field keeps its width.
            c.sameSimilar = std::string(6, ' ');
        }
        break;
    case 11:
        if (Yes("Is treatment due to an accident? ", c.condition == "0")) {
            c.condition = "0";
            c.accident = Yes("Was this an auto accident? ", c.accident == "A") ? "A" : " ";
            // Without a recorded accident date the work date from the common block is offered.
            // AskDate returns it on Enter or Escape, so the accident then gets that date.
            const std::string offered = Trim(c.accidentDate).empty() || c.accidentDate == "000000"
                                            ? Block().WorkDate
                                            : c.accidentDate;
            c.accidentDate = AskDate("Enter date of accident: ", offered);
            c.accidentHour = AskHour();
            const std::string st = UCase(AskText("Enter two letter state code where accident occurred: ", 2));
            if (!st.empty()) c.accidentState = st;
        } else {
            // Once an accident is denied, the automobile mark and the accident date are reset, so
            // they don't stay behind under an illness or a pregnancy.
            c.condition = Yes("Is treatment due to pregnancy? ", c.condition == "2") ? "2" : "1";
            c.accident = " ";
            c.accidentDate = "000000";
        }
        break;
    case 12: {
        Menu(kCertifications, 8);
        // The letter becomes the stored digit: C gives 'C' - 'A' + 1 = 3, which Shown looks up as
        // "Resident".
        if (const char l = Letter("Enter doctor's certification: ", 'H')) c.certification = std::to_string(l - 'A' + 1);
        ClearMenu();
        break;
    }
    case 13: c.emergency = YN(Yes("Is this an emergency? ", c.emergency == "Y")); break;
    case 14: {
        const FieldAnswer a = Ask(kPromptRow, 0, "Enter prior authorization number: ", 15);
        if (!a.esc && !Trim(a.text).empty()) c.priorAuth = Trim(a.text);
        break;
    }
    case 15: c.document = Yes("Is there any additional documentation? ", c.document == "1") ? "1" : "0"; break;
    case 16: {
        const std::string t = UCase(AskText("Is this a 1st, 2nd, or 3rd opinion? ", 3));
        // A first opinion is stored as a blank. An answer that starts with none of the three
        // digits changes nothing.
        if (t.starts_with("1")) c.opinion = " ";
        if (t.starts_with("2")) c.opinion = "S";
        if (t.starts_with("3")) c.opinion = "T";
        break;
    }
    case 17: c.surgery = YN(Yes("Has surgery been recommended? ", c.surgery == "Y")); break;
    case 18: {
        Menu(kPayors, 6);
        if (const char l = Letter("Enter the payor to whom Medicare is secondary: ", 'F')) c.payor = std::string(1, l);
        ClearMenu();
        break;
    }
    case 19: {
        Menu(kPrograms, 4);
        const std::string t = UCase(AskText("Enter special program indicator: ", 1));
        ClearMenu();
        // Here an empty answer resets the program to "00" instead of keeping it. A letter outside
        // A to D keeps the old code, and so does D when its second question isn't answered with
        // yes.
        if (t.empty()) c.program = "00";
        else if (t == "A") c.program = "02";
        else if (t == "B") c.program = "03";
        else if (t == "C") c.program = "05";
        else if (t == "D" && Yes("Was abortion performed to avoid danger to woman's life? ", false)) c.program = "08";
        break;
    }
    case 20: {
        const FieldAnswer a = Ask(kPromptRow, 0, "Enter any additional comment: ", 30);
        if (!a.esc && !a.text.empty()) c.comment = Fit(a.text, 30);
        break;
    }
    }
    ClearWorkRows();
    // Items 1 and 11 share row 2 and both show the condition, so a change to either redraws the
    // pair, left one first.
    if (item == 1 || item == 11) {
        ShowItem(1);
        ShowItem(11);
    } else {
        ShowItem(item);
    }
}

// Decides whether ClaimScreen warns before the first change. A patient without policies, or whose
// single policy has company "RP", never gets the warning. Otherwise a posting link that is neither
// blank nor zeros calls for it; with two policies the claim's ledger link is looked at as well.
bool Unbilled()
{
    const pt::PatientRecord& r = g_visit.patient;
    if (r.policyCount == "0") return false;
    if (r.policyCount == "1") {
        pt::PolicyRecord p;
        const long first = r.Number(&pt::PatientRecord::policy1);
        // An unreadable policy doesn't count as "RP", so the test goes on to the links.
        if (first > 0 && !qx::TrapAny([&] { p = pt::ReadPolicy(first); }) && p.policy.company == "RP") return false;
    }
    if (r.postingLink != "0000000" && !Trim(r.postingLink).empty()) return true;
    return r.policyCount == "2" && g_visit.claim.ledgerLink != "0000000";
}

void ClaimScreen()
{
    // The claim data matters only for insurance, so a patient without policies goes straight on to
    // the diagnoses.
    if (g_visit.patient.policyCount == "0") return;
    ShowClaimScreen();
    // Both copies are needed to undo: most items live in the claim, but the providers of items 5,
    // 7 and 9 live in the dates record.
    const ch::ClaimString asRead = g_visit.claim;
    const pt::DatesRecord datesAsRead = g_visit.dates;
    bool changed = false;
    for (;;) {
        const FieldAnswer a = Ask(kPromptRow, 0, "Enter Number to be Changed: ", 2);
        const std::string t = Trim(a.text);
        if (t.empty() || a.esc) break;
        const int item = qx::ValInt(t);
        if (item < 1 || item > 20 || t.find_first_not_of("0123456789") != std::string::npos) continue;
        // changed is still false only at the first item chosen, so the warning appears at most
        // once per patient and before anything is altered.
        if (!changed && Unbilled()) {
            PrintAt(kMessageRow - 1, 0, "  WARNING  -  Current charges have not been billed.");
            PrintAt(kMessageRow, 0, "Changing information will affect insurance billing.");
            qx::Flush();
            qx::Pause(6);
            qx::PositionCursorAtAndClearLine(kMessageRow - 1, 0);
            qx::PositionCursorAtAndClearLine(kMessageRow, 0);
        }
        // Choosing an item is enough to count as a change, even if Enter then keeps the old value,
        // so the PERMANENT question follows in that case too.
        changed = true;
        ChangeItem(item);
    }
    if (!changed) return;
    if (Confirm("Should changes be made PERMANENT? ")) {
        g_visit.claimChanged = true;
    } else {
        g_visit.claim = asRead;
        g_visit.dates = datesAsRead;
    }
}

// ---------------------------------------------------------------------------
// Diagnoses.
// ---------------------------------------------------------------------------

void ShowDiagnoses()
{
    for (int row = 3; row <= 8; ++row) qx::PositionCursorAtAndClearLine(row, 0);
    for (std::size_t i = 0; i < g_visit.diagnoses.size(); ++i) {
        // The first five go down the left side from row 3, the next five down the right: the
        // seventh, i = 6, stands on row 4 at column 40. A number, code and description take at
        // most 39 columns for entries up to 10, so the halves don't touch.
        const int row = 3 + static_cast<int>(i < 5 ? i : i - 5);
        const int col = i < 5 ? 0 : 40;
        const ch::WorkDiagnosis& d = g_visit.diagnoses[i];
        PrintAt(row, col, std::to_string(i + 1) + ") ");
        qx::PrintStored(Fit(d.code, 7) + " " + Fit(d.description, 27));
    }
}

// A one-time diagnosis (index -1).
std::optional<ch::WorkDiagnosis> OneTime()
{
    // The code may stay empty but the description may not. Nothing is written to the code list;
    // the entry lives only in the visit and the work file.
    PrintAt(12, 0, "One-Time-Only Diagnosis");
    const FieldAnswer c = Ask(13, 0, "  Enter ICD Code (if any): ", 7);
    if (c.esc) return std::nullopt;
    const FieldAnswer d = Ask(14, 0, "Enter Description: ", 27);
    if (d.esc || Trim(d.text).empty()) return std::nullopt;
    if (!Confirm("  Is this correct? ")) return std::nullopt;
    return ch::WorkDiagnosis{qx::PadCode(UCase(Trim(c.text))), Fit(Trim(d.text), 27), -1, 0};
}

// A code not in the list: one-time, added for good, or dropped.
std::optional<ch::WorkDiagnosis> NewCode(const std::string& code)
{
    // Returns a diagnosis for A or B and nothing for C, a missing description or a failed add.
    // Diagnoses then asks for the same number again.
    PrintAt(12, 0, "ICD CODE  " + code + " is not in our records yet.");
    const FieldAnswer d = Ask(13, 0, "  Please enter description: ", 27);
    if (d.esc || Trim(d.text).empty()) return std::nullopt;
    const std::string text = Fit(Trim(d.text), 27);
    PrintAt(14, 0, "  Is this Diagnosis Code:      A)  A ONE-TIME-ONLY Diagnosis");
    PrintAt(15, 31, "B)  To be PERMANENTLY added to system");
    PrintAt(16, 31, "C)  Incorrect, Please DELETE");
    for (;;) {
        // Enter and Escape both arrive here as empty text and repeat the question; C is the way to
        // back out.
        const std::string t = UCase(AskText("  Please enter your choice:  ", 1));
        if (t == "A") return ch::WorkDiagnosis{qx::PadCode(code), text, -1, 0};
        if (t == "C") return std::nullopt;
        if (t != "B") continue;
        PrintAt(18, 0, "Making a record --");
        const qx::CodeRecord rec{qx::PadCode(code), text};
        // The padded code serves both as the search key and as the stored code. The two must
        // agree, or a later search would miss the record.
        const ch::ListAdd r = ch::AddToIndexedList("IC", rec.Code, [&](int f, int k) {
            qx::WriteCodeRecord(f, k, rec);
        });
        switch (r.result) {
        case ch::AddResult::kLockBusy: return std::nullopt;
        case ch::AddResult::kFull: Message("SORRY, THE LIST OF DIAGNOSIS CODES IS FULL"); return std::nullopt;
        case ch::AddResult::kAlreadyRecorded:
            Message("THAT CODE IS ALREADY RECORDED (I# " + std::to_string(r.record) + " )");
            return std::nullopt;
        case ch::AddResult::kAdded: break;
        }
        PrintAt(19, 0, "The INDEX NUMBER for this code is: " + std::to_string(r.record));
        PressReturn("Press RETURN: ");
        // Unlike a one-time diagnosis with its index of -1, this one carries the record number it
        // was given in the list.
        return ch::WorkDiagnosis{rec.Code, text, r.record, 1};
    }
}

// Starts at row 11, so the diagnoses listed above stay on the screen.
void ClearDiagnosisRows()
{
    qx::PositionCursorAt(11, 0);
    qx::ClearToEndOfScreen();
}

void Diagnoses()
{
    // Kept so that the list can be put back if the additions aren't made permanent.
    const std::vector<ch::WorkDiagnosis> recorded = g_visit.diagnoses;
    Title();
    PrintAt(1, 0, "DIAGNOSES:");
    ShowDiagnoses();
    bool changed = false;
    // A patient who already has the full number of diagnoses gets no question here, and with
    // nothing changed the function returns without asking about PERMANENT either.
    while (g_visit.diagnoses.size() < ch::kMostDiagnoses) {
        ClearDiagnosisRows();
        const std::string n = std::to_string(g_visit.diagnoses.size() + 1);
        const FieldAnswer a = Ask(11, 0, "Enter Diagnosis #" + n + " ICD CODE # (or INDEX #): ", 7);
        if (a.esc) break;
        std::string t = UCase(Trim(a.text));
        std::optional<ch::WorkDiagnosis> d;
        if (t.empty() || a.PickList() || t == "LIST") {
            const int k = qx::RunPickList("IC");
            ShowDiagnoses();
            if (k == 0) {
                // Enter followed by leaving the pick list without a choice is the ordinary way to
                // finish. If the list was asked for explicitly, leaving it only repeats the
                // question.
                if (t.empty()) break;
                continue;
            }
            d = ch::ReadDiagnosisCode(k);
        } else if (t.size() >= 2 && t[0] == 'I' && t.find_first_not_of("0123456789", 1) == std::string::npos) {
            const long k = static_cast<long>(qx::Val(t.substr(1)));
            if (k == 0) {
                d = OneTime();
            } else {
                d = ch::ReadDiagnosisCode(k);
                if (!d) Message("Sorry,  ICD INDEX # " + std::to_string(k) + " doesn't exist - -");
            }
        } else {
            const long k = ch::FindDiagnosisCode(t);
            // A search result of 0 means the code isn't in the list, and NewCode then decides what
            // becomes of it.
            d = k ? ch::ReadDiagnosisCode(k) : NewCode(t);
        }
        if (!d) continue;
        g_visit.diagnoses.push_back(*d);
        changed = true;
        ShowDiagnoses();
    }
    ClearDiagnosisRows();
    if (!changed) return;
    if (Confirm("Should these diagnoses be made PERMANENT? ")) {
        g_visit.diagnosesPermanent = true;
    } else {
        g_visit.diagnoses = recorded;
    }
}

// ---------------------------------------------------------------------------
// The hand-over.
// ---------------------------------------------------------------------------

[[noreturn]] void HandOver()
{
    // Passes the visit on by two routes: the work file under this terminal's number, and the
    // common block. Both must be complete before Chain, which gives control to QXAC2 and doesn't
    // come back.
    qx::ChainCommon& b = Block();
    qx::PositionCursorAtAndClearLine(kMessageRow, 0);
    Print("A   M O M E N T   P L E A S E");
    qx::Flush();
    ch::ChargeWork w;
    w.permanent = g_visit.diagnosesPermanent ? 1 : 0;
    w.changed = g_visit.claimChanged ? 1 : 0;
    // With permanent changes the claim text is rebuilt from its fields, with the fee character put
    // back in. Otherwise the text goes on just as it was read.
    if (g_visit.claimChanged) {
        ch::ClaimString c = g_visit.claim;
        c.feeSchedule = std::string(1, g_visit.fee);
        w.claim = c.HandOver();
    } else {
        w.claim = g_visit.dates.claim;
    }
    w.referrer = g_visit.dates.referrer;
    w.diagnoses = g_visit.diagnoses;
    ch::WriteChargeWork(b.TerminalNumber, w);
    // Stays empty when there is no policy or the policy can't be read; the hand-over goes on
    // regardless.
    std::string insurance;
    const long first = g_visit.patient.Number(&pt::PatientRecord::policy1);
    if (g_visit.patient.policyCount != "0" && first > 0) {
        pt::PolicyRecord p;
        if (!qx::TrapAny([&] { p = pt::ReadPolicy(first); })) insurance = qx::Left(p.policy.company, 2);
    }
    // This is the record number, whereas CurrentPatient below gets the patient number derived from
    // it. The two aren't interchangeable.
    b.TransferCode = std::to_string(g_visit.record);
    // The fee character is appended after the patient text, so it is the last character of the
    // string.
    b.TransferText3 = g_visit.patient.Text() + std::string(1, g_visit.fee);
    b.TransferText1 = insurance;
    b.TransferInt4 = static_cast<int>(g_visit.patient.Number(&pt::PatientRecord::doctor));
    b.TransferInt3 = static_cast<int>(g_visit.diagnoses.size());
    b.TransferInt2 = g_visit.dates.laboratory;
    // ErrorLine carries the facility index across the chain, next to the laboratory in
    // TransferInt2.
    b.ErrorLine = g_visit.dates.facility;
    b.CurrentPatient = std::to_string(pt::PatientOfRecord(g_visit.record));
    qx::Chain(b.ProgramDrive + ":QXAC2");
}

// One pass per attempt at a patient. Each continue returns to the patient question; the loop is
// left only through Leave in ChoosePatient or through HandOver.
void Run()
{
    qx::RequireCommonBlock();
    // The handler reads the record when it is called, so it gives 0 until a live patient has been
    // chosen.
    qx::ArmProgramErrorHandler([] { return static_cast<double>(g_visit.record); });
    for (;;) {
        // Clears the flags and diagnoses of a patient who was turned down, so nothing of theirs
        // reaches the next hand-over.
        g_visit = Visit{};
        const std::optional<long> rec = ChoosePatient();
        if (!rec) continue;
        qx::PositionCursorAtAndClearLine(kMessageRow, 0);
        Print("G e t t i n g   P a t i e n t   I n f o r m a t i o n  - - ");
        qx::Flush();
        {
            // The master is kept in a block of its own, so the object is gone before the dates,
            // diagnoses and policies are read.
            pt::PatientMaster m;
            const pt::PmasHeader h = m.ReadHeader();
            // Tested before g_visit is filled, so a record that isn't a live patient leaves no
            // trace and the question comes up again.
            if (!pt::IsLivePatient(m, h, *rec)) continue;
            g_visit.record = *rec;
            g_visit.disk = h.diskNo;
            g_visit.patient = m.Read(*rec).record;
        }
        const long n = pt::PatientOfRecord(g_visit.record);
        g_visit.dates = pt::ReadDates(n);
        g_visit.claim = ch::ClaimString::FromText(g_visit.dates.claim);
        // The length check comes first because a shorter claim text has no character at that
        // position.
        g_visit.fee = g_visit.dates.claim.size() >= ch::kClaimLength ? g_visit.dates.claim[ch::kClaimLength - 1] : ' ';
        g_visit.diagnoses = ch::ReadPatientDiagnoses(g_visit.patient.Number(&pt::PatientRecord::dxList));
        ShowPatientBlock();
        // YB accepts the patient and skips both the claim screen and the diagnoses, handing over
        // the data as recorded. Y or YES goes through both; any other answer, an empty one
        // included, starts over.
        const std::string yes = UCase(AskText("Is this the correct patient? (Y/N/YB) ", 3));
        if (!yes.starts_with("Y")) continue;
        if (yes != "YB") {
            ClaimScreen();
            Diagnoses();
        }
        HandOver();
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXAC", [] { Run(); }); }
