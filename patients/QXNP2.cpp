// New patients, second stage: up to two insured persons with their
// insurance companies and policies on one numbered screen of 26 items
// (insured #1 items 1-13, insured #2 items 14-26), a missing zip or company
// recorded on the spot, the checks of the combination, and the recording
// of the whole patient. Chains back to the first stage.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "charges/balanceforward.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/fieldedit.h"
#include "common/picklist.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/insured.h"
#include "patients/master.h"
#include "patients/newpatient.h"
#include "patients/registration.h"
#include "reflists/insurance.h"
#include "reflists/zipcodes.h"

namespace {

namespace pt = qx::patients;
using pt::EntryMessage;
using qx::Block;
using qx::FieldAnswer;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

// Items are split by this number: (item - 1) / 13 gives the insured, 0 or 1, and (item - 1) % 13 +
// 1 the field. Item 20 gives 1 and 7, the company of insured #2.
constexpr int kPerInsured = 13;
constexpr int kItems = 2 * kPerInsured;
// Both insured persons use the same rows, 3 to 15, side by side.
constexpr int kFirstItemRow = 3;

// e arrives from the first stage and goes back to it; in is collected here and is not part of the
// hand-over, so it is lost on the way back.
struct EntryState {
    pt::NewPatientEntry e;
    pt::InsuranceEntry in;
    bool asked[kItems + 1] = {};
};
EntryState g_entry;  // the patient being entered, as the screens show it

// Takes the index counted from 0 and shows it counted from 1.
std::string Ordinal(int n) { return "#" + std::to_string(n + 1); }

// The company's name as the prompts show it.
std::string CompanyName(const pt::PolicyEntry& p)
{
    const std::string h = Trim(p.companyName);
    // Drops the first five characters of the heading, so a heading of 12 characters leaves the
    // last 7; one of five or fewer is kept whole.
    return h.size() > 5 ? h.substr(5) : h;
}

std::string Label(int item)
{
    static constexpr std::string_view kLabels[kPerInsured] = {
        "Name: ", "Address: ", "Zip: ", "Relation: ", "Sex/Birth: ", "Employment: ", "Ins.Co.: ",
        "Policy#: ", "Assignment: ", "Group#: ", "Grp/Emp: ", "Grp Addr: ", "Grp Zip: "};
    std::string n = std::to_string(item);
    if (n.size() < 2) n = " " + n;
    return n + ") " + std::string(kLabels[(item - 1) % kPerInsured]);
}

std::string Shown(int item)
{
    const int k = (item - 1) / kPerInsured;
    const pt::InsuredEntry& p = g_entry.in.insured[k];
    const pt::PolicyEntry& pol = g_entry.in.policy[k];
    switch ((item - 1) % kPerInsured + 1) {
    case 1: return p.name;
    case 2: return p.address;
    case 3: return p.cityLine;
    case 4: return p.relationship;
    case 5: return p.sex + " " + pt::ShownDate(p.birth);
    case 6: return p.employment;
    // The code decides, not the name: without a company code nothing is shown.
    case 7: return pol.company.empty() ? "" : pol.companyName;
    case 8: return pol.number;
    case 9: return pol.assignment == "Y" ? "Yes " : pol.assignment == "H" ? "Hosp" : pol.assignment == "N" ? "No  " : "";
    case 10: return pol.group;
    case 11: return pol.groupName;
    case 12: return pol.groupAddress;
    case 13: return pol.groupCityLine;
    }
    return "";
}

void ShowItem(int item)
{
    const int k = (item - 1) / kPerInsured;
    const int row = kFirstItemRow + (item - 1) % kPerInsured;
    const int col = k * 40;
    std::string text = Label(item) + (g_entry.asked[item] ? qx::ShownText(Shown(item)) : std::string());
    // Padding to 39 wipes what stood there before, and cutting at 39 keeps a long value of insured
    // #1 out of the right half, which starts at column 40.
    text.resize(39, ' ');
    PrintAt(row, col, text);
}

void DrawScreen()
{
    qx::ClearScreen();
    PrintAt(0, 21, "A d d i n g   N e w   P a t i e n t");
    qx::PositionCursorAt(1, 5);
    qx::PrintStored(Trim(g_entry.e.record.name));
    if (g_entry.e.special) PrintAt(1, 60, "SPECIAL #: " + std::to_string(g_entry.e.special));
    PrintAt(2, 0, "INSURED #1");
    PrintAt(2, 40, "INSURED #2");
    for (int i = 1; i <= kItems; ++i) ShowItem(i);
}

void Help(std::string_view text)
{
    qx::PositionCursorAtAndClearLine(pt::kEntryHelpRow, 0);
    qx::Print(text);
}

// All questions share one prompt row, unlike the first stage, where an item is asked on its own
// row; the answer appears when ShowItem draws the item.
FieldAnswer Ask(std::string_view prompt, int width, bool stored = true)
{
    qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
    return stored ? qx::EnterStoredField(prompt, width) : qx::EnterField(prompt, width);
}

bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A company chosen by code or from the pick list; false to ask again.
bool AskCompany(int k)
{
    pt::PolicyEntry& pol = g_entry.in.policy[k];
    const FieldAnswer a = Ask("Enter CODE for Ins.Co. " + Ordinal(k) + ": ", 2);
    std::string code = UCase(Trim(a.text));
    if (a.esc || code.empty()) {
        // An empty code removes the whole policy, number and group included. It counts as an
        // answer, and Skipped then passes over the items that need a company.
        pol = pt::PolicyEntry{};
        return true;
    }
    qx::InsuranceName found;
    if (a.PickList() || code == "LIST") {
        const int rec = qx::RunPickList("IL");
        if (rec == 0) return false;
        const int f = qx::FreeFileNumber();
        qx::InsuranceCompany c;
        // A file error inside the trap shows up as false instead of ending the program. The file
        // is closed in both cases before the result is looked at.
        const bool read = qx::TrapFile(f, [&] {
            qx::OpenRecordFile(qx::InsuranceListName(), qx::kInsuranceRecordLength, f);
            c = qx::ReadInsuranceCompany(f, rec);
        });
        qx::CloseQuietly(f);
        if (!read || c.Deleted()) return false;
        found = {c.Heading, c.Mark(), rec};
        code = c.Code();
    } else {
        found = qx::LookUpInsuranceName(code);
    }
    // Tested on the padded code and after both ways of choosing, so the pick list cannot bring RP
    // in as the second company.
    if (qx::PadInsuranceCode(code) == "RP" && k == 1) {
        EntryMessage("RP IS NOT ACCEPTED FOR INS. CO. #2 - ");
        return false;
    }
    if (!found.Found()) {
        found = qx::RecordNewInsuranceCompany(code, 14);
        // Recording a company uses the screen, so it is drawn again whether or not a company came
        // of it.
        DrawScreen();
        if (!found.Found()) return false;
    }
    // The policy is changed only from here on; each refusal above leaves the earlier company in
    // place.
    pol.company = qx::PadInsuranceCode(code);
    pol.companyName = found.Heading;
    pol.approved = found.Mark == '*';
    // Items 8 to 10 are not asked for RP, so what an earlier company left in them has to be
    // emptied here.
    if (pol.company == "RP") pol.number = pol.group = pol.assignment = "";
    return true;
}

// The birth-date default shown in the prompt.
std::string BirthDefault(const pt::InsuredEntry& p) { return p.birth.empty() ? "000000" : p.birth; }

// Enters item `item`; returns false when the item is to be asked again.
bool EnterOnce(int item)
{
    const int k = (item - 1) / kPerInsured;
    const int which = (item - 1) % kPerInsured + 1;
    pt::InsuredEntry& p = g_entry.in.insured[k];
    pt::PolicyEntry& pol = g_entry.in.policy[k];
    const std::string who = "Insured " + Ordinal(k) + "'s ";
    switch (which) {
    case 1: {
        const std::string t = Ask(who + "Name: ", 20).text;
        const std::string u = UCase(Trim(t));
        // DEL works for insured #2 only. It empties the person and marks items 14 to 19 as not
        // asked, so they are asked again if a name is entered later; the policy stays.
        if (k == 1 && u == "DEL") {
            p = pt::InsuredEntry{};
            for (int i = item; i < item + 6; ++i) g_entry.asked[i] = false;
            return true;
        }
        if (u == "SAME" && k == 1) return false;  // insured #2 cannot be the patient twice
        p.name = u == "SAME" ? "SAME" : t;
        return true;
    }
    case 2: p.address = Ask(who + "Address: ", 25).text; return true;
    case 3: {
        // As the patient's zip: empty or "LIST" opens the pick list.
        const pt::ZipAnswer z = pt::AskZip(who + "Zip Code: ");
        // Without a new zip the earlier one is kept; the screen is redrawn either way, as the pick
        // list may have covered it.
        if (z.given) {
            p.zip = z.zip.ZipLink;
            p.cityLine = z.zip.CityLine;
        }
        DrawScreen();
        return true;
    }
    case 4: {
        Help(k == 0 ? "1) Spouse       2) Child       3) Other"
                    : "1) Spouse       2) Child       3) Other       4) Self");
        std::string t = UCase(Trim(Ask("Relationship to patient (M for more): ", 2).text));
        if (t == "M") {
            PrintAt(14, 0, "4) Natural child / insured has no financial responsibility");
            PrintAt(15, 0, "5) Step child      8) Employee    11) Organ Donor  14) Niece/Nephew");
            PrintAt(16, 0, "6) Foster child    9) Unknown     12) Cadaver      15) Ins'd plaintiff");
            PrintAt(17, 0, "7) Ward of court  10) Hndcpd dep. 13) Grandchild   16) Sponsored dep.");
            t = Trim(Ask("Relationship to patient: ", 2).text);
            for (int row = 14; row <= 17; ++row) qx::PositionCursorAtAndClearLine(row, 0);
            const int n = AllDigits(t) ? qx::ValInt(t) : 0;
            // The long list starts at 4 and ends at 16; 1 to 3 belong to the short list and are
            // refused here.
            if (n < 4 || n > 16) return false;
            // The same number can mean two things: 4 is a natural child in the long list and Self
            // in the short one. The flag tells RelationshipChar which list was used.
            p.relationship = pt::RelationshipChar(n, true);
        } else {
            const int n = AllDigits(t) ? qx::ValInt(t) : 0;
            // Insured #1 may choose 1 to 3; Self, 4, is open to insured #2 only.
            if (n < 1 || n > (k == 0 ? 3 : 4)) return false;
            p.relationship = pt::RelationshipChar(n, false);
        }
        Help("");
        return true;
    }
    case 5: {
        const std::string sex = UCase(Trim(Ask("Enter insured's sex: ", 1).text));
        // An empty answer is allowed and ends up as a blank; other letters ask the whole item
        // again.
        if (sex != "M" && sex != "F" && !sex.empty()) return false;
        for (;;) {
            std::string d = Trim(Ask("Enter insured's birthdate (" + BirthDefault(p) + "): ", 6).text);
            // An empty answer keeps the birth date shown in brackets, or takes "000000" when there
            // is none yet, which clears the field below.
            if (d.empty()) d = BirthDefault(p);
            if (d == "000000") {
                p.birth.clear();
                break;
            }
            qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
            // The length is tested first, so CheckDate sees only six-character dates. A bad date
            // repeats this question alone, not the one for the sex.
            if (d.size() == 6 && qx::CheckDate(d, 2) == 0) {
                p.birth = d;
                break;
            }
            qx::Flush();
            qx::Pause(2);
        }
        qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
        p.sex = sex.empty() ? " " : sex;
        return true;
    }
    case 6: {
        Help("1) Full time     4) Self employed    2) Part time     5) Retired    3) Unemployed    6) Active military duty");
        const std::string t = Trim(Ask("Insured's employment status: ", 1).text);
        // An empty answer is stored as 9, a code the menu does not offer.
        if (t.empty()) p.employment = "9";
        else if (t.size() == 1 && t[0] >= '1' && t[0] <= '6') p.employment = t;
        else return false;
        Help("");
        return true;
    }
    case 7: return AskCompany(k);
    case 8: pol.number = Ask(CompanyName(pol) + " - Policy#: ", 15).text; return true;
    case 9: {
        const std::string t = UCase(Trim(Ask("Will you accept assignment? ", 1).text));
        // Any answer other than Y, H or N is stored as a blank and not asked again; Shown then
        // displays nothing.
        pol.assignment = (t == "Y" || t == "H" || t == "N") ? t : " ";
        return true;
    }
    case 10: pol.group = Ask(CompanyName(pol) + " - Group#: ", 20).text; return true;
    case 11: pol.groupName = Ask(CompanyName(pol) + " - Group/Employer Name: ", 17).text; return true;
    case 12: pol.groupAddress = Ask(CompanyName(pol) + " - Group/Employer Address: ", 18).text; return true;
    case 13: {
        const pt::ZipAnswer z = pt::AskZip(CompanyName(pol) + " - Group/Employer Zip: ", true);
        if (!z.given) return true;
        // An answer can be given without a zip being found; then the city line alone is kept and
        // the link is emptied.
        pol.groupZip = z.zip.Found() ? z.zip.ZipLink : "";
        pol.groupCityLine = z.zip.CityLine;
        DrawScreen();
        return true;
    }
    }
    return true;
}

// An item not asked in the state the entry is in.
bool Skipped(int item)
{
    const int k = (item - 1) / kPerInsured;
    const int which = (item - 1) % kPerInsured + 1;
    const pt::InsuredEntry& p = g_entry.in.insured[k];
    const pt::PolicyEntry& pol = g_entry.in.policy[k];
    // The personal items need an insured of their own: they are passed over when there is no name
    // or when the insured is the same as the patient.
    if (which >= 2 && which <= 6 && (!p.Named() || p.Same())) return true;
    // A zip is asked for only when an address was given.
    if (which == 3) return Trim(p.address).empty();
    // The policy items need a company. For RP the number, assignment and group number are passed
    // over, but the group's name, address and zip are still asked.
    if (which >= 8) return pol.company.empty() || (pol.company == "RP" && which <= 10);
    return false;
}

void EnterItem(int item)
{
    while (!EnterOnce(item)) {
    }
    // Set only after an accepted answer, and before drawing, because ShowItem leaves out the value
    // of an item not yet asked.
    g_entry.asked[item] = true;
    ShowItem(item);
}

void FirstEntry()
{
    // One policy asks items 1 to 13 and two ask all 26; the rest can still be reached by number in
    // Correction.
    const int last = g_entry.e.policies == 2 ? kItems : kPerInsured;
    for (int item = 1; item <= last; ++item) {
        // Tested right before each item, since the answers just given, such as the name or the
        // company, decide what follows.
        if (!Skipped(item)) EnterItem(item);
    }
}

// The three checks of the combination; true when they pass.
bool Valid()
{
    // The first check that fails gives the message. Two policies with only insured #1 pass, as one
    // person may hold both.
    const auto& pol = g_entry.in.policy;
    const auto& ins = g_entry.in.insured;
    const char* fault = nullptr;
    if (pol[0].company.empty() && !pol[1].company.empty())
        fault = "You may not have an INS. CO. #2 without an INS. CO. #1";
    else if (!ins[0].Named() && ins[1].Named())
        fault = "You may not have an INSURED #2 without an INSURED #1";
    else if (!pol[0].company.empty() && pol[1].company.empty() && ins[1].Named())
        fault = "You may not have 1 Insurance Policy and 2 Policy Holders.";
    if (!fault) return true;
    EntryMessage(fault, 6);
    return false;
}

// With keep the patient's data goes back for further changes, and the first stage opens it for
// correction. Without it the transfer code is empty and the first stage begins a new patient.
[[noreturn]] void BackToFirstStage(bool keep)
{
    qx::ChainCommon& b = Block();
    b.TransferCode = keep ? pt::PackHandOver(g_entry.e) : std::string();
    qx::Chain(b.ProgramDrive + ":QXNP");
}

void Record(std::set<long>& accepted)
{
    qx::ChainCommon& b = Block();
    // Items of an insured who is no longer there are not recorded.
    for (int k = 0; k < 2; ++k)
        if (!g_entry.in.insured[k].Named() || g_entry.in.insured[k].Same()) {
            // Only the name survives, because it tells an absent insured from one who is the same
            // as the patient; address, birth date and the rest are emptied.
            const std::string name = g_entry.in.insured[k].name;
            g_entry.in.insured[k] = pt::InsuredEntry{};
            g_entry.in.insured[k].name = name;
        }
    pt::Recorded done;
    const pt::RecordOutcome o = pt::RecordWithLocks(g_entry.e, &g_entry.in, accepted, done, [&](const pt::Recorded& r) {
        qx::charges::CountBalanceForward(r, g_entry.e.balance);
    });
    // Whatever kept the patient from being recorded, the entry stays and Correction goes on with
    // it.
    if (o != pt::RecordOutcome::kRecorded) {
        DrawScreen();
        return;
    }
    pt::ShowPatientNumber(done);
    b.CurrentPatient = std::to_string(pt::PatientOfRecord(done.record));
    BackToFirstStage(false);
}

void Correction(std::set<long>& accepted)
{
    for (;;) {
        pt::ClearEntryRows();
        const FieldAnswer a = Ask("Enter NUMBER to be changed: ", 7, false);
        const std::string t = UCase(Trim(a.text));
        // Esc returns to the patient's own data, while N to the permanent record question drops
        // the patient; neither call comes back.
        if (a.esc) BackToFirstStage(true);
        if (t.empty()) {
            const std::string yes = UCase(Trim(Ask("Should a PERMANENT record be made? ", 1, false).text));
            if (yes.empty()) continue;
            if (yes == "N") BackToFirstStage(false);
            // The combination is checked only now, so the entry may be inconsistent while items
            // are being changed.
            if (yes != "Y" || !Valid()) continue;
            Record(accepted);
            continue;
        }
        if (t == "NUMBER" || t == "XNUMBER") {
            g_entry.e.special = pt::AskSpecialNumber();
            DrawScreen();
            continue;
        }
        if (!AllDigits(t) || t.size() > 2) continue;
        const int item = qx::ValInt(t);
        if (item < 1 || item > kItems) continue;
        EnterItem(item);
        // An insured or a company given now: its items not yet asked follow.
        const int last = ((item - 1) / kPerInsured + 1) * kPerInsured;
        for (int i = item + 1; i <= last; ++i)
            if (!g_entry.asked[i] && !Skipped(i)) EnterItem(i);
        // The long relationship list is written over rows 14 and 15, where items 12, 13, 25 and 26
        // stand, and then cleared; drawing all items brings them back.
        for (int i = 1; i <= kItems; ++i) ShowItem(i);
    }
}

// Needs an entry from the first stage; without one that can be unpacked it chains straight back.
// Correction does not return, so the program ends by chaining.
void Run()
{
    qx::RequireCommonBlock();
    // The error report is told the record being recorded and the special number.
    qx::ArmProgramErrorHandler([] { return static_cast<double>(pt::LastAllocatedRecord()); },
                               [] { return static_cast<double>(g_entry.e.special); });
    qx::ChainCommon& b = Block();
    const std::optional<pt::NewPatientEntry> e = pt::UnpackHandOver(b.TransferCode);
    if (!e) BackToFirstStage(false);
    g_entry.e = *e;
    // The duplicates the first stage showed; one recorded since is asked
    // about when recording.
    std::set<long> accepted =
        pt::DuplicateRecords(g_entry.e.record.name, g_entry.e.special ? pt::RecordOfPatient(g_entry.e.special) : 0);
    DrawScreen();
    FirstEntry();
    Correction(accepted);
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXNP2", [] { Run(); }); }
