// The journal of a unit of work: see journal.h.
//
// The file: "QXJOURNAL 1\n", then per write "<path length> <offset> <byte
// count>\n<path><bytes>\n", then "END <number of writes>\n". A file that does
// not read so to its end is no journal and is dropped (it cannot be a
// committed one: the commit renames only a whole, synced file).
#include "common/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/drives.h"
#include "common/faults.h"
#include "common/files.h"
#include "common/recfile.h"

namespace qx {

namespace {

constexpr std::string_view kMagic = "QXJOURNAL 1\n";

// The path is a host path already, so a journal is applied without looking up drives again.
struct JournalWrite {
    std::string path;
    long long offset = 0;
    std::string bytes;
};

// Lengths go ahead of the data, so path and bytes may hold any character, line feeds too. Path
// "/d/M", offset 210 and bytes "AB" give "4 210 2", a line feed, "/d/MAB" and a line feed.
std::string Serialize(const std::vector<JournalWrite>& writes)
{
    std::string out(kMagic);
    for (const JournalWrite& w : writes) {
        out += std::to_string(w.path.size()) + ' ' + std::to_string(w.offset) + ' ' +
               std::to_string(w.bytes.size()) + '\n';
        out += w.path;
        out += w.bytes;
        out += '\n';
    }
    out += "END " + std::to_string(writes.size()) + '\n';
    return out;
}

// Reads one number that must be followed by `end`, and moves `pos` past both. On failure `pos`
// stays. from_chars accepts a minus sign and reports overflow, so both are refused here.
bool Number(std::string_view text, std::size_t& pos, char end, long long& v)
{
    const char* b = text.data() + pos;
    const char* e = text.data() + text.size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p == b || p == e || *p != end || v < 0) return false;
    pos = static_cast<std::size_t>(p - text.data()) + 1;
    return true;
}

std::optional<std::vector<JournalWrite>> Parse(std::string_view text)
{
    if (text.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    std::size_t pos = kMagic.size();
    std::vector<JournalWrite> writes;
    // "END " is looked for only where an entry would start, and entries start with a digit, so the
    // same letters inside a record's bytes do no harm.
    while (pos < text.size() && text.substr(pos, 4) != "END ") {
        long long pathLen = 0, offset = 0, count = 0;
        if (!Number(text, pos, ' ', pathLen) || !Number(text, pos, ' ', offset) ||
            !Number(text, pos, '\n', count))
            return std::nullopt;
        // Path, bytes and the closing line feed: 4 + 2 + 1 = 7 for the entry shown at Serialize.
        const auto need = static_cast<std::size_t>(pathLen + count + 1);
        if (pathLen == 0 || text.size() - pos < need || text[pos + need - 1] != '\n') return std::nullopt;
        JournalWrite w;
        w.path = std::string(text.substr(pos, static_cast<std::size_t>(pathLen)));
        w.offset = offset;
        w.bytes = std::string(text.substr(pos + static_cast<std::size_t>(pathLen), static_cast<std::size_t>(count)));
        writes.push_back(std::move(w));
        pos += need;
    }
    if (text.substr(pos, 4) != "END ") return std::nullopt;
    pos += 4;
    long long n = 0;
    // The count must match and nothing may follow it, so a text cut short or run on is rejected
    // whole; no part of it is given to Apply.
    if (!Number(text, pos, '\n', n) || pos != text.size() || n != static_cast<long long>(writes.size()))
        return std::nullopt;
    return writes;
}

// Applies every write; false (errno set) at the first that fails.
bool Apply(const std::vector<JournalWrite>& writes)
{
    // One descriptor for each path, kept open until the end, so a file with many writes is opened
    // once.
    std::map<std::string, int> open;
    bool ok = true;
    for (const JournalWrite& w : writes) {
        auto it = open.find(w.path);
        if (it == open.end()) {
            // The type check is left out; on a FIFO the pwrite below fails and ends the run.
            int fd = OpenRegularFile(w.path, O_WRONLY, false);
            // Only a missing file is created. Any other error, such as a refused link, ends the
            // run.
            if (fd < 0 && errno == ENOENT) fd = CreateRegularFile(w.path, O_WRONLY, false);
            if (fd < 0) {
                ok = false;
                break;
            }
            it = open.emplace(w.path, fd).first;
        }
        const int fd = it->second;
        // The whole entry is one write of the fault hook, however many pwrite calls it takes.
        const bool done = FaultedWrite([&] {
            const char* p = w.bytes.data();
            std::size_t n = w.bytes.size();
            long long off = w.offset;
            while (n > 0) {
                const ssize_t r = ::pwrite(fd, p, n, off);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) return false;
                p += r;
                n -= static_cast<std::size_t>(r);
                off += r;
            }
            return true;
        });
        // Entries before this one are already in their files; they are put right by applying the
        // whole journal again, not by undoing them.
        if (!done) {
            ok = false;
            break;
        }
    }
    // The close calls may change errno, which must still tell why the write failed.
    const int saved = errno;
    for (const auto& [path, fd] : open) ::close(fd);
    errno = saved;
    return ok;
}

bool Remove(const std::string& path)
{
    // A file already gone counts as removed.
    return FaultedWrite([&] { return ::unlink(path.c_str()) == 0 || errno == ENOENT; });
}

std::string JournalPath(std::string_view name, const Loc& loc)
{
    std::string path = HostPath(name);
    if (path.empty()) RaiseWithDetail(Err::BN, 0, std::string(name) + " names no file", loc);
    return path;
}

}  // namespace

