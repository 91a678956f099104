// Code-list index files: inserts in key order, removal marks, walks and the
// rebuild from the data file.
#include "reflists/codeindex.h"

#include <algorithm>
#include <cerrno>

#include "common/chain.h"
#include "common/console.h"
#include "common/drives.h"
#include "common/files.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"

namespace qx {

namespace {

constexpr std::string_view kIndexFullMessage = "INDEX FILE IS FULL - REBUILD THE INDEX ";

// True when the text holds nothing but blanks and control characters.
bool Blank(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

// One record of an index in the file's own layout: the fields, blank padded
// to 28 characters, CR LF.
std::string IndexRecordText(std::string text)
{
    const std::size_t n = kIndexRecordLength;
    if (text.size() > n - 2) Raise(Err::ER);
    text.resize(n - 2, ' ');
    text += "\r\n";
    return text;
}

}  // namespace

std::string IndexKey(std::string_view key)
{
    std::string k(key.substr(0, std::min<std::size_t>(key.size(), kIndexKeyLength)));
    k.resize(kIndexKeyLength, ' ');
    return k;
}

std::string CodeListFile(std::string_view name) { return OnDrive(Drive::SystemFiles, name); }

void CreateEmptyIndexFile(std::string_view designator, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        int f = FreeFileNumber();
        CreateRecordFile(designator, kIndexRecordLength, f);
        try {
            schema::WriteSchema(f, 1, IndexHeader{});
        } catch (...) {
            CloseFile(f);
            throw;
        }
        CloseFile(f);
    });
}

// ---------------------------------------------------------------------------
// IndexFile

IndexFile::~IndexFile()
{
    if (fileNo_ != 0 && qx::IsOpen(fileNo_)) {
        try {
            CloseFile(fileNo_);
        } catch (...) {
        }
    }
}

bool IndexFile::Open(std::string_view designator, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        Close();
        int f = FreeFileNumber();
        try {
            OpenRecordFile(designator, kIndexRecordLength, f);
        } catch (const RtError&) {
            return false;
        }
        fileNo_ = f;
        name_ = std::string(designator);
        try {
            ReadHeader();
        } catch (const RtError&) {
            Close();
            return false;
        }
        return true;
    });
}

void IndexFile::Close()
{
    if (fileNo_ != 0 && qx::IsOpen(fileNo_)) CloseFile(fileNo_);
    fileNo_ = 0;
    header_ = IndexHeader{};
}

const IndexHeader& IndexFile::ReadHeader(Loc loc)
{
    return AtCallersLine(loc, [&]() -> const IndexHeader& {
        if (fileNo_ == 0) Raise(Err::FU);
        IndexHeader h;
        schema::ReadSchema(fileNo_, 1, h);
        // A header that cannot describe an index is damaged: treat it as missing.
        if (h.NextFree < 2 || h.NextFree > kLastIndexRecord + 1) Raise(Err::EF, fileNo_);
        if (h.NextFree > 2 && (!LinkValidIn(h, h.Head) || !LinkValidIn(h, h.Tail)))
            Raise(Err::EF, fileNo_);
        header_ = std::move(h);
        return header_;
    });
}

bool IndexFile::LinkValidIn(const IndexHeader& h, int rec)
{
    return rec >= 2 && rec < h.NextFree;
}

bool IndexFile::LinkValid(int rec) const { return LinkValidIn(header_, rec); }

IndexEntry IndexFile::Read(int rec, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        IndexEntry e;
        schema::ReadSchema(fileNo_, rec, e);
        return e;
    });
}

void IndexFile::WriteEntry(int rec, const IndexEntry& e)
{
    if (e.Removed())
        schema::WriteSchema(fileNo_, rec, IndexEntry{-1, "", e.Prev, e.Next});
    else
        schema::WriteSchema(fileNo_, rec, e);
}

void IndexFile::WriteHeader(const IndexHeader& h)
{
    schema::WriteSchema(fileNo_, 1, h);
    header_ = h;
}

// Reads the entry a link names; a link outside the entries is a damaged index.
IndexEntry IndexFile::ReadLinked(int rec)
{
    if (!LinkValid(rec)) Raise(Err::EF, fileNo_);
    return Read(rec);
}

