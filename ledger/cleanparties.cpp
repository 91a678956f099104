// House cleaning, pass 3: the responsible-party files copied without the
// records no patient refers to.
//
// A patient refers to ":RESPARTY" and ":RESPART2" records through his zip
// pointer ("Z" + a one-time city line) and his insurance references
// (insured #1 and #2 by kind and record, policy #1 with #2 in the record
// after it); the records refer on: insured #1's link field names insured
// #2, an insured with an address of its own and a group record may name a
// city line, a policy its group record. Each record reached is copied once
// (one map of old to new numbers for the run) and every link in the copies
// is renumbered.
#include <string>
#include <unordered_map>
#include <utility>

#include "common/drives.h"
#include "common/files.h"
#include "common/recfile.h"
#include "ledger/cleanpasses.h"
#include "ledger/cleanstream.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "patients/master.h"

namespace qx::ledger::clean {

namespace pt = qx::patients;

namespace {

// The number is read and written back with a city line; the copy of an insured person gets 0 here.
struct TextAndNumber {  // "si": a city line or an insured person, and 0
    std::string text{};
    int number = 0;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.text), schema::I(r.number)}; }
};
// The owner passes through the copy as it was read. Only the text is rewritten, when the policy
// names a group record.
struct PolicyText {  // "sr": a policy and its owner
    std::string text{};
    double owner = 0;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.text), schema::R(r.owner)}; }
};
struct PlainText {  // "s"
    std::string text{};
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.text)}; }
};

std::string ReferenceFile() { return OnDrive(Drive::SystemFiles, kReferenceFile); }