std::string LockJournal(std::string_view lockName)
{
    return OnDrive(Drive::SystemFiles, std::string(lockName) + ".JNL");
}

Journal::Journal(std::string name) : name_(std::move(name)) {}

void Journal::Write(std::string_view designator, long long offset, std::string bytes)
{
    std::string path = HostPath(designator);
    if (path.empty()) RaiseWithDetail(Err::BN, 0, std::string(designator) + " names no file");
    auto key = std::make_pair(path, offset);
    // A second write of the same size at the same place replaces the first, so a record changed
    // five times is journaled once. With another size it is added behind, and since entries are
    // applied in order, its bytes land over the older ones.
    if (auto it = index_.find(key); it != index_.end() && writes_[it->second].bytes.size() == bytes.size()) {
        writes_[it->second].bytes = std::move(bytes);
        return;
    }
    index_[key] = writes_.size();
    writes_.push_back({std::move(path), offset, std::move(bytes)});
}

void Journal::WriteRecord(std::string_view designator, int recordLength, long k, std::string bytes)
{
    // Records count from 1: record 3 of length 210 starts at byte 420. The cast comes before the
    // multiplication so that the product is made in long long.
    Write(designator, static_cast<long long>(k - 1) * recordLength, std::move(bytes));
}

// The pointer is into the gathered writes: the next Write, Drop or Commit may change or end what
// it points to, so copy what must last.
const std::string* Journal::PendingRecord(std::string_view designator, int recordLength, long k) const
{
    const auto it = index_.find({HostPath(designator), static_cast<long long>(k - 1) * recordLength});
    if (it == index_.end()) return nullptr;
    const std::string& b = writes_[it->second].bytes;
    // Bytes of another length at that offset are not a whole record and count as nothing pending.
    return b.size() == static_cast<std::size_t>(recordLength) ? &b : nullptr;
}

void Journal::Commit(Loc loc)
{
    // A unit that wrote nothing touches no file.
    if (writes_.empty()) return;
    const std::string path = JournalPath(name_, loc);
    std::vector<JournalWrite> writes;
    writes.reserve(writes_.size());
    for (Entry& e : writes_) writes.push_back({std::move(e.path), e.offset, std::move(e.bytes)});
    // Emptied before the first step that can fail, so after an error the object holds nothing and
    // a second Commit does nothing; the caller must gather the unit again.
    Drop();
    // The rename inside ReplaceFile is the commit. No data file may be touched before it.
    if (!ReplaceFile(path, Serialize(writes)))
        RaiseWithDetail(Err::DW, 0, name_ + " cannot be written: nothing of the change was made", loc);
    // The journal file is left in place on this path, for FinishJournal to apply.
    if (!Apply(writes))
        RaiseWithDetail(Err::DW, 0, name_ + " is committed but not applied: it is finished at the next take of its lock", loc);
    if (!Remove(path)) RaiseWithDetail(Err::DW, 0, name_ + " cannot be removed", loc);
}

bool FinishJournal(std::string_view name, Loc loc)
{
    const std::string path = JournalPath(name, loc);
    // A temporary file that still has its own name was never renamed, so its unit was not
    // committed and can be dropped.
    RemoveStaleReplacements(path);
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        // The usual case: no unit was left behind.
        if (errno == ENOENT) return false;
        RaiseWithDetail(Err::DW, 0, RefusedFileText(name), loc);
    }
    std::string text;
    char buf[65536];
    ssize_t n;
    // Ends at end of file with n at 0, or with n below 0 on a real error; an interrupted read is
    // repeated.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0) RaiseWithDetail(Err::DW, 0, std::string(name) + " cannot be read", loc);
    const auto writes = Parse(text);
    // A failure raises before the Remove below, so the journal stays for the next attempt.
    if (writes && !Apply(*writes))
        RaiseWithDetail(Err::DW, 0, std::string(name) + " cannot be applied", loc);
    // Reached also when Parse gave nothing: that file is removed without being applied, and the
    // result is then false.
    if (!Remove(path)) RaiseWithDetail(Err::DW, 0, std::string(name) + " cannot be removed", loc);
    return writes.has_value();
}

}  // namespace qx