// An insert cut short after its entry was written at NextFree and linked in
// by a neighbour, before the header counted it: readers already walk through
// it (see Walk), so it is finished here, before anything else is written,
// rather than overwritten while a neighbour still links to it. An entry
// that no neighbour links to yet is left to be overwritten.
void IndexFile::FinishCutInsert(IndexHeader& h)
{
    const int nf = h.NextFree;
    if (nf > kLastIndexRecord) return;
    IndexEntry e;
    if (!TrapFile(fileNo_, [&] { e = Read(nf); }) || e.Removed()) return;
    const int p = e.Prev, s = e.Next;
    if ((p != 0 && !LinkValidIn(h, p)) || (s != 0 && !LinkValidIn(h, s)) || (p != 0 && p == s)) return;
    IndexEntry pe, se;
    if (p != 0) pe = Read(p);
    if (s != 0) se = Read(s);
    const int pNext = p != 0 ? pe.Next : h.Head;  // what stands before the cut entry's place
    const int sPrev = s != 0 ? se.Prev : h.Tail;
    const bool linked = (p != 0 && pe.Next == nf) || (s != 0 && se.Prev == nf);
    // The neighbours must still be each other's, or be linked to the entry.
    const bool fits = (pNext == s || pNext == nf) && (sPrev == p || sPrev == nf);
    if (!linked || !fits) return;
    if (p != 0 && pe.Next != nf) {
        pe.Next = nf;
        WriteEntry(p, pe);
    }
    if (s != 0 && se.Prev != nf) {
        se.Prev = nf;
        WriteEntry(s, se);
    }
    IndexHeader out = h;
    out.NextFree = nf + 1;
    if (p == 0) out.Head = nf;
    if (s == 0) out.Tail = nf;
    WriteHeader(out);
    h = out;
}

bool IndexFile::Insert(std::string_view key, int dataRecord, int messageRow, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        const std::string k = IndexKey(key);
        IndexHeader h = ReadHeader();
        FinishCutInsert(h);
        const int nf = h.NextFree;
        if (nf > kLastIndexRecord) {
            PositionCursorAtAndClearLine(messageRow, 1);
            Print(kIndexFullMessage);
            Pause(3);
            return false;
        }
        IndexEntry fresh{dataRecord, k, 0, 0};
        IndexHeader out = h;
        out.NextFree = nf + 1;

        if (nf == 2) {
            WriteEntry(2, fresh);
            out.Head = out.Tail = 2;
            WriteHeader(out);
            return true;
        }

        // The first live entry, in record order, whose key is not below the new key.
        int stop = 0;
        IndexEntry cur;
        for (int r = 2; r < nf; ++r) {
            IndexEntry e = Read(r);
            if (!e.Removed() && !(e.Key < k)) {
                stop = r;
                cur = std::move(e);
                break;
            }
        }

        if (stop == 0) {
            // Every live key is below the new one: append at the tail.
            IndexEntry tail = ReadLinked(h.Tail);
            fresh.Prev = h.Tail;
            WriteEntry(nf, fresh);
            tail.Next = nf;
            WriteEntry(h.Tail, tail);
            out.Tail = nf;
            WriteHeader(out);
            return true;
        }

        // Walk back along the links while the new key is not above the entry's,
        // or to the head. A removed entry (its empty key below every key) stops
        // the walk, and the new entry goes right after it, unless the nearest
        // live entry before it does not sort below the new key: then that
        // placement would break the key order, and the walk goes on past it.
        int at = stop;
        for (int steps = 0; cur.Prev != 0; ++steps) {
            if (steps > nf) Raise(Err::EF, fileNo_);  // a cycle
            if (cur.Removed()) {
                const int live = PrevLiveFrom(cur);
                if (live == 0 || ReadLinked(live).Key < k) break;
            } else if (!(k <= cur.Key)) {
                break;
            }
            at = cur.Prev;
            cur = ReadLinked(at);
        }

        if (!cur.Removed() && k <= cur.Key) {
            // Before the head.
            fresh.Next = at;
            WriteEntry(nf, fresh);
            cur.Prev = nf;
            WriteEntry(at, cur);
            out.Head = nf;
            WriteHeader(out);
            return true;
        }

        // After `at`, before its successor.
        const int succ = cur.Next;
        fresh.Prev = at;
        fresh.Next = succ;
        IndexEntry next;
        if (succ != 0) next = ReadLinked(succ);
        WriteEntry(nf, fresh);
        cur.Next = nf;
        WriteEntry(at, cur);
        if (succ != 0) {
            next.Prev = nf;
            WriteEntry(succ, next);
        } else {
            out.Tail = nf;
        }
        WriteHeader(out);
        return true;
    });
}

bool IndexFile::Remove(int dataRecord, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        if (dataRecord < 1) return false;
        const IndexHeader& h = ReadHeader();
        for (int r = 2; r < h.NextFree; ++r) {
            IndexEntry e = Read(r);
            if (e.DataRecord == dataRecord) {
                e.DataRecord = -1;
                e.Key.clear();
                WriteEntry(r, e);
                return true;
            }
        }
        return false;
    });
}

