// The drug-treatment and allergy chains and their heads in ":PMAS2".
#include "patients/clinical.h"

#include <algorithm>

#include "common/journal.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "reflists/codeindex.h"

namespace qx::patients {

namespace {

// Turns the 7 characters at offset `at` into a record number, so "0000012" gives 12. Text too
// short for the field, or any character that is not a digit, gives 0, which the walks take as an
// empty chain. Seven digits stay below 10,000,000, so the sum cannot overflow.
long HeadAt(std::string_view pmas2, std::size_t at)
{
    if (pmas2.size() < at + 7) return 0;
    const std::string_view digits = pmas2.substr(at, 7);
    long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string WithHead(std::string pmas2, std::size_t at, long head, Loc loc)
{
    // Filling up to kPmas2Digits first keeps the replace inside the string. An empty text given
    // allergy head 25 becomes all zeros except characters 8-14, "0000025".
    if (pmas2.size() < kPmas2Digits) pmas2 += std::string(kPmas2Digits - pmas2.size(), '0');
    pmas2.replace(at, 7, Digits(head, 7, loc));
    return pmas2;
}

// Entries lie in records 2 .. the file's last. A walk ends at a record it
// has met before, so it takes at most as many steps as there are entries.
template <class Entry>
std::vector<ChainEntry<Entry>> Walk(const std::string& file, int length, long head, Loc loc)
{
    std::vector<ChainEntry<Entry>> out;
    if (head < 2 || !FileExists(file)) return out;
    ScopedRecordFile f(file, length, loc);
    const long count = RecordCount(f.no(), loc);
    // Indexed by record number itself, hence the extra place. The max guards the size against a
    // negative count.
    std::vector<bool> met(static_cast<std::size_t>(std::max(count, 0L)) + 1, false);
    for (long next = head; next >= 2 && next <= count && !met[static_cast<std::size_t>(next)];) {
        met[static_cast<std::size_t>(next)] = true;
        ChainEntry<Entry> e{next, {}};
        schema::ReadSchema(f.no(), next, e.entry, loc);
        // The link is taken out before `e` is moved into the result.
        const double link = e.entry.next;
        out.push_back(std::move(e));
        // The range is tested while the link is still a double, because casting a value that does
        // not fit a long is undefined. With 12 records a link of 13 becomes 0 and ends the loop;
        // NaN fails both tests and ends it too.
        next = link >= 2 && link <= static_cast<double>(count) ? static_cast<long>(link) : 0;
    }
    return out;
}

std::string Pmas2Bytes(const std::string& pmas2, Loc loc)
{
    return EncodeRecord("c", {pmas2}, kPmas2Length, loc);
}

// A whole record of the layout as it lies on disk.
template <class Rec>
std::string RecordBytes(const Rec& r, int length, Loc loc)
{
    return schema::WithValues(
        r, [&](std::span<const In> v) { return EncodeRecord(schema::TypeOf<Rec>(), v, length, loc); });
}

// Both chains are recorded here; `drugs` picks the head that is read and replaced. With old head
// 12, first free record 20 and three entries, 20 links to 21, 21 to 22 and 22 to 12; record 1 then
// holds 23 and the patient's head 20.
template <class Entry>
long Record(const std::string& file, int length, long patient, std::vector<Entry>& entries, bool drugs, Loc loc)
{
    if (entries.empty()) return 0;
    if (!FileExists(file)) MakeClinicalLists(loc);
    ScopedRecordFile f(file, length, loc);
    NextFreeRecord free;
    schema::ReadSchema(f.no(), 1, free, loc);
    // A stored number that is no usable record falls back to 2. The upper bound keeps the cast
    // within a 32-bit long.
    long first = free.next >= 2 && free.next < 1e9 ? static_cast<long>(free.next) : 2;
    // The file's real length outranks record 1: if that says 8 and the file already holds 11
    // records, recording starts at 12, so no existing entry is overwritten.
    if (first <= RecordCount(f.no(), loc)) first = RecordCount(f.no(), loc) + 1;
    f.Close(loc);

    // Read again under the lock: only this chain's head changes.
    std::string pmas2 = ReadClinicalLinks(patient, loc);
    const ClinicalHeads heads = HeadsOf(pmas2);
    const long oldHead = drugs ? heads.drugs : heads.allergies;
    pmas2 = drugs ? WithDrugHead(pmas2, first, loc) : WithAllergyHead(pmas2, first, loc);

    const long count = static_cast<long>(entries.size());
    // From here the writes go through the journal, and the commit below makes them count together.
    // Entries, free-record number and head must stay in one journal, or a head could name an entry
    // that was not written.
    Journal j(LockJournal(kClinicalLock));
    for (long k = 0; k < count; ++k) {
        Entry& e = entries[static_cast<std::size_t>(k)];
        // Two numberings meet here: the entry stores the ":PMAS" record, while the ":PMAS2" write
        // below uses the patient number itself as its record. For patient 41 that is 42 in the
        // entry and record 41 in ":PMAS2".
        e.patientRecord = static_cast<double>(RecordOfPatient(patient));
        e.next = static_cast<double>(k + 1 < count ? first + k + 1 : oldHead);
        j.WriteRecord(file, length, first + k, RecordBytes(e, length, loc));
    }
    j.WriteRecord(file, length, 1, RecordBytes(NextFreeRecord{static_cast<double>(first + count)}, length, loc));
    j.WriteRecord(ClinicalFile(kPmas2), kPmas2Length, patient, Pmas2Bytes(pmas2, loc));
    j.Commit(loc);
    return first;
}

}  // namespace

// The entries are taken by value because Record fills in their patient and link fields.
long RecordDrugTreatments(long patient, std::vector<DrugTreatment> entries, Loc loc)
{
    return Record(DrugTreatmentFileName(), kDrugTreatmentLength, patient, entries, true, loc);
}

long RecordAllergies(long patient, std::vector<Allergy> entries, Loc loc)
{
    return Record(AllergyFileName(), kAllergyLength, patient, entries, false, loc);
}

// `record` is the entry's place in the file, as ChainEntry carries it, not its number in a
// listing. The date is stored as given, so the caller must have checked it.
void DiscontinueDrugTreatment(long record, std::string_view date, Loc loc)
{
    ScopedRecordFile f(DrugTreatmentFileName(), kDrugTreatmentLength, loc);
    DrugTreatment t;
    schema::ReadSchema(f.no(), record, t, loc);
    t.discontinued = std::string(date);
    schema::WriteSchema(f.no(), record, t, loc);
    f.Close(loc);
}

std::string DrugTreatmentFileName() { return ClinicalFile(kDrugTreatmentFile); }
std::string AllergyFileName() { return ClinicalFile(kAllergyFile); }

std::string ReadClinicalLinks(long patient, Loc loc)
{
    std::string s;
    const std::string file = ClinicalFile(kPmas2);
    if (patient >= 1 && FileExists(file)) {
        ScopedRecordFile f(file, kPmas2Length, loc);
        // A patient past the end or a failed read clears the text, and the padding below turns
        // that into zeros, so both chains read as empty and no error reaches the caller.
        if (patient > RecordCount(f.no(), loc) || TrapAny([&] { ReadRecord(f.no(), patient, "s", {s}, loc); }))
            s.clear();
    }
    if (s.size() < kPmas2Digits) s += std::string(kPmas2Digits - s.size(), '0');
    return s.substr(0, kPmas2Digits);
}

ClinicalHeads HeadsOf(std::string_view pmas2) { return {HeadAt(pmas2, 0), HeadAt(pmas2, 7)}; }

std::string WithDrugHead(std::string pmas2, long head, Loc loc) { return WithHead(std::move(pmas2), 0, head, loc); }
std::string WithAllergyHead(std::string pmas2, long head, Loc loc) { return WithHead(std::move(pmas2), 7, head, loc); }

std::vector<ChainEntry<DrugTreatment>> WalkDrugTreatments(long head, Loc loc)
{
    return Walk<DrugTreatment>(DrugTreatmentFileName(), kDrugTreatmentLength, head, loc);
}

std::vector<ChainEntry<Allergy>> WalkAllergies(long head, Loc loc)
{
    return Walk<Allergy>(AllergyFileName(), kAllergyLength, head, loc);
}

std::vector<ChainEntry<DrugTreatment>> ReadDrugTreatments(long patient, Loc loc)
{
    return WalkDrugTreatments(HeadsOf(ReadClinicalLinks(patient, loc)).drugs, loc);
}

std::vector<ChainEntry<Allergy>> ReadAllergies(long patient, Loc loc)
{
    return WalkAllergies(HeadsOf(ReadClinicalLinks(patient, loc)).allergies, loc);
}

namespace {

// The result is dereferenced at once, so the code list table must keep its "DL" entry.
const CodeList& DrugList() { return *FindCodeList("DL"); }
std::string DrugListFile() { return CodeListFile(DrugList().DataName); }

// Looks through the records in order and returns the first match. Both sides are padded, so a
// short code matches its stored form; removed and unreadable records are passed over and do not
// stop the search.
int FindCodeIn(int no, std::string_view code, long last, Loc loc)
{
    const std::string wanted = PadCode(code);
    const long n = std::min(RecordCount(no, loc), last);
    for (long r = 1; r <= n; ++r) {
        CodeRecord c;
        if (TrapAny([&] { c = ReadCodeRecord(no, r, loc); }) || c.Deleted()) continue;
        if (PadCode(c.Code) == wanted) return static_cast<int>(r);
    }
    return 0;
}

}  // namespace

int FindDrugCode(std::string_view code, Loc loc)
{
    const std::string file = DrugListFile();
    if (!FileExists(file)) return 0;
    ScopedRecordFile f(file, DrugList().DataRecordLength, loc);
    return FindCodeIn(f.no(), code, ListLimitOfInstallation(), loc);
}

DrugCodeAdd AddDrugCode(std::string_view code, std::string_view name, Loc loc)
{
    const CodeList& list = DrugList();
    const std::string file = DrugListFile();
    if (!FileExists(file)) {
        const int no = FreeFileNumber(loc);
        CreateRecordFile(file, list.DataRecordLength, no, 1, 0, loc);
        CloseFile(no, loc);
    }
    ScopedRecordFile f(file, list.DataRecordLength, loc);
    // Looked up again although the caller has usually done so: another station may have added the
    // code before this one got the lock.
    if (const int used = FindCodeIn(f.no(), code, kListScanLimit, loc)) return {DrugCodeAdd::kAlreadyRecorded, used};
    const int rec = FindFreeRecord(f.no(), ListLimitOfInstallation(), loc);
    if (rec == 0) return {DrugCodeAdd::kListFull, 0};
    WriteCodeRecord(f.no(), rec, CodeRecord{PadCode(code), std::string(name)}, loc);
    f.Close(loc);
    const std::string index = CodeListFile(list.IndexName);
    // The list is closed by now with the new code in it, which a rebuild depends on, as it is
    // given only the list and not the new name.
    if (FileExists(index))
        InsertIndexEntry(index, name, rec, loc);
    else
        RebuildIndex(list, loc);
    return {DrugCodeAdd::kAdded, rec};
}

std::optional<CodeRecord> ReadDrug(long index, Loc loc)
{
    const CodeList& drugs = *FindCodeList("DL");
    const std::string file = CodeListFile(drugs.DataName);
    if (index < 1 || !FileExists(file)) return std::nullopt;
    ScopedRecordFile f(file, drugs.DataRecordLength, loc);
    if (index > RecordCount(f.no(), loc)) return std::nullopt;
    CodeRecord r;
    // A read error counts as no such drug, so a listing can go on with a blank name.
    if (TrapAny([&] { r = ReadCodeRecord(f.no(), index, loc); }) || r.Deleted()) return std::nullopt;
    return r;
}

}  // namespace qx::patients