// A field of digits gives its value. An empty field, or one with any other character, gives 0,
// which the callers take as no record: "000123" gives 123, "00A123" gives 0.
long DigitsValue(std::string_view s)
{
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Copies on demand: Zip and Insurance are called patient by patient, follow the references down to
// the records they name, and append a record to the new files the first time it is reached. The
// maps answer later requests for the same old number. A new number exists only once the copy is
// made, so what a record points to is copied before the record itself.
class PartyCopy {
public:
    explicit PartyCopy(Loc loc)
        : loc_(loc),
          oldRes_(pt::PatientFile(pt::kResparty), pt::kRespartyLength, loc),
          oldRes2_(pt::PatientFile(pt::kRespart2), pt::kRespart2Length, loc),
          newRes_(pt::PatientFile(kNewResparty), pt::kRespartyLength, loc),
          newRes2_(pt::PatientFile(kNewRespart2), pt::kRespart2Length, loc),
          resCount_(RecordCount(oldRes_.no(), loc)),
          res2Count_(RecordCount(oldRes2_.no(), loc))
    {
    }

    // The new zip pointer for `zip`: a city line is copied.
    std::string Zip(const std::string& zip)
    {
        // Text that does not begin with Z names no record here and goes back unchanged.
        if (zip.empty() || zip[0] != 'Z') return zip;
        const long old = pt::CityLineRecord(zip);
        if (!InRes(old)) return std::string(pt::kEmptyChain);  // a city line that is not there
        return pt::CityLinePointer(CopyCityLine(old), loc_);
    }

    // The new text of positions 108-122 of a patient record.
    std::string Insurance(const pt::PatientRecord& p)
    {
        // The fields are worked on as copies and joined again at the end. p.insured2Kind is still
        // consulted further down, because kind2 may have become "0" by then.
        std::string kind1 = p.insured1Kind, ref1 = p.insured1Ref, kind2 = p.insured2Kind;
        std::string count = p.policyCount, policy = p.policy1;
        long old1 = (kind1 == "1" || kind1 == "2") ? DigitsValue(ref1) : 0;
        std::optional<pt::InsuredPerson> insured1;
        if (old1 > 0) insured1 = ReadInsured(kind1, old1);
        // A reference to a record outside the old file becomes none. ref1 is cleared as well, so
        // that the fallback for insured #2 below finds 0 and does not take this dead number for
        // its own.
        if (old1 > 0 && !insured1) {
            kind1 = "0";
            ref1 = "000000";
            old1 = 0;
        }
        // Insured #2 is named by insured #1's link field, or by 109-114
        // when there is no insured #1.
        long new2 = 0;
        if (kind2 == "1" || kind2 == "2") {
            const long old2 = DigitsValue(insured1 ? insured1->link : ref1);
            // Insured #2 is copied before #1, since the copy of #1 must hold the new number.
            // Passing 0 leaves the link field of insured #2 as it is.
            new2 = old2 > 0 ? CopyInsured(kind2, old2, 0) : 0;
            if (new2 == 0) kind2 = "0";
        }
        if (old1 > 0) {
            ref1 = pt::Digits(CopyInsured(kind1, old1, new2), 6, loc_);
        } else if (kind1 == "0" && (p.insured2Kind == "1" || p.insured2Kind == "2")) {
            // The field now carries insured #2: with kinds "0" and "2", 000045 means record 45 of
            // ":RESPART2", and if its copy lands on record 7 the field becomes 000007.
            ref1 = new2 > 0 ? pt::Digits(new2, 6, loc_) : "000000";
        }
        // A count other than "1" or "2" means no policy to copy, and the policy field then stays
        // as it was.
        const long policies = count == "1" ? 1 : count == "2" ? 2 : 0;
        const long oldPolicy = DigitsValue(policy);
        if (policies > 0 && oldPolicy > 0) {
            const long n = CopyPolicies(oldPolicy, policies);
            if (n > 0) {
                policy = pt::Digits(n, 6, loc_);
            } else {
                // A policy reference beyond the old file is dropped together with its count, so
                // that no count is left standing without a record.
                count = "0";
                policy = "000000";
            }
        }
        // The parts are 1 + 6 + 1 + 1 + 6 = 15 characters, the length RewriteReferences insists on
        // before it writes.
        return kind1 + ref1 + kind2 + count + policy;
    }

    void Commit()
    {
        newRes_.Commit();
        newRes2_.Commit();
    }

private:
    // Record numbers start at 1, so the 0 that DigitsValue gives for a bad field fails this test
    // too.
    bool InRes(long r) const { return r >= 1 && r <= resCount_; }
    bool InRes2(long r) const { return r >= 1 && r <= res2Count_; }

    long CopyCityLine(long old)
    {
        if (auto it = res_.find(old); it != res_.end()) return it->second;
        const auto line = schema::ReadSchema<TextAndNumber>(oldRes_.no(), old, loc_);
        const long n = newRes_.next();
        newRes_.Put(line);
        res_.emplace(old, n);
        return n;
    }

    std::optional<pt::InsuredPerson> ReadInsured(const std::string& kind, long old)
    {
        const bool own = kind == "2";
        // The range test stands before the read, so that a stale number ends as no insured instead
        // of a read past the file.
        if (own ? !InRes2(old) : !InRes(old)) return std::nullopt;
        const std::string text = own ? schema::ReadSchema<PlainText>(oldRes2_.no(), old, loc_).text
                                     : schema::ReadSchema<TextAndNumber>(oldRes_.no(), old, loc_).text;
        return pt::InsuredPerson::FromText(text, own);
    }

    // `insured2`: the new record of insured #2 that insured #1's link field
    // names (0: the field is kept, it holds the birth dates).
    long CopyInsured(const std::string& kind, long old, long insured2)
    {
        const bool own = kind == "2";
        // The map must go with the file: each old file has its own numbering, and record 12 of one
        // is not record 12 of the other.
        auto& map = own ? res2_ : res_;
        if (auto it = map.find(old); it != map.end()) return it->second;
        std::optional<pt::InsuredPerson> person = ReadInsured(kind, old);
        if (!person) return 0;
        // Only a record with an address of its own has a zip to renumber. A city line it names is
        // appended to ":NEWRES", so the number taken from ":NEWRES2" below is not disturbed.
        if (own) person->zip = Zip(person->zip);
        if (insured2 > 0) person->link = pt::Digits(insured2, 6, loc_);
        long n = 0;
        if (own) {
            n = newRes2_.next();
            newRes2_.Put(PlainText{person->Text()});
        } else {
            n = newRes_.next();
            newRes_.Put(TextAndNumber{person->Text(), 0});
        }
        map.emplace(old, n);
        return n;
    }

    long CopyGroup(long old)
    {
        if (auto it = res2_.find(old); it != res2_.end()) return it->second;
        if (!InRes2(old)) return 0;
        pt::GroupEmployer g = pt::GroupEmployer::FromText(schema::ReadSchema<PlainText>(oldRes2_.no(), old, loc_).text);
        g.zip = Zip(g.zip);
        const long n = newRes2_.next();
        newRes2_.Put(PlainText{g.Text()});
        res2_.emplace(old, n);
        return n;
    }

    // Policy #1 at `old` and, for two, #2 after it: copied side by side.
    long CopyPolicies(long old, long count)
    {
        if (auto it = res_.find(old); it != res_.end()) return it->second;
        if (!InRes(old)) return 0;
        if (count == 2 && !InRes(old + 1)) count = 1;
        // Both policies are finished in memory before either is written. CopyGroup may append a
        // city line to ":NEWRES", the file the policies go to, and that line would otherwise land
        // between #1 and #2. With 40 as the next number and one city line copied on the way, the
        // line takes 40 and the policies 41 and 42.
        std::vector<PolicyText> policies;
        for (long k = 0; k < count; ++k) {
            PolicyText t = schema::ReadSchema<PolicyText>(oldRes_.no(), old + k, loc_);
            pt::Policy p = pt::Policy::FromText(t.text);
            if (const long g = p.GroupRecord(); g > 0) {
                const long ng = CopyGroup(g);
                if (ng > 0) p.group = pt::GroupPointer(ng, loc_);
                t.text = p.Text();
            }
            policies.push_back(std::move(t));
        }
        // The loop below appends nothing but the policies, so #1 becomes record n and #2 record n
        // + 1.
        const long n = newRes_.next();
        for (long k = 0; k < count; ++k) {
            res_.emplace(old + k, newRes_.next());
            newRes_.Put(policies[static_cast<std::size_t>(k)]);
        }
        return n;
    }

    Loc loc_;
    // Declared before the counts: members are initialised in this order, and the counts are taken
    // through these open files.
    ScopedRecordFile oldRes_, oldRes2_;
    RecordStream newRes_, newRes2_;
    long resCount_, res2Count_;
    // res_ serves city lines, insured persons and policies alike, since all three are records of
    // ":RESPARTY". res2_ serves insured persons with an address and group records.
    std::unordered_map<long, long> res_, res2_;
};

}  // namespace