int IndexFile::Walk(const std::function<bool(const IndexPlace&)>& visit, int start, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        const IndexHeader& h = ReadHeader();
        int rec = start != 0 ? start : h.Head;
        const int limit = h.NextFree - 2;
        bool cutSeen = false;
        for (int steps = 0, from = 0; rec != 0 && steps < limit; ++steps) {
            IndexPlace p{rec, {}};
            if (LinkValid(rec)) {
                p.Entry = Read(rec);
            } else {
                // Only the entry at NextFree, once, linked back to where we come from.
                if (rec != h.NextFree || from == 0 || cutSeen) break;
                if (!TrapFile(fileNo_, [&] { p.Entry = Read(rec); }) || p.Entry.Prev != from) break;
                cutSeen = true;
                --steps;
            }
            if (!p.Entry.Removed() && !visit(p)) return rec;
            from = rec;
            rec = p.Entry.Next;
        }
        return 0;
    });
}

int IndexFile::PrevLiveFrom(const IndexEntry& e)
{
    int rec = e.Prev;
    for (int steps = 0; rec != 0 && LinkValid(rec) && steps < header_.NextFree; ++steps) {
        const IndexEntry p = Read(rec);
        if (!p.Removed()) return rec;
        rec = p.Prev;
    }
    return 0;
}

std::vector<IndexPlace> IndexFile::KeyOrder(Loc loc)
{
    return AtCallersLine(loc, [&]() {
        std::vector<IndexPlace> all;
        Walk([&](const IndexPlace& p) {
            all.push_back(p);
            return true;
        });
        return all;
    });
}

int IndexFile::FindByName(std::string_view name, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        const std::string k = IndexKey(name);
        const IndexHeader& h = ReadHeader();
        if (h.NextFree == 2) return 0;
        int rec = h.Head;
        for (int steps = 0; steps < h.NextFree - 2; ++steps) {
            IndexEntry e = ReadLinked(rec);
            if (!(k > e.Key) || e.Next == 0 || !LinkValid(e.Next)) break;
            rec = e.Next;
        }
        return rec;
    });
}

int IndexFile::NextLive(int rec, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        const IndexHeader& h = ReadHeader();
        for (int steps = 0; LinkValid(rec) && steps < h.NextFree - 2; ++steps) {
            rec = Read(rec).Next;
            if (LinkValid(rec) && !Read(rec).Removed()) return rec;
        }
        return 0;
    });
}

int IndexFile::PrevLive(int rec, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        const IndexHeader& h = ReadHeader();
        for (int steps = 0; LinkValid(rec) && steps < h.NextFree - 2; ++steps) {
            rec = Read(rec).Prev;
            if (LinkValid(rec) && !Read(rec).Removed()) return rec;
        }
        return 0;
    });
}

// ---------------------------------------------------------------------------
// The forms that open the index for one call.

namespace {

void OpenOrRaise(IndexFile& ix, std::string_view designator, const Loc& loc)
{
    if (ix.Open(designator)) return;
    // Report the failure on a number of our own, as the open itself would.
    Raise(FileExists(designator) ? Err::EF : Err::OE, FreeFileNumber(loc), loc);
}

}  // namespace

bool InsertIndexEntry(std::string_view designator, std::string_view key, int dataRecord, Loc loc)
{
    IndexFile ix;
    OpenOrRaise(ix, designator, loc);
    bool ok = ix.Insert(key, dataRecord);
    ix.Close();
    return ok;
}

bool RemoveIndexEntry(std::string_view designator, int dataRecord, Loc loc)
{
    IndexFile ix;
    OpenOrRaise(ix, designator, loc);
    bool ok = ix.Remove(dataRecord);
    ix.Close();
    return ok;
}

bool InsertIndexEntry(IndexFile& index, std::string_view key, int dataRecord)
{
    return index.Insert(key, dataRecord);
}

bool RemoveIndexEntry(IndexFile& index, int dataRecord) { return index.Remove(dataRecord); }

// ---------------------------------------------------------------------------
// The lists and the rebuild.

namespace {

constexpr CodeList kLists[] = {
    {"PC", ":RVSINDX", ":RVS", 60, ":RVSLOCK", "PROCEDURE CODE FILE"},
    {"IC", ":ICDINDX", ":ICD", 42, ":ICDLOCK", "ICD FILE"},
    {"DL", ":DRGINDX", ":DRUGS", 40, ":DRGLOCK", "DRUG FILE"},
    {"IL", ":INSINDX", ":INSURE", 80, ":INSLOCK", "INSURANCE FILE"},
    {"ZC", ":ZIPINDX", ":ZIP", 30, ":ZIPLOCK", "ZIP FILE"},
    {"PV", ":PRVINDX", ":PROVIDER", 65, ":PRVLOCK", "PROVIDER FILE"},
};

}  // namespace

