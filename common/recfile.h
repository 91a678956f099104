// Record files: fixed-length record files and sequential text files, the
// text encoding every data file uses, file numbers 1..41.
#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/files.h"
#include "common/typestring.h"
#include "common/values.h"

namespace qx {

constexpr int kMaxFileNumber = 41;

// Creates (or empties) the file and opens it under `fileNo`; record length 0
// is a sequential text file. Raises "ME" when the file cannot be created.
void CreateRecordFile(std::string_view name, int recordLength, int fileNo, int bufferCount = 1,
                      int mode = 0, Loc loc = Loc::current());
// Makes a per-station work file anew (a stale file or link of that name is
// removed first, never what a link points to) and opens it; `mode` as in
// common/files.h. Raises "ME" when it cannot.
void CreateWorkRecordFile(std::string_view name, int recordLength, int fileNo,
                          mode_t mode = kDataFileMode, Loc loc = Loc::current());
// Opens an existing file read/write at position 0. Raises "OE" when it cannot.
//
// A name that is a symbolic link or not a regular file is never followed:
// the open or create raises "OE" or "ME" on no file number (so that no file
// trap takes it for a missing file), with a detail that names the file.
void OpenRecordFile(std::string_view name, int recordLength, int fileNo, int bufferCount = 1,
                    int mode = 0, Loc loc = Loc::current());
void CloseFile(int fileNo, Loc loc = Loc::current());
void CloseAndDelete(int fileNo, Loc loc = Loc::current());
// Closes every open file (at End).
void CloseAllFiles();
// Writes what the sequential buffers hold (before a chain); false when a
// write failed.
bool FlushAllFiles();
bool IsOpen(int fileNo);
// A free file number from the top of the range (41 down), for helpers that
// must not collide with their caller's numbers (1..20). Raises "NF" if none.
int FreeFileNumber(Loc loc = Loc::current());
// Closes the file when it is open, ignoring a failure to close.
void CloseQuietly(int fileNo) noexcept;

// Closes `fileNo` (if still open) when the scope ends: a routine left by an
// error does not keep its file open for a caller that traps the error.
class FileCloser {
public:
    explicit FileCloser(int fileNo) : fileNo_(fileNo) {}
    ~FileCloser() { CloseQuietly(fileNo_); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int fileNo_;
};

// A record file opened on a free file number for the length of one routine.
class ScopedRecordFile {
public:
    ScopedRecordFile(std::string_view name, int recordLength, Loc loc = Loc::current())
        : no_(FreeFileNumber(loc))
    {
        OpenRecordFile(name, recordLength, no_, 1, 0, loc);
    }
    ~ScopedRecordFile() { CloseQuietly(no_); }
    ScopedRecordFile(const ScopedRecordFile&) = delete;
    ScopedRecordFile& operator=(const ScopedRecordFile&) = delete;
    int no() const { return no_; }
    void Close(Loc loc = Loc::current()) { CloseFile(no_, loc); }

private:
    int no_;
};

// A record file made anew (emptied when it exists) on a free file number,
// open for the object's life.
class CreatedRecordFile {
public:
    CreatedRecordFile(std::string_view name, int recordLength, Loc loc = Loc::current())
        : no_(FreeFileNumber(loc))
    {
        CreateRecordFile(name, recordLength, no_, 1, 0, loc);
    }
    ~CreatedRecordFile() { CloseQuietly(no_); }
    CreatedRecordFile(const CreatedRecordFile&) = delete;
    CreatedRecordFile& operator=(const CreatedRecordFile&) = delete;
    int no() const { return no_; }
    void Close(Loc loc = Loc::current()) { CloseFile(no_, loc); }

private:
    int no_;
};

// Fixed-length records, numbered from 1.
void WriteRecord(int fileNo, long k, std::string_view types, std::span<const In> values,
    Loc loc = Loc::current());
inline void WriteRecord(int fileNo, long k, std::string_view types, std::initializer_list<In> values,
    Loc loc = Loc::current())
{
    return WriteRecord(fileNo, k, types, std::span<const In>(values.begin(), values.size()), loc);
}
void ReadRecord(int fileNo, long k, std::string_view types, std::span<const Out> vars,
    Loc loc = Loc::current());
inline void ReadRecord(int fileNo, long k, std::string_view types, std::initializer_list<Out> vars,
    Loc loc = Loc::current())
{
    return ReadRecord(fileNo, k, types, std::span<const Out>(vars.begin(), vars.size()), loc);
}
// Record k unconverted: its first n-2 bytes.
void ReadRawRecord(int fileNo, long k, std::string& s, Loc loc = Loc::current());
void WriteRecordUsing(int fileNo, long k, std::string_view mask, std::initializer_list<In> values,
                      Loc loc = Loc::current());
// Number of whole records in a fixed-length file.
long RecordCount(int fileNo, Loc loc = Loc::current());

// Sequential files.
void WriteLine(int fileNo, std::string_view types, std::span<const In> values,
    Loc loc = Loc::current());
inline void WriteLine(int fileNo, std::string_view types, std::initializer_list<In> values,
    Loc loc = Loc::current())
{
    return WriteLine(fileNo, types, std::span<const In>(values.begin(), values.size()), loc);
}
void ReadFields(int fileNo, std::string_view types, std::span<const Out> vars,
    Loc loc = Loc::current());
inline void ReadFields(int fileNo, std::string_view types, std::initializer_list<Out> vars,
    Loc loc = Loc::current())
{
    return ReadFields(fileNo, types, std::span<const Out>(vars.begin(), vars.size()), loc);
}
void ReadLine(int fileNo, std::string& s, Loc loc = Loc::current());
void WriteLineUsing(int fileNo, std::string_view mask, std::initializer_list<In> values,
                    Loc loc = Loc::current());
void PutByte(int fileNo, int code, Loc loc = Loc::current());

// The encoding itself, for tools and tests: one record's text (without
// padding or CR LF), and the decoding of a record's bytes. Decode raises
// "RE" when the bytes run out (the caller decides RE or EF) and "EF" on ^Z.
std::string EncodeFields(std::string_view types, std::span<const In> values,
    Loc loc = Loc::current());
inline std::string EncodeFields(std::string_view types, std::initializer_list<In> values,
    Loc loc = Loc::current())
{
    return EncodeFields(types, std::span<const In>(values.begin(), values.size()), loc);
}
// One whole fixed-length record as it lies on disk (padded, CR LF); "ER"
// when the text does not fit.
std::string EncodeRecord(std::string_view types, std::span<const In> values, int recordLength,
                         Loc loc = Loc::current());
inline std::string EncodeRecord(std::string_view types, std::initializer_list<In> values, int recordLength,
                                Loc loc = Loc::current())
{
    return EncodeRecord(types, std::span<const In>(values.begin(), values.size()), recordLength, loc);
}
void DecodeFields(std::string_view bytes, std::string_view types, std::span<const Out> vars,
    Loc loc = Loc::current());
inline void DecodeFields(std::string_view bytes, std::string_view types, std::initializer_list<Out> vars,
    Loc loc = Loc::current())
{
    return DecodeFields(bytes, types, std::span<const Out>(vars.begin(), vars.size()), loc);
}

// Designators and the file system. A name "X:REST" lies in the directory X
// of the installation directory (the working directory), ":REST" and "REST"
// in the installation directory itself. A name that would leave its
// directory (a "/", "..", a NUL) has no host path: HostPath returns "".
std::string HostPath(std::string_view name);
bool FileExists(std::string_view name);
// Size in bytes, -1 when the file does not exist.
long long FileSize(std::string_view name);
// Removes the file; false when it did not exist or could not be removed.
bool DeleteFile(std::string_view name);
// Gives the regular file `from` the name `to` (both designators), replacing
// a regular file of that name: synced first, then one rename, so a reader
// sees the old file or the new whole. False (nothing changed) when `from` is
// missing or no regular file, `to` is a link or no regular file, or the
// rename fails.
bool RenameFile(std::string_view from, std::string_view to);

}  // namespace qx
