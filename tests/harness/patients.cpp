// Patient data for tests, through the patient libraries.
#include "harness/patients.h"

#include <algorithm>

#include "common/recfile.h"
#include "common/strings.h"
#include "patients/alphalist.h"
#include "patients/lookup.h"
#include "patients/newdisk.h"

namespace qxt {

namespace pt = qx::patients;

// Gives the four data drives letters of their own, so a file written to the wrong drive shows up,
// which it would not with everything on A. The program, system and floppy drives stay on A.
qx::ChainCommon PatientBlock()
{
    qx::ChainCommon b = DefaultBlock();
    b.PatientFileDrive = "C";
    b.TransactionFileDrive = "D";
    b.ClinicalFileDrive = "E";
    b.AlphaFileDrive = "F";
    return b;
}

// Creates the data files at once, as Add starts by reading the PMAS header. block_ is already set
// when With uses it here.
PatientData::PatientData(const Installation& inst, qx::ChainCommon block)
    : inst_(inst), block_(std::move(block))
{
    With([] { pt::MakePatientDataDisk(1, false); });
}

// Runs body inside the installation with block_ as the current block. Since WithLayer catches the
// exceptions it reports, the saved block is put back after a failure too. Changes that body makes
// to qx::Block() are not kept in block_.
void PatientData::With(const std::function<void()>& body) const
{
    const qx::ChainCommon saved = qx::Block();
    EXPECT_TRUE(inst_.WithLayer([&] {
        qx::Block() = block_;
        body();
    }));
    qx::Block() = saved;
}

namespace {

// The group field of a policy, writing its group/employer record when it
// has one (or a group number too long for the field).
std::string GroupField(pt::PmasHeader& h, const PolicySpec& p, const std::string& forcedCity)
{
    if (p.groupRecord) return pt::GroupPointer(pt::WriteGroup(h, *p.groupRecord));
    if (p.group.size() > 9) {
        pt::GroupEmployer g;
        g.groupNumber = p.group;
        g.zip = forcedCity;
        return pt::GroupPointer(pt::WriteGroup(h, g));
    }
    return p.group;
}

// link is what the insured record passes on: the number of the next insured record, or the packed
// birth dates at the end of the chain.
pt::InsuredPerson Person(const InsuredSpec& s, const std::string& link)
{
    pt::InsuredPerson p;
    p.name = s.name;
    p.ownAddress = s.ownAddress;
    p.address = s.address;
    p.zip = s.zip;
    p.relationship = pt::RelationshipChar(s.relationship, s.extendedRelationship);
    p.link = link;
    p.sex = s.sex;
    p.employment = s.employment;
    return p;
}

}  // namespace

// Writes a patient with all the records that hang on it and returns the record number, which stays
// 0 if the allocation failed. h is a copy in memory that the writers share, so it must go to disk
// only after the last of them.
long PatientData::Add(const NewPatient& s)
{
    long rec = 0;
    With([&] {
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        const pt::Allocation a = pt::AllocatePatientRecord(m, h, s.special);
        rec = a.record;
        pt::PatientRecord r;
        r.name = s.name;
        r.address = s.address;
        // The zip "ZZZZZZZ" is the mark for a city line: the text goes into a record and the field
        // points to it.
        r.zip = s.zip == "ZZZZZZZ" ? pt::CityLinePointer(pt::WriteCityLine(h, s.cityLine)) : s.zip;
        r.birthDate = s.birth;
        r.sex = s.sex;
        r.homePhone = pt::StorePhone(s.homePhone);
        r.otherPhone = pt::StorePhone("");
        r.marital = "6";
        r.employment = "5";
        r.student = "N";
        r.release = "Y";
        r.printStatements = s.printStatements;
        r.medicalRecord = s.medicalRecord;
        r.SetNumber(&pt::PatientRecord::doctor, s.doctor);

        if (!s.policies.empty()) {
            // Group city lines first (#1, then #2), so policy #2 follows #1.
            std::vector<std::string> forced;
            for (const PolicySpec& p : s.policies)
                forced.push_back(!p.groupRecord && p.group.size() > 9
                                     ? pt::CityLinePointer(pt::WriteCityLine(h, ""))
                                     : "");
            int claims = 0;
            for (std::size_t k = 0; k < s.policies.size(); ++k) {
                const PolicySpec& p = s.policies[k];
                pt::Policy pol{p.company, p.number, GroupField(h, p, forced[k]), p.assignment};
                if (p.company == "RP") pol.number = pol.group = pol.assignment = "";
                const long at = pt::WritePolicy(h, pol, rec);
                if (k == 0) r.SetNumber(&pt::PatientRecord::policy1, at);
                // Policy #1 counts 1 and policy #2 counts 2, so the digit tells which are
                // approved: 2 is the second alone, 3 is both.
                if (p.approved) claims += k == 0 ? 1 : 2;
            }
            r.policyCount = std::to_string(s.policies.size());
            r.claimsDigit = std::to_string(claims);
            // Without a first insured, or with the name "SAME", the patient is the insured and the
            // patient's own birth date is packed.
            const std::string b1 = s.insured1 && s.insured1->name != "SAME" ? s.insured1->birth : s.birth;
            const std::string dates =
                pt::PackedBirthDates(b1, s.insured2 ? s.insured2->birth : std::string());
            // The chain is written from its end, because each record holds the number of the next.
            // With both insured, the patient points to #1, #1 to #2, and #2 holds the dates. With
            // #2 alone, insured1Ref holds its number; with neither, it holds the dates themselves.
            std::string link1 = dates;
            if (s.insured2) {
                const pt::InsuredPerson p2 = Person(*s.insured2, dates);
                link1 = pt::Digits(pt::WriteInsured(h, p2), 6);
                r.insured2Kind = pt::InsuredKind(p2);
            }
            if (s.insured1 && s.insured1->name != "SAME" && !s.insured1->name.empty()) {
                const pt::InsuredPerson p1 = Person(*s.insured1, link1);
                r.SetNumber(&pt::PatientRecord::insured1Ref, pt::WriteInsured(h, p1));
                r.insured1Kind = pt::InsuredKind(p1);
            } else {
                r.insured1Ref = link1;
            }
        }
        if (!s.balanceDate.empty()) {
            const pt::LedgerFiles files;
            // The balance forward is the only ledger entry so far, so it is both head and tail.
            r.ledgerHead = r.ledgerTail = pt::WriteBalanceForward(h, files, rec, s.balanceDate, s.balance, s.doctor);
        }
        // A head of 0 or the patient's own number means there is no other family to join.
        if (s.head != 0 && s.head != rec) {
            pt::AppendFamilyMember(m, h, s.head, rec);
            r.SetNumber(&pt::PatientRecord::familyHead, s.head);
        }
        // The allocation must be in h before WriteHeader, or the header on disk would not show it.
        pt::CommitAllocation(h, a);
        m.Write(rec, r);
        m.WriteHeader(h);
        pt::FinishAllocation(a);
        pt::AddGroupLineIfCovered(r, rec);
        // Without a balance date no ledger entry was written, so the stored balance is 0 whatever
        // s.balance says.
        pt::WriteCompanionRecords(pt::PatientOfRecord(rec), s.feeSchedule, s.balanceDate.empty() ? 0 : s.balance);
    });
    return rec;
}

void PatientData::Alphabetise()
{
    With([&] { pt::Alphabetise(qx::Block().WorkDate, pt::SortCapacity(pt::SortMemory())); });
}

pt::Appended PatientData::Append(long rec, std::vector<pt::ItemData> items)
{
    // The change is summed before the items are moved away below. An open charge of 5000, a PMT
    // account item of 2000 and a payment of 1000 give 2000. Charges with nothing open add nothing,
    // and account items other than PMT add their amount.
    std::int64_t change = 0;
    for (const pt::ItemData& d : items) {
        if (const auto* c = std::get_if<pt::ChargeItem>(&d)) change += c->open > 0 ? c->open : 0;
        if (const auto* a = std::get_if<pt::AccountItem>(&d)) change += a->kind == "PMT" ? -a->amount : a->amount;
        if (const auto* p = std::get_if<pt::PaymentItem>(&d)) change -= p->amount;
    }
    pt::Appended out;
    With([&] {
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        const pt::LedgerFiles files;
        out = pt::AppendItems(m, h, files, rec, std::move(items));
        pt::AddToBalance(pt::PatientOfRecord(rec), change);
    });
    return out;
}

pt::ChainWalk PatientData::Walk(long rec) const
{
    pt::ChainWalk w;
    With([&] {
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        w = pt::WalkChain(pt::LedgerFiles(), h, m.Read(rec).record, rec);
    });
    return w;
}

qx::charges::AppendedRecords PatientData::AppendBatch(const std::string& station,
                                                     const qx::charges::BatchAppend& r) const
{
    qx::charges::AppendedRecords out;
    With([&] { out = qx::charges::AppendToBatch(station, r); });
    return out;
}

// The header is read first, for nextFree bounds the range; the posting records start at 2.
std::vector<qx::charges::PostingRecord> PatientData::BatchRecords(const std::string& station) const
{
    std::vector<qx::charges::PostingRecord> out;
    With([&] { out = qx::charges::ReadBatch(station, 2, qx::charges::ReadBatchHeader(station).nextFree); });
    return out;
}

// The header's free field is set only when it was 0, so it keeps the first deletion: from 0,
// deleting 5 and then 7 leaves it at 5, with both at the end of the list.
void PatientData::Delete(long rec)
{
    With([&] {
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        m.WriteDeleted(rec);
        std::vector<long> del = pt::ReadDeletedList();
        del.push_back(rec);
        pt::WriteDeletedList(del);
        if (h.free == 0) {
            h.free = rec;
            m.WriteHeader(h);
        }
    });
}

pt::PmasHeader PatientData::Header() const
{
    pt::PmasHeader h;
    With([&] { h = pt::PatientMaster().ReadHeader(); });
    return h;
}

void PatientData::WriteHeader(const pt::PmasHeader& h) const
{
    With([&] { pt::PatientMaster().WriteHeader(h); });
}

pt::PatientSlot PatientData::Slot(long rec) const
{
    pt::PatientSlot s;
    With([&] { s = pt::PatientMaster().Read(rec); });
    return s;
}

pt::PatientRecord PatientData::Patient(long rec) const { return Slot(rec).record; }

// Reads the file directly, not through the layer, to show the bytes as they are on disk. Records
// count from 1, so record 1 starts at byte 0. A record past the end, or a missing file, gives "".
std::string PatientData::RawPatient(long rec) const
{
    const std::string all = inst_.ReadFile(block_.PatientFileDrive + ":PMAS").value_or("");
    const auto at = static_cast<std::size_t>(rec - 1) * pt::kPmasLength;
    return at < all.size() ? all.substr(at, pt::kPmasLength) : std::string();
}

// Balances are kept by patient number, not by PMAS record, hence the conversion; Dates does the
// same.
std::int64_t PatientData::Balance(long rec) const
{
    std::int64_t b = 0;
    With([&] { b = pt::ReadBalance(pt::PatientOfRecord(rec)); });
    return b;
}

pt::DatesRecord PatientData::Dates(long rec) const
{
    pt::DatesRecord d;
    With([&] { d = pt::ReadDates(pt::PatientOfRecord(rec)); });
    return d;
}

}  // namespace qxt
