/*
 * Gathers record writes in a journal and lets later reads see them before Commit. Read looks in
 * the journal first and then in the file. WriteText pads its text and goes through WriteBytes,
 * which also notes the highest record, so that Records counts appended ones.
 */
#include "charges/unitwrites.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "patients/files.h"

namespace qx::charges {

UnitWrites::UnitWrites() : journal_(LockJournal(patients::kPatientLock)) {}

std::string UnitWrites::Read(std::string_view designator, int length, long k, Loc loc) const
{
    if (const std::string* p = journal_.PendingRecord(designator, length, k)) return *p;
    const std::string path = HostPath(designator);
    if (path.empty()) Raise(Err::OE, 0, loc);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    // Records count from 1: with length 128, record 3 starts at byte 256.
    const ssize_t n = ::pread(fd, out.data(), out.size(), static_cast<off_t>(k - 1) * length);
    ::close(fd);
    if (n < 0) Raise(Err::DW, 0, loc);
    // A partial record at the end counts as absent, as in Records, whose division drops it.
    if (n < length) return {};
    return out;
}

long UnitWrites::Records(std::string_view designator, int length) const
{
    const auto it = ends_.find(HostPath(designator));
    const long long size = FileSize(designator);
    const long onDisk = size > 0 ? static_cast<long>(size / length) : 0;
    return it == ends_.end() ? onDisk : std::max(onDisk, it->second);
}

void UnitWrites::WriteText(std::string_view designator, int length, long k, std::string text, Loc loc)
{
    const std::size_t n = static_cast<std::size_t>(length);
    // Two bytes are kept for the closing CR LF; longer text raises an error instead of being cut.
    if (n < 2 || text.size() > n - 2) Raise(Err::ER, 0, loc);
    text.resize(n - 2, ' ');
    text += "\r\n";
    WriteBytes(designator, length, k, std::move(text));
}

void UnitWrites::WriteBytes(std::string_view designator, int length, long k, std::string bytes)
{
    long& end = ends_[HostPath(designator)];
    // Writing record 12 to a file of 10 makes the count 12; rewriting record 4 leaves it at 10.
    end = std::max({end, k, Records(designator, length)});
    journal_.WriteRecord(designator, length, k, std::move(bytes));
}

}  // namespace qx::charges
