// House cleaning, pass 5: each patient's diagnosis list copied to
// consecutive records with its one-time diagnoses, the patients' list links
// rewritten, the new files put in place.
#include <string>

#include "common/files.h"
#include "common/recfile.h"
#include "ledger/cleanpasses.h"
#include "ledger/cleanstream.h"
#include "patients/files.h"
#include "patients/master.h"

namespace qx::ledger::clean {

namespace pt = qx::patients;

namespace {

// References from this number up point into the one-time file: 1000007 means its record 7.
constexpr long kOneTimeBase = 1000000;
constexpr std::string_view kNoList = "000000";

// Prefers the new file while it still waits to be swapped in, so the header figures describe the
// files SwapDiagnoses will leave in place.
std::string Placed(std::string_view fresh, std::string_view target)
{
    const std::string f = pt::TransactionFile(fresh);
    return FileExists(f) ? f : pt::TransactionFile(target);
}

// A file of 12 records gives 13. A missing file gives 1 and is not opened.
long NextFree(const std::string& name, int length, Loc loc)
{
    if (!FileExists(name)) return 1;
    ScopedRecordFile f(name, length, loc);
    return RecordCount(f.no(), loc) + 1;
}

}  // namespace

void CompactDiagnoses(const Progress& progress, Loc loc)
{
    pt::PatientMaster master(loc);
    const pt::PmasHeader h = master.ReadHeader(loc);
    const std::string dxName = pt::TransactionFile(kDxList);
    const std::string otoName = pt::TransactionFile(kOtoDx);
    std::optional<ScopedRecordFile> dx, oto;
    // A missing file leaves its count at 0. The range checks below then fail for every number, so
    // the empty optional is never used.
    long dxCount = 0, otoCount = 0;
    if (FileExists(dxName)) {
        dx.emplace(dxName, kDxListLength, loc);
        dxCount = RecordCount(dx->no(), loc);
    }
    if (FileExists(otoName)) {
        oto.emplace(otoName, kOtoDxLength, loc);
        otoCount = RecordCount(oto->no(), loc);
    }
    RecordStream newDx(pt::TransactionFile(kNewDxList), kDxListLength, loc);
    RecordStream newOto(pt::TransactionFile(kNewOtoDx), kOtoDxLength, loc);
    std::string pointers;
    for (long rec = 2; rec < h.pmas; ++rec) {
        if (progress) progress(pt::PatientOfRecord(rec));
        const pt::PatientSlot slot = master.Read(rec, loc);
        std::vector<DxEntry> list;
        if (!slot.deleted) {
            long at = slot.record.Number(&pt::PatientRecord::dxList);
            // A list ends at its 0, at a link outside the file, and at the
            // latest after as many entries as the file holds.
            while (at >= 1 && at <= dxCount && static_cast<long>(list.size()) < dxCount) {
                const auto e = schema::ReadSchema<DxEntry>(dx->no(), at, loc);
                list.push_back(e);
                at = e.next;
            }
        }
        if (list.empty()) {
            // Deleted patients and those without a list get a line too. RewriteDiagnosisLinks
            // matches lines to records purely by order, so a line left out would shift every later
            // patient's link.
            pointers += EncodeFields("s", {std::string(kNoList)}, loc) + "\r\n";
            continue;
        }
        // Taken before the first Put, while next() is still the number the list's first entry will
        // get.
        const long first = newDx.next();
        for (std::size_t i = 0; i < list.size(); ++i) {
            DxEntry e = list[i];
            if (e.reference >= kOneTimeBase) {
                const long old = e.reference - kOneTimeBase;
                if (old >= 1 && old <= otoCount) {
                    auto d = schema::ReadSchema<OneTimeDiagnosis>(oto->no(), old, loc);
                    // The new number must be read before Put, which moves next() on.
                    e.reference = kOneTimeBase + newOto.next();
                    newOto.Put(d);
                }
            }
            e.owner = rec;
            // Before the Put, next() is this entry's own number, so the following entry stands one
            // higher. Three entries starting at record 41 link to 42, 43 and 0.
            e.next = i + 1 < list.size() ? newDx.next() + 1 : 0;
            newDx.Put(e);
        }
        pointers += EncodeFields("s", {pt::Digits(first, 6, loc)}, loc) + "\r\n";
    }
    newDx.Commit();
    newOto.Commit();
    // The pointers are written last, after both new files are committed, so they do not name
    // records that were never completed.
    const std::string path = HostPath(pt::TransactionFile(kListPointers));
    if (path.empty() || !ReplaceFile(path, pointers)) RaiseWithDetail(Err::DW, 0, "the list pointers", loc);
}

void RewriteDiagnosisLinks(const Progress& progress, Loc loc)
{
    pt::PatientMaster master(loc);
    pt::PmasHeader h = master.ReadHeader(loc);
    {
        ScopedRecordFile pointers(pt::TransactionFile(kListPointers), 0, loc);
        for (long rec = 2; rec < h.pmas; ++rec) {
            if (progress) progress(pt::PatientOfRecord(rec));
            std::string first;
            // One line is read for each record, before the test for a deleted patient, which keeps
            // the lines and the records in step.
            if (!TrapFile(pointers.no(), [&] { ReadFields(pointers.no(), "s", {first}, loc); }))
                RaiseWithDetail(Err::DC, 0, "the list pointers end before patient " + std::to_string(rec - 1), loc);
            std::string text = master.ReadText(rec, loc);
            if (text == pt::kDeletedText) continue;
            // A shorter text is padded to full length, since compare and replace at offset 155
            // would throw beyond its end.
            text.resize(pt::PatientRecord::kLength, ' ');
            if (first.size() != 6)
                RaiseWithDetail(Err::DC, 0, "the list pointer of patient " + std::to_string(rec - 1), loc);
            // Links already right are not written again, so a repeated pass only finishes what is
            // left.
            if (text.compare(155, 6, first) == 0) continue;
            text.replace(155, 6, first);  // positions 156-161
            WriteRecord(master.no(), rec, "s", {text}, loc);
        }
    }
    // This runs after the pointer file is closed and all links are done; the header then gets the
    // next free record of each new file.
    h = master.ReadHeader(loc);
    h.dxlist = NextFree(Placed(kNewDxList, kDxList), kDxListLength, loc);
    h.otodx = NextFree(Placed(kNewOtoDx, kOtoDx), kOtoDxLength, loc);
    master.WriteHeader(h, loc);
}

void SwapDiagnoses(Loc loc)
{
    const std::pair<std::string_view, std::string_view> swaps[] = {{kNewDxList, kDxList}, {kNewOtoDx, kOtoDx}};
    for (const auto& [fresh, target] : swaps) {
        const std::string f = pt::TransactionFile(fresh);
        // A new file that is no longer there counts as already moved, so the swap can be repeated
        // after stopping between the two renames. The pointers are deleted last, under the same
        // rule.
        if (FileExists(f) && !RenameFile(f, pt::TransactionFile(target)))
            RaiseWithDetail(Err::DW, 0, f + " could not take its place", loc);
    }
    const std::string pointers = pt::TransactionFile(kListPointers);
    if (FileExists(pointers) && !DeleteFile(pointers))
        RaiseWithDetail(Err::DW, 0, pointers + " could not be removed", loc);
}

}  // namespace qx::ledger::clean
