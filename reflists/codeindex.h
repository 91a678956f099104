// Code-list index files: a record file of length 30 that keeps the codes of
// a list in key order as a doubly linked list.
//
//   record 1   header "iisii": NextFree, two reserved fields, Head, Tail
//   record 2.. entries "isii": DataRecord, Key (8 characters), Prev, Next
//
// A removed entry is written "icii" as (-1, "", Prev, Next): it stays in the
// chain in its old place and every walk passes over it. Writers hold the
// list's lock; readers (views, prints, the pick list) take none, so an insert
// writes the new entry first, then its neighbours, then the header.
//
// The routines here open their own file numbers (FreeFileNumber) and never
// collide with the caller's. Index and data file names are given with their
// drive ("A:RVSINDX"); CodeListFile() builds them from the system-file drive.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"

namespace qx {

inline constexpr int kIndexRecordLength = 30;
inline constexpr int kIndexKeyLength = 8;
// Links and NextFree are 16-bit: entries lie in records 2..32766, so NextFree
// never has to pass 32767.
inline constexpr int kLastIndexRecord = 32766;
inline constexpr int kMaxIndexEntries = kLastIndexRecord - 1;

struct IndexHeader {
    int NextFree = 2;        // record of the next entry; 2 = empty index
    int Reserved2 = 0;       // carried unchanged by every insert
    std::string Reserved3;   // carried unchanged by every insert
    int Head = 0;            // first entry in key order (0 when empty)
    int Tail = 0;            // last entry in key order (0 when empty)

    template <class Self>
    static auto Fields(Self& h)
    {
        using namespace schema;
        return std::tuple{I(h.NextFree), I(h.Reserved2), S(h.Reserved3), I(h.Head), I(h.Tail)};
    }
};

struct IndexEntry {
    int DataRecord = 0;      // record number in the data file; -1 when removed
    std::string Key;         // 8 characters; empty when removed
    int Prev = 0;            // 0 at the head
    int Next = 0;            // 0 at the tail
    bool Removed() const { return Key.empty() || DataRecord < 1; }

    template <class Self>
    static auto Fields(Self& e)
    {
        using namespace schema;
        return std::tuple{I(e.DataRecord), S(e.Key), I(e.Prev), I(e.Next)};
    }
};

// An entry together with its own record number in the index file.
struct IndexPlace {
    int Record = 0;
    IndexEntry Entry;
};

// The key cut or blank-padded to exactly 8 characters.
std::string IndexKey(std::string_view key);

// SystemFileDrive + name (":RVSINDX" -> "A:RVSINDX").
std::string CodeListFile(std::string_view name);

// Creates (or empties) an index holding only its header (2, 0, "", 0, 0).
void CreateEmptyIndexFile(std::string_view designator, Loc loc = Loc::current());

// An index kept open for a whole run (the list-maintenance programs), with
// the program's copies of Head and NextFree kept up to date by Insert.
class IndexFile {
public:
    IndexFile() = default;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    ~IndexFile();

    // Opens the index and reads its header. False (nothing open) when the file
    // cannot be opened or its header cannot be read; the list programs then
    // hand the list code with "X" to the index rebuild.
    bool Open(std::string_view designator, Loc loc = Loc::current());
    void Close();
    bool IsOpen() const { return fileNo_ != 0; }
    int FileNo() const { return fileNo_; }
    const std::string& Designator() const { return name_; }

    // The program's copies, as of the last Open, ReadHeader or Insert.
    int Head() const { return header_.Head; }
    int NextFree() const { return header_.NextFree; }
    int EntryCount() const { return header_.NextFree - 2; }
    const IndexHeader& Header() const { return header_; }
    // Reads the header again from the file (and refreshes the copies).
    const IndexHeader& ReadHeader(Loc loc = Loc::current());

    // Entry record `rec` (2..NextFree-1). A record past the end of the file
    // raises "EF" on FileNo().
    IndexEntry Read(int rec, Loc loc = Loc::current());

    // Inserts `key` for `dataRecord` in key order; a key equal to existing
    // keys goes before them. The new entry is written to record NextFree,
    // then its neighbours, then the header. When the index already holds
    // kMaxIndexEntries entries nothing is written: the message
    // "INDEX FILE IS FULL - REBUILD THE INDEX " is shown on `messageRow` and
    // the result is false.
    bool Insert(std::string_view key, int dataRecord, int messageRow = 24, Loc loc = Loc::current());