// One walk over the master collects the new references and, through PartyCopy, the records behind
// them; the files are completed after the loop. The master is only read here, and its patients
// change in RewriteReferences.
void CopyResponsibleParties(const Progress& progress, Loc loc)
{
    pt::PatientMaster master(loc);
    const pt::PmasHeader h = master.ReadHeader(loc);
    PartyCopy copy(loc);
    RecordStream refs(ReferenceFile(), kReferenceLength, loc);
    // Patients start at record 2 of the master. An empty record 1 keeps both numberings equal, so
    // the references of master record 2 are in record 2 here.
    refs.Put(NewReferences{});
    std::string deleted;
    // h.pmas is the next free record, so the last patient stands at h.pmas - 1.
    for (long rec = 2; rec < h.pmas; ++rec) {
        if (progress) progress(pt::PatientOfRecord(rec));
        const pt::PatientSlot slot = master.Read(rec, loc);
        NewReferences r;
        if (slot.deleted) {
            // One record number a line, in rising order. SwapResponsibleParties takes the first
            // entry for the header's free field.
            deleted += EncodeFields("r", {static_cast<double>(rec)}, loc) + "\r\n";
        } else {
            r.zip = copy.Zip(slot.record.zip);
            r.insurance = copy.Insurance(slot.record);
        }
        // A deleted patient gets a record with empty fields; leaving it out would shift the
        // references of everyone after him.
        refs.Put(r);
    }
    copy.Commit();
    refs.Commit();
    const std::string del = HostPath(pt::PatientFile(kNewDeletedList));
    if (del.empty() || !ReplaceFile(del, deleted)) RaiseWithDetail(Err::DW, 0, "the new deleted list", loc);
    // Emptied last, when the other results are in place. RebuildTransactions reads this list, so
    // it cannot be run again from it after this point.
    const std::string clean = HostPath(OnDrive(Drive::SystemFiles, kCleanFile));
    if (clean.empty() || !ReplaceFile(clean, "")) RaiseWithDetail(Err::DW, 0, "the cleaning list", loc);
}