const CodeList* FindCodeList(std::string_view code)
{
    for (const CodeList& l : kLists)
        if (l.Code == code) return &l;
    return nullptr;
}

bool IndexKeyOfRecord(const CodeList& list, std::string_view rawRecord, std::string& key)
{
    std::string first, second;
    try {
        if (list.Code == "IC" || list.Code == "DL")
            DecodeFields(rawRecord, "ss", {first, second});
        else
            DecodeFields(rawRecord, "s", {first});
    } catch (const RtError&) {
        return false;  // a damaged record is left out
    }
    if (Blank(first)) return false;
    if (list.Code != "ZC" && first == "*") return false;
    if (list.Code == "PC") {
        if (first.find('~') != std::string::npos) return false;  // an old-fee copy
        key = IndexKey(first);
    } else if (list.Code == "IC" || list.Code == "DL") {
        key = IndexKey(second);
    } else if (list.Code == "IL") {
        key = IndexKey(Mid(first, 6, kIndexKeyLength));
    } else {
        key = IndexKey(first);
    }
    return true;
}

RebuildResult RebuildIndexFiles(const CodeList& list, std::string_view dataFile,
                                std::string_view indexFile, Loc loc)
{
    return AtCallersLine(loc, [&]() {
        struct Item {
            std::string key;
            int rec;
        };
        std::vector<Item> items;
        RebuildResult result;

        // A missing data file gives an empty index; one that exists but cannot be
        // opened is an error, not an empty list.
        if (FileExists(dataFile)) {
            const int f = FreeFileNumber();
            OpenRecordFile(dataFile, list.DataRecordLength, f);
            try {
                std::string raw, key;
                for (int r = 1; r <= kLastIndexRecord + 1; ++r) {
                    if (!TrapFile(f, [&] { ReadRawRecord(f, r, raw); })) break;
                    ++result.Records;
                    if (static_cast<int>(items.size()) < kMaxIndexEntries &&
                        IndexKeyOfRecord(list, raw, key))
                        items.push_back({key, r});
                }
            } catch (...) {
                CloseFile(f);
                throw;
            }
            CloseFile(f);
        }
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.key < b.key; });

        const int n = static_cast<int>(items.size());
        std::string text;
        text.reserve(static_cast<std::size_t>(n + 1) * kIndexRecordLength);
        text += IndexRecordText(
            schema::EncodeSchema(IndexHeader{n + 2, 0, "", n > 0 ? 2 : 0, n > 0 ? n + 1 : 0}));
        for (int i = 0; i < n; ++i) {
            const int rec = i + 2;
            text += IndexRecordText(schema::EncodeSchema(
                IndexEntry{items[i].rec, items[i].key, i == 0 ? 0 : rec - 1, i == n - 1 ? 0 : rec + 1}));
        }

        const std::string target = HostPath(indexFile);
        if (target.empty()) Raise(Err::ME);
        if (!ReplaceFile(target, text)) {
            if (RefusedFile(errno)) RaiseWithDetail(Err::ME, 0, RefusedFileText(indexFile));
            Raise(Err::DW);
        }
        result.Entries = n;
        return result;
    });
}

bool IndexAgreesWithList(const CodeList& list, std::string_view dataFile, std::string_view indexFile,
                         Loc loc)
{
    return AtCallersLine(loc, [&]() {
        std::vector<std::pair<std::string, int>> listed;
        if (FileExists(dataFile)) {
            ScopedRecordFile data(dataFile, list.DataRecordLength);
            std::string raw, key;
            for (int r = 1; r <= kLastIndexRecord + 1; ++r) {
                if (!TrapFile(data.no(), [&] { ReadRawRecord(data.no(), r, raw); })) break;
                if (IndexKeyOfRecord(list, raw, key)) listed.emplace_back(key, r);
            }
        }
        IndexFile ix;
        if (!ix.Open(indexFile)) return false;
        std::vector<std::pair<std::string, int>> walked;
        try {
            ix.Walk([&](const IndexPlace& p) {
                walked.emplace_back(p.Entry.Key, p.Entry.DataRecord);
                return true;
            });
        } catch (const RtError&) {
            return false;
        }
        for (std::size_t i = 1; i < walked.size(); ++i)
            if (walked[i].first < walked[i - 1].first) return false;
        std::sort(listed.begin(), listed.end());
        std::sort(walked.begin(), walked.end());
        return listed == walked;
    });
}

RebuildResult RebuildIndex(const CodeList& list, Loc loc)
{
    return RebuildIndexFiles(list, CodeListFile(list.DataName), CodeListFile(list.IndexName), loc);
}

}  // namespace qx
