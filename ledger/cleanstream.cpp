/*
 * Gathers encoded records in memory and hands them to the replacement file once at least 65,536
 * bytes have come together. Commit writes the remainder first, since the target takes only what
 * was flushed; each failure raises an error naming the file.
 */
#include "ledger/cleanstream.h"

namespace qx::ledger::clean {

namespace {
constexpr std::size_t kBlock = 1 << 16;
}  // namespace

RecordStream::RecordStream(std::string_view designator, int recordLength, Loc loc)
    : name_(designator), length_(recordLength), loc_(loc), file_(HostPath(designator))
{
    if (HostPath(designator).empty() || !file_.ok()) RaiseWithDetail(Err::ME, 0, name_ + " cannot be made", loc_);
}

void RecordStream::Append(const std::string& bytes)
{
    buffer_ += bytes;
    // Counts records, not bytes, whether or not the block has been flushed.
    ++next_;
    if (buffer_.size() >= kBlock) Flush();
}

void RecordStream::Flush()
{
    if (buffer_.empty()) return;
    if (!file_.Write(buffer_)) RaiseWithDetail(Err::DW, 0, name_ + " cannot be written", loc_);
    buffer_.clear();
}

void RecordStream::Commit()
{
    Flush();
    if (!file_.Commit()) RaiseWithDetail(Err::DW, 0, name_ + " cannot take its place", loc_);
}

}  // namespace qx::ledger::clean