    // Marks removed the first entry (in record order) whose DataRecord is
    // `dataRecord`. False when there is none.
    bool Remove(int dataRecord, Loc loc = Loc::current());

    // Walks the live entries in key order from `start` (0 = the head; a
    // removed start entry is passed over), calling `visit` for each until it
    // returns false. Returns the record at which the walk stopped (the one
    // `visit` refused), or 0 at the end of the chain. A damaged chain (a
    // link out of range or a cycle) ends the walk. A link to the record at
    // NextFree is followed when that entry links back (an insert cut short
    // after linking it in, before its header write): no entry is hidden.
    int Walk(const std::function<bool(const IndexPlace&)>& visit, int start = 0,
             Loc loc = Loc::current());

    // All live entries in key order.
    std::vector<IndexPlace> KeyOrder(Loc loc = Loc::current());

    // Search by name: the record of the first entry whose key is not less
    // than the name padded to 8, or of the last entry; 0 when empty. The
    // listing starts there (a walk from it passes over a removed entry).
    int FindByName(std::string_view name, Loc loc = Loc::current());

    // The live neighbours of entry `rec` along the chain (0 when none).
    int NextLive(int rec, Loc loc = Loc::current());
    int PrevLive(int rec, Loc loc = Loc::current());

private:
    void WriteEntry(int rec, const IndexEntry& e);
    void WriteHeader(const IndexHeader& h);
    IndexEntry ReadLinked(int rec);
    void FinishCutInsert(IndexHeader& h);
    // The nearest live entry before `e` along the links, 0 when none.
    int PrevLiveFrom(const IndexEntry& e);
    static bool LinkValidIn(const IndexHeader& h, int rec);
    bool LinkValid(int rec) const;

    int fileNo_ = 0;
    std::string name_;
    IndexHeader header_;
};

// The forms used by the programs that add a code now and then: open the
// index, insert, close. Both raise "OE" (on the file number they opened)
// when the index cannot be opened; the caller's trap decides. Insert gives
// false when the index is full (see IndexFile::Insert).
bool InsertIndexEntry(std::string_view designator, std::string_view key, int dataRecord,
                      Loc loc = Loc::current());
bool RemoveIndexEntry(std::string_view designator, int dataRecord, Loc loc = Loc::current());
// The kept-open forms.
bool InsertIndexEntry(IndexFile& index, std::string_view key, int dataRecord);
bool RemoveIndexEntry(IndexFile& index, int dataRecord);

// The six code lists: their index and data files (without drive), the data
// record length, the lock and the group name shown while waiting for it.
struct CodeList {
    std::string_view Code;        // "PC", "IC", "DL", "IL", "ZC", "PV"
    std::string_view IndexName;   // ":RVSINDX"
    std::string_view DataName;    // ":RVS"
    int DataRecordLength;
    std::string_view LockName;    // ":RVSLOCK"
    std::string_view GroupName;   // "PROCEDURE CODE FILE"
};
// The list for a two-letter code, or nullptr.
const CodeList* FindCodeList(std::string_view code);

// The index key of one data record of `list` (its raw text), or false when
// the record is not indexed: deleted ("*"), empty, unreadable, or (":RVS")
// an old-fee copy whose code holds "~".
bool IndexKeyOfRecord(const CodeList& list, std::string_view rawRecord, std::string& key);

// Rebuilds the index of `list` from its data file on the system-file drive:
// one entry per indexed record, sorted by key (equal keys by record number),
// written to a temporary file that is then renamed into place, so readers
// see either the old index or the new one. A missing data file gives an
// empty index. Returns the number of entries.
struct RebuildResult {
    int Records = 0;   // data records read
    int Entries = 0;   // entries written
};
RebuildResult RebuildIndex(const CodeList& list, Loc loc = Loc::current());
// Whether the index's walk shows exactly the list's indexed records, in key
// order, with their keys: false for an index that an interrupted or damaged
// write left out of step with its list (it is then rebuilt).
bool IndexAgreesWithList(const CodeList& list, std::string_view dataFile, std::string_view indexFile,
                         Loc loc = Loc::current());
// The same with explicit file names (tests and benchmarks).
RebuildResult RebuildIndexFiles(const CodeList& list, std::string_view dataFile,
                                std::string_view indexFile, Loc loc = Loc::current());

}  // namespace qx