bool CopyFilesPresent()
{
    // The new files are tested only for presence, since they may be empty when no patient refers
    // to a record. The reference file holds at least its filler record.
    return FileSize(ReferenceFile()) > 0 && FileExists(pt::PatientFile(kNewResparty)) &&
           FileExists(pt::PatientFile(kNewRespart2));
}

bool ReferencesComplete(Loc loc)
{
    pt::PatientMaster master(loc);
    const pt::PmasHeader h = master.ReadHeader(loc);
    ScopedRecordFile refs(ReferenceFile(), kReferenceLength, loc);
    // With h.pmas at 5 the patients are records 2 to 4, and the file must hold 4 records, the
    // filler included.
    return RecordCount(refs.no(), loc) >= h.pmas - 1;
}

void RewriteReferences(const Progress& progress, Loc loc)
{
    pt::PatientMaster master(loc);
    const pt::PmasHeader h = master.ReadHeader(loc);
    ScopedRecordFile refs(ReferenceFile(), kReferenceLength, loc);
    for (long rec = 2; rec < h.pmas; ++rec) {
        if (progress) progress(pt::PatientOfRecord(rec));
        std::string text = master.ReadText(rec, loc);
        if (text == pt::kDeletedText) continue;
        const auto r = schema::ReadSchema<NewReferences>(refs.no(), rec, loc);
        // Stops before anything is overwritten if the record has no usable references, such as the
        // empty one put for a patient who was deleted when the copy was made.
        if (r.insurance.size() != 15 || r.zip.size() != 7)
            RaiseWithDetail(Err::DC, 0, "the new references of patient " + std::to_string(rec - 1), loc);
        // Padding keeps the offsets below inside the text; compare and replace throw when the
        // start lies past the end.
        text.resize(pt::PatientRecord::kLength, ' ');
        if (text.compare(45, 7, r.zip) == 0 && text.compare(107, 15, r.insurance) == 0) continue;
        text.replace(45, 7, r.zip);        // positions 46-52
        text.replace(107, 15, r.insurance);  // positions 108-122
        WriteRecord(master.no(), rec, "s", {text}, loc);
    }
}

// Belongs after RewriteReferences: until then the master holds old numbers, which do not fit the
// new files.
void SwapResponsibleParties(Loc loc)
{
    // The new files, or their targets once renamed.
    const auto placed = [](std::string_view fresh, std::string_view target) {
        const std::string f = pt::PatientFile(fresh);
        // After a rename the content stands under the target name, so a second run counts the same
        // records and writes the same header.
        return FileExists(f) ? f : pt::PatientFile(target);
    };
    const auto nextFree = [&](const std::string& name, int length) {
        // A missing file counts as empty and gives 1; a file of 120 records gives 121.
        if (!FileExists(name)) return 1L;
        ScopedRecordFile f(name, length, loc);
        return RecordCount(f.no(), loc) + 1;
    };
    pt::PatientMaster master(loc);
    pt::PmasHeader h = master.ReadHeader(loc);
    h.res = nextFree(placed(kNewResparty, pt::kResparty), pt::kRespartyLength);
    h.res2 = nextFree(placed(kNewRespart2, pt::kRespart2), pt::kRespart2Length);
    h.free = 0;
    {
        const std::string del = placed(kNewDeletedList, pt::kDel);
        if (FileSize(del) > 0) {
            ScopedRecordFile f(del, 0, loc);
            double first = 0;
            // A first entry that cannot be read leaves free at 0.
            if (TrapFile(f.no(), [&] { ReadFields(f.no(), "r", {first}, loc); })) h.free = static_cast<long>(first);
        }
    }
    master.WriteHeader(h, loc);
    const std::pair<std::string_view, std::string_view> swaps[] = {
        {kNewResparty, pt::kResparty}, {kNewRespart2, pt::kRespart2}, {kNewDeletedList, pt::kDel}};
    for (const auto& [fresh, target] : swaps) {
        const std::string f = pt::PatientFile(fresh);
        // A new file that is missing counts as already moved, and its target is left alone.
        if (FileExists(f) && !RenameFile(f, pt::PatientFile(target)))
            RaiseWithDetail(Err::DW, 0, f + " could not take its place", loc);
    }
    const std::string refs = ReferenceFile();
    if (FileExists(refs) && !DeleteFile(refs)) RaiseWithDetail(Err::DW, 0, refs + " could not be removed", loc);
}

}  // namespace qx::ledger::clean
