// Registration of a new patient: the hand-over between the two stages and
// the recording of all of a new patient's files.
#include "patients/registration.h"

#include <memory>
#include <vector>

#include "common/money.h"
#include "common/strings.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "patients/lookup.h"

namespace qx::patients {

namespace {

// Pads on the left to width `w`; a longer text loses its front: "42" at width 5 gets three blanks
// before it, "1234567" becomes "34567". A balance therefore has to pass AmountFitsHandOver before
// it is packed.
std::string RightAligned(std::string_view v, std::size_t w)
{
    if (v.size() >= w) return std::string(v.substr(v.size() - w));
    return std::string(w - v.size(), ' ') + std::string(v);
}

// An empty text does not count as digits, so what passes can go to stol.
bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool AmountFitsHandOver(std::int64_t cents) { return CentsText(cents).size() <= kHandOverAmountWidth; }

// UnpackHandOver reads these fields by position, so the widths must add up: 107 + 1 + 10 + 2 + 20
// + 6 + 1 + 5 + 6 + 9 + 1 + 26 = 194. A changed width has to be changed in both functions and in
// kHandOverLength.
std::string PackHandOver(const NewPatientEntry& e, Loc loc)
{
    const PatientRecord& r = e.record;
    std::string t = r.Text().substr(0, 107);
    t += Padded(r.printStatements, 1) + Padded(r.medicalRecord, 10) + Padded(r.doctor, 2) + Padded(r.employer, 20);
    t += Digits(e.head, 6, loc);
    // Written without padding, so it keeps to its one position only from 0 to 9; the reader
    // accepts 0, 1 or 2.
    t += std::to_string(e.policies);
    t += Digits(e.special, 5, loc);
    t += e.balanceDate.empty() ? std::string(6, ' ') : Padded(e.balanceDate, 6);
    t += RightAligned(e.balanceDate.empty() ? std::string() : CentsText(e.balance), kHandOverAmountWidth);
    t += std::string(1, e.feeSchedule);
    // The city line travels only with a one-time zip; otherwise 26 blanks go over and the second
    // stage starts with an empty `cityLine`.
    t += Padded(r.zip == "ZZZZZZZ" ? e.cityLine : std::string(), 26);
    return t;
}

std::optional<NewPatientEntry> UnpackHandOver(std::string_view t)
{
    if (t.size() != kHandOverLength) return std::nullopt;
    const std::string head = Mid(t, 141, 6), special = Mid(t, 148, 5), policies = Mid(t, 147, 1);
    if (!AllDigits(head) || !AllDigits(special) || (policies != "1" && policies != "2" && policies != "0"))
        return std::nullopt;
    NewPatientEntry e;
    PatientRecord& r = e.record;
    // Positions after 107 are taken from a blank record, so FromText gets a text of full length;
    // the four fields set below then replace their part of it.
    std::string text = std::string(t.substr(0, 107)) + PatientRecord().Text().substr(107);
    r = PatientRecord::FromText(text);
    r.printStatements = Mid(t, 108, 1);
    r.medicalRecord = Mid(t, 109, 10);
    r.doctor = Mid(t, 119, 2);
    r.employer = Mid(t, 121, 20);
    e.head = std::stol(head);
    e.policies = policies[0] - '0';
    e.special = std::stol(special);
    const std::string date = Mid(t, 153, 6);
    // A blank date means no balance forward, and the amount is not looked at; with a date, an
    // amount that does not parse rejects the whole hand-over.
    if (Trim(date).empty()) {
        e.balanceDate.clear();
    } else {
        const std::optional<std::int64_t> amount = ParseCents(Mid(t, 159, 9));
        if (!amount) return std::nullopt;
        e.balanceDate = date;
        e.balance = *amount;
    }
    // Index 167 is position 168, right after the amount in 159 to 167.
    e.feeSchedule = t[167];
    const std::string city = Mid(t, 169, 26);
    if (r.zip == "ZZZZZZZ") e.cityLine = Trim(city);
    return e;
}

std::set<long> DuplicateRecords(std::string_view name, long exclude, Loc loc)
{
    // Gathers the pages of the search into one set, so a patient matched twice counts once. An
    // empty page ends the loop as well as Done does.
    std::set<long> found;
    const std::unique_ptr<NameSearch> search = DuplicateSearch(name, exclude, loc);
    for (;;) {
        const std::vector<NameMatch> page = search->NextPage(loc);
        if (page.empty()) break;
        for (const NameMatch& m : page) found.insert(m.patient);
        if (search->Done()) break;
    }
    return found;
}

namespace {

// True when the person's address and zip add nothing to the patient's: each is empty or equal to
// it. WriteInsurance then leaves both out of the person's record.
bool ShortForm(const InsuredEntry& p, const PatientRecord& patient, const std::string& patientZip)
{
    const std::string address = Trim(p.address);
    return (address.empty() || address == Trim(patient.address)) && (p.zip.empty() || p.zip == patientZip);
}

// Turns the one-time mark "ZZZZZZZ" into a pointer by writing the city line; another pointer
// passes through unchanged. Each call with the mark writes a line, so it is to be called once per
// zip.
std::string Zip(PmasHeader& h, const std::string& pointer, const std::string& cityLine, const Loc& loc)
{
    if (pointer != "ZZZZZZZ") return pointer;
    return CityLinePointer(WriteCityLine(h, cityLine, loc), loc);
}

// Writes the policies and insured persons (the caller has checked that the
// numbers fit) and fills the patient's insurance block and claims digit.
void WriteInsurance(PmasHeader& h, const InsuranceEntry& in, long owner, PatientRecord& r,
                    const std::string& patientZip, const Loc& loc)
{
    const PolicyEntry* pol[2] = {&in.policy[0], &in.policy[1]};
    // A second policy without a first counts as none, and then no insured person is written
    // either.
    const int count = pol[0]->company.empty() ? 0 : (pol[1]->company.empty() ? 1 : 2);
    r.SetNumber(&PatientRecord::policyCount, count, loc);
    if (count == 0) return;

    // A group number longer than the policy's field has a group record
    // even without group or employer data; its one-time city lines first.
    std::string groupZip[2];
    bool groupRecord[2] = {false, false};
    for (int k = 0; k < count; ++k) {
        const PolicyEntry& p = *pol[k];
        groupRecord[k] = p.company != "RP" && (p.HasGroupData() || Trim(p.group).size() > 9);
        if (!groupRecord[k]) continue;
        if (!p.HasGroupData())
            groupZip[k] = CityLinePointer(WriteCityLine(h, "", loc), loc);
        else if (p.groupZip.empty())
            groupZip[k] = "";
        else
            groupZip[k] = Zip(h, p.groupZip, p.groupCityLine, loc);
    }
    int claims = 0;
    for (int k = 0; k < count; ++k) {
        const PolicyEntry& p = *pol[k];
        Policy policy{p.company, p.number, p.group, p.assignment};
        if (p.company == "RP") {
            policy.number = policy.group = policy.assignment = "";
        } else if (groupRecord[k]) {
            const GroupEmployer g{p.group, p.groupName, p.groupAddress, groupZip[k]};
            policy.group = GroupPointer(WriteGroup(h, g, loc), loc);
        }
        const long at = WritePolicy(h, policy, owner, loc);
        if (k == 0) r.SetNumber(&PatientRecord::policy1, at, loc);
        // The first policy adds 1 and the second 2, so the digit tells them apart: 3 is both
        // approved, 2 only the second.
        if (p.approved) claims += k == 0 ? 1 : 2;
    }
    r.SetNumber(&PatientRecord::claimsDigit, claims, loc);

    const InsuredEntry& i1 = in.insured[0];
    const InsuredEntry& i2 = in.insured[1];
    const bool own1 = i1.Named() && !i1.Same();
    const std::string birth1 = own1 ? i1.birth : r.birthDate;
    const std::string dates = PackedBirthDates(birth1, i2.Named() ? i2.birth : std::string());
    auto person = [&](const InsuredEntry& e, const std::string& link) {
        InsuredPerson p;
        p.name = e.name;
        p.ownAddress = !ShortForm(e, r, patientZip);
        if (p.ownAddress) {
            p.address = e.address;
            // A person with an own address but no zip shares the patient's pointer, which is
            // resolved by now, so no further city line is written.
            p.zip = Zip(h, e.zip.empty() ? patientZip : e.zip, e.cityLine, loc);
        }
        p.relationship = e.relationship;
        p.link = link;
        p.sex = e.sex;
        p.employment = e.employment;
        return p;
    };
    // The links are built from the end of the chain: insured 2 holds the packed birth dates,
    // insured 1 the number of insured 2, and the patient refers to insured 1. An absent person is
    // skipped: with insured 1 "SAME" and insured 2 at record 57 the patient's reference is
    // "000057"; with neither it is the dates themselves.
    std::string link1 = dates;
    r.SetNumber(&PatientRecord::insured2Kind, 0, loc);
    if (i2.Named()) {
        const InsuredPerson p2 = person(i2, dates);
        link1 = Digits(WriteInsured(h, p2, loc), 6, loc);
        r.insured2Kind = InsuredKind(p2);
    }
    if (own1) {
        const InsuredPerson p1 = person(i1, link1);
        r.SetNumber(&PatientRecord::insured1Ref, WriteInsured(h, p1, loc), loc);
        r.insured1Kind = InsuredKind(p1);
    } else {
        r.insured1Kind = "0";
        r.insured1Ref = link1;
    }
}

// The records the insurance writes to ":RESPARTY" and ":RESPART2".
void CountInsuranceRecords(const InsuranceEntry& in, const PatientRecord& r, const std::string& patientZip,
                           int& res, int& res2, bool& groups)
{
    const int count = in.policy[0].company.empty() ? 0 : (in.policy[1].company.empty() ? 1 : 2);
    for (int k = 0; k < count; ++k) {
        const PolicyEntry& p = in.policy[k];
        ++res;
        if (p.company == "RP" || !(p.HasGroupData() || Trim(p.group).size() > 9)) continue;
        ++res2;
        groups = true;
        // A group record without group data gets a blank city line of its own. A policy with a
        // 12-character group number and no group data thus adds 2 to `res` and 1 to `res2`.
        if (!p.HasGroupData() || p.groupZip == "ZZZZZZZ") ++res;
    }
    if (count == 0) return;
    for (const InsuredEntry& e : in.insured) {
        if (!e.Named() || e.Same()) continue;
        if (ShortForm(e, r, patientZip)) {
            ++res;
        } else {
            ++res2;
            if (e.zip == "ZZZZZZZ") ++res;
        }
    }
}

long g_lastAllocated = 0;

}  // namespace

long LastAllocatedRecord() { return g_lastAllocated; }

Recorded RecordNewPatient(const NewPatientEntry& e, const InsuranceEntry* insurance,
                          const std::function<void(const Recorded&)>& afterwards, Loc loc)
{
    PatientMaster m(loc);
    PmasHeader h = m.ReadHeader(loc);
    const Allocation a = AllocatePatientRecord(m, h, e.special, loc);
    const long rec = a.record;
    // Set before the writes below, so the number is known even when one of them fails.
    g_lastAllocated = rec;

    PatientRecord r = e.record;
    // Links and counts start empty whatever the entry's record held; the steps below fill in those
    // that apply.
    r.SetNumber(&PatientRecord::insured1Kind, 0, loc);
    r.SetNumber(&PatientRecord::insured1Ref, 0, loc);
    r.SetNumber(&PatientRecord::insured2Kind, 0, loc);
    r.SetNumber(&PatientRecord::policyCount, 0, loc);
    r.SetNumber(&PatientRecord::policy1, 0, loc);
    r.SetNumber(&PatientRecord::dxList, 0, loc);
    r.ledgerHead = r.ledgerTail = std::string(kEmptyChain);
    r.SetNumber(&PatientRecord::nextMember, 0, loc);
    r.SetNumber(&PatientRecord::familyHead, 0, loc);
    r.SetNumber(&PatientRecord::postingLink, 0, loc);
    r.SetNumber(&PatientRecord::reserved1, 0, loc);
    r.SetNumber(&PatientRecord::claimsDigit, 0, loc);
    r.SetNumber(&PatientRecord::reserved2, 0, loc);
    const int doctor = static_cast<int>(r.Number(&PatientRecord::doctor));
    // A special number can be that of the very head of family named. The patient cannot be a
    // member under its own record, so it is treated as a head.
    const long head = e.head == rec ? 0 : e.head;

    int res = r.zip == "ZZZZZZZ" ? 1 : 0, res2 = 0;
    bool groups = false;
    if (insurance) CountInsuranceRecords(*insurance, r, r.zip, res, res2, groups);
    // Stands before the unlinking and the writes below, which rely on the new numbers fitting.
    CheckNumbersFit(h, res, res2, groups, loc);

    // A special number over a live patient: the new patient takes the old
    // one's place in its family. A member leaves its predecessor's chain
    // before anything else is written; a head's chain is handed on.
    if (!a.atEnd && IsLivePatient(m, h, rec, loc)) {
        const PatientRecord old = m.Read(rec, loc).record;
        if (old.Number(&PatientRecord::familyHead) != 0)
            UnlinkFamilyMember(m, h, rec, loc);
        else if (head == 0)
            r.nextMember = old.nextMember;
    }

    const LedgerFiles files(loc);
    // Done before the insurance, whose persons may reuse this pointer in place of "ZZZZZZZ".
    r.zip = Zip(h, r.zip, e.cityLine, loc);
    if (insurance) WriteInsurance(h, *insurance, rec, r, r.zip, loc);
    Recorded out;
    out.record = rec;
    out.disk = h.diskNo;
    out.doctor = doctor;
    if (!e.balanceDate.empty()) {
        out.balanceLink = WriteBalanceForward(h, files, rec, e.balanceDate, e.balance, doctor, loc);
        // The one item is both the first and the last of its chain.
        r.ledgerHead = r.ledgerTail = out.balanceLink;
    }
    // The new record names its head here; the link from the family to it is added only after the
    // header is written.
    if (head != 0) r.SetNumber(&PatientRecord::familyHead, head, loc);
    m.Write(rec, r, loc);
    const long patient = PatientOfRecord(rec);
    WriteCompanionRecords(patient, e.feeSchedule, e.balanceDate.empty() ? 0 : e.balance, loc);

    // The header commits the number.
    CommitAllocation(h, a);
    m.WriteHeader(h, loc);
    FinishAllocation(a);

    // Links into the new record from others.
    if (head != 0) AppendFamilyMember(m, h, head, rec, loc);
    AddGroupLineIfCovered(r, rec, loc);
    out.patient = r;
    if (afterwards) afterwards(out);
    return out;
}

}  // namespace qx::patients
