// Record files and their text encoding.
//
// Every record is text: fields in type-string order separated by ",",
// strings in double quotes (no escape), numbers in decimal. A fixed-length
// record of length n is blank-padded to n-2 characters and ended by CR LF;
// record k occupies bytes (k-1)*n .. k*n-1 and is read or written with one
// pread/pwrite, so other terminals see a write at once. Sequential files go
// through a 128-byte buffer.
#include "common/recfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "common/faults.h"
#include "common/files.h"
#include "common/numfmt.h"
#include "common/strings.h"

namespace qx {

namespace {

constexpr std::size_t kSeqBuffer = 128;
constexpr std::size_t kMaxNumberText = 126;

struct Slot {
    bool open = false;
    std::string name;
    std::string path;
    int fd = -1;
    int reclen = 0;
    // The highest record number whose bytes lie inside the range of a file
    // offset; a higher one would wrap round onto another record.
    long lastRecord = 0;
    // Sequential buffer: bytes [0, count) belong at file offset bufStart.
    std::vector<char> buf;
    long long bufStart = 0;
    std::size_t count = 0;
    std::size_t cursor = 0;
    bool dirty = false;       // holds unwritten data
    bool filledByRead = false;
    std::string rec;          // the last fixed-length record read or written
};

std::array<Slot, kMaxFileNumber + 1> g_slots;

[[noreturn]] void Fail(Err code, int fileNo, const Loc& loc)
{
    Raise(code, fileNo, loc);
}

// A read or write of the file failed: "DW", or the refusal of a name that
// is not a regular file (a FIFO opened read/write fails every positional
// read and write so).
[[noreturn]] void IoFailed(const Slot& s, int fileNo, const Loc& loc)
{
    if (errno == ESPIPE) RaiseWithDetail(Err::OE, 0, RefusedFileText(s.name), loc);
    Fail(Err::DW, fileNo, loc);
}

Slot& Check(int fileNo, const Loc& loc)
{
    if (fileNo < 1 || fileNo > kMaxFileNumber) Fail(Err::NF, fileNo, loc);
    Slot& s = g_slots[fileNo];
    if (!s.open) Fail(Err::FU, fileNo, loc);
    return s;
}

// One write of the layer: all bytes at `off`, under the fault hook.
bool WriteAll(int fd, const char* p, std::size_t n, long long off)
{
    if (!FaultBeforeWrite()) return false;
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        off += w;
    }
    FaultAfterWrite();
    return true;
}

ssize_t ReadFull(int fd, char* p, std::size_t n, long long off)
{
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, p + got, n - got, off + static_cast<long long>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

void FlushSeq(Slot& s, int fileNo, const Loc& loc)
{
    if (!s.dirty) return;
    if (!WriteAll(s.fd, s.buf.data(), s.count, s.bufStart)) IoFailed(s, fileNo, loc);
    s.bufStart += static_cast<long long>(s.count);
    s.count = s.cursor = 0;
    s.dirty = false;
}

// Appends bytes to a sequential file at its current position.
void SeqWrite(Slot& s, int fileNo, std::string_view bytes, const Loc& loc)
{
    if (s.filledByRead) {
        if (s.cursor < s.count) Fail(Err::WR, fileNo, loc);
        s.bufStart += static_cast<long long>(s.count);
        s.count = s.cursor = 0;
        s.filledByRead = false;
    }
    for (char c : bytes) {
        // Still full when the last flush failed ("DW"): try again before
        // adding, so the buffer never overflows and keeps its bytes.
        if (s.count == kSeqBuffer) FlushSeq(s, fileNo, loc);
        s.buf[s.count++] = c;
        s.dirty = true;
        if (s.count == kSeqBuffer) FlushSeq(s, fileNo, loc);
    }
}

// Byte sources for the field decoder: get() gives -1 at the end.
struct ViewSource {
    std::string_view v;
    std::size_t i = 0;
    int get() { return i < v.size() ? static_cast<unsigned char>(v[i++]) : -1; }
    int peek() const { return i < v.size() ? static_cast<unsigned char>(v[i]) : -1; }
};

struct SeqSource {
    Slot& s;
    int fileNo;
    const Loc& loc;
    bool Fill()
    {
        // Bytes written and not yet on disk are not input: they go out first
        // and reading continues behind them.
        if (!s.dirty && s.cursor < s.count) return true;
        if (s.dirty) FlushSeq(s, fileNo, loc);
        s.bufStart += static_cast<long long>(s.count);
        s.count = s.cursor = 0;
        ssize_t r = ReadFull(s.fd, s.buf.data(), kSeqBuffer, s.bufStart);
        if (r < 0) IoFailed(s, fileNo, loc);
        s.count = static_cast<std::size_t>(r);
        s.filledByRead = true;
        return s.count > 0;
    }
    int get() { return Fill() ? static_cast<unsigned char>(s.buf[s.cursor++]) : -1; }
    int peek() { return Fill() ? static_cast<unsigned char>(s.buf[s.cursor]) : -1; }
};

// Thrown inside the decoder when a field starts where the bytes have ended;
// the caller turns it into "RE" or "EF".
struct PastEnd {};
struct EndOfData {};
// A string field longer than a string value holds ("SL"); thrown as soon as
// it is, so a field without an end in a huge file never fills memory.
struct TooLong {};

// The first position at or after `i` in `v` that is not a blank: the
// padding of a fixed-length record is passed eight bytes at a time.
std::size_t SkipBlanks(std::string_view v, std::size_t i)
{
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    while (i + 8 <= v.size()) {
        std::uint64_t w;
        std::memcpy(&w, v.data() + i, 8);
        if (w != kBlanks) break;
        i += 8;
    }
    while (i < v.size() && v[i] == ' ') ++i;
    return i;
}

template <class Src>
void EndOfLine(Src& src)
{
    if (src.peek() == '\n') src.get();
}

// One field. A string `joined` to the next item ends at its closing quote:
// the next field follows at once (a separator there is passed over).
template <class Src>
void DecodeOne(Src& src, char letter, bool joined, const Out& out)
{
    int c = src.get();
    if (c < 0) throw PastEnd{};
    if (letter == 's') {
        if constexpr (std::is_same_v<Src, ViewSource>) {
            // A quoted string inside a record in memory, closed by its quote:
            // straight into the variable, whose buffer is reused; what
            // follows the quote up to the separator is skipped (an end of
            // data there goes the general way below).
            if (c == '"') {
                const std::string_view rest = src.v.substr(src.i);
                const std::size_t n = rest.size();
                const void* quote = std::memchr(rest.data(), '"', n);
                const std::size_t end = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - rest.data()) : n;
                if (end < n && !std::memchr(rest.data(), '\r', end)) {
                    if (end > kMaxString) throw TooLong{};
                    if (joined) {
                        // The next field follows the quote at once.
                        if (out.kind == Out::Str)
                            static_cast<std::string*>(out.p)->assign(rest.data(), end);
                        else
                            out.AssignString(rest.substr(0, end));
                        src.i += end + 1 + (end + 1 < n && rest[end + 1] == ',' ? 1 : 0);
                        return;
                    }
                    std::size_t sep = SkipBlanks(rest, end + 1);
                    while (sep < n && rest[sep] != ',' && rest[sep] != '\r' && rest[sep] != '\n' &&
                           rest[sep] != 26)
                        ++sep;
                    if (sep == n || rest[sep] != 26) {
                        if (out.kind == Out::Str)
                            static_cast<std::string*>(out.p)->assign(rest.data(), end);
                        else
                            out.AssignString(rest.substr(0, end));
                        std::size_t next = n;
                        if (sep < n) {
                            next = sep + 1;
                            if (rest[sep] == '\r' && next < n && rest[next] == '\n') ++next;
                        }
                        src.i += next;
                        return;
                    }
                }
            }
        }
        std::string v;
        if constexpr (std::is_same_v<Src, ViewSource>) {
            // A quoted string inside a record in memory: take the run up to
            // the closing quote or a CR at once.
            if (c == '"') {
                std::size_t end = src.i;
                while (end < src.v.size() && src.v[end] != '"' && src.v[end] != '\r') ++end;
                if (end - src.i > kMaxString) throw TooLong{};
                v.assign(src.v.substr(src.i, end - src.i));
                src.i = end;
            }
        }
        if (c == '"') {
            for (;;) {
                c = src.get();
                if (c < 0 || c == '"') break;
                if (c == '\r') {
                    EndOfLine(src);
                    out.SetString(std::move(v));
                    return;
                }
                if (v.size() == kMaxString) throw TooLong{};
                v += static_cast<char>(c);
            }
            if (c == '"' && joined) {
                if (src.peek() == ',') src.get();  // a separator all the same
            } else if (c == '"') {
                // Skip what follows the closing quote up to the separator.
                for (;;) {
                    c = src.get();
                    if (c < 0 || c == ',' || c == '\n') break;
                    if (c == '\r') {
                        EndOfLine(src);
                        break;
                    }
                    if (c == 26) throw EndOfData{};
                }
            }
        } else {
            for (;;) {
                if (c == 26) throw EndOfData{};
                if (c == ',' || c == '\n') break;
                if (c == '\r') {
                    EndOfLine(src);
                    break;
                }
                if (v.size() == kMaxString) throw TooLong{};
                v += static_cast<char>(c);
                c = src.get();
                if (c < 0) break;
            }
        }
        out.SetString(std::move(v));
        return;
    }
    if constexpr (std::is_same_v<Src, ViewSource>) {
        // A plain number inside a record in memory, perhaps followed by the
        // record's blank padding: parse the run in place and step over the
        // separator (a CR takes its LF along). Anything else (blanks inside
        // the number, ^Z) goes the general way below.
        // A run of digits with an optional sign and point (the form the
        // layer writes) is taken in the same pass: up to 15 significant
        // digits are an exact integer and a power of ten up to 22 is exact,
        // so their quotient is the correctly rounded value (as AtoF gives).
        const std::string_view v = src.v;
        std::size_t start = src.i - 1, end = start;
        std::uint64_t m = 0;
        int significant = 0, scale = 0, digits = 0;
        bool point = false, plain = true;
        const bool negative = v[start] == '-';
        if (negative) ++end;
        while (end < v.size()) {
            const char ch = v[end];
            if (ch == ',' || ch == '\r' || ch == '\n' || ch == ' ' || ch == 26) break;
            if (ch >= '0' && ch <= '9') {
                if (significant > 0 || ch != '0') ++significant;
                if (significant <= 15) m = m * 10 + static_cast<std::uint64_t>(ch - '0');
                if (point) ++scale;
                ++digits;
            } else if (ch == '.' && !point) {
                point = true;
            } else {
                plain = false;
            }
            ++end;
        }
        std::size_t next = SkipBlanks(v, end);
        if (next == v.size() || v[next] == ',' || v[next] == '\r' || v[next] == '\n') {
            if (next < v.size()) {
                bool crlf = v[next] == '\r' && next + 1 < v.size() && v[next + 1] == '\n';
                next += crlf ? 2 : 1;
            }
            src.i = next;
            static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            plain = plain && digits > 0 && end - start < 40 && significant <= 15;
            if (plain && letter != 'i' && letter != 'l' && out.kind == Out::Real && scale <= 22) {
                const double x = static_cast<double>(m) / kPow10[scale];
                *static_cast<double*>(out.p) = negative ? -x : x;
                return;
            }
            if (plain && letter == 'i' && out.kind == Out::I32 && !point && significant <= 9) {
                const std::uint64_t u = negative ? 0 - m : m;
                *static_cast<int*>(out.p) = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
                return;
            }
            out.SetNumber(letter, v.substr(start, std::min(end - start, kMaxNumberText)));
            return;
        }
    }
    std::string t;
    for (;;) {
        if (c == 26) throw EndOfData{};
        if (c == ',' || c == '\n') break;
        if (c == '\r') {
            EndOfLine(src);
            break;
        }
        if (c != ' ' && t.size() < kMaxNumberText) t += static_cast<char>(c);
        c = src.get();
        if (c < 0) break;
    }
    out.SetNumber(letter, t);
}

// Decodes the variables; returns false when the bytes ran out (PastEnd).
template <class Src>
bool DecodeAll(Src& src, std::string_view types, std::span<const Out> vars, int fileNo,
               const Loc& loc)
{
    auto v = vars.begin();
    bool pastEnd = false;
    ForEachTypeItem(
        types,
        [&](char letter, bool joined, bool) {
            if (v == vars.end()) return false;
            if (letter == 't' || letter == 'c') Fail(Err::TM, fileNo, loc);  // output only
            try {
                DecodeOne(src, letter, joined, *v);
            } catch (const PastEnd&) {
                pastEnd = true;
                return false;
            } catch (const EndOfData&) {
                Fail(Err::EF, fileNo, loc);
            } catch (const TooLong&) {
                Fail(Err::SL, fileNo, loc);
            }
            ++v;
            return true;
        },
        fileNo, loc);
    if (pastEnd) return false;
    if (v != vars.end()) Fail(Err::TM, fileNo, loc);
    return true;
}

enum class Make { kOpen, kCreate, kWork };

void OpenSlot(std::string_view name, int reclen, int fileNo, int bufferCount, Make make,
              const Loc& loc, mode_t mode = kDataFileMode)
{
    const bool create = make != Make::kOpen;
    const Err code = create ? Err::ME : Err::OE;
    if (fileNo < 1 || fileNo > kMaxFileNumber) Fail(Err::NF, fileNo, loc);
    Slot& s = g_slots[fileNo];
    if (s.open) Fail(Err::DF, fileNo, loc);
    if (bufferCount < 1 || bufferCount > 255) Fail(Err::BN, fileNo, loc);
    if (reclen < 0) Fail(code, fileNo, loc);
    std::string path = HostPath(name);
    if (path.empty()) Fail(code, fileNo, loc);
    int fd = -1;
    switch (make) {
    // No type check here (see OpenRegularFile): a FIFO is refused by IoFailed.
    case Make::kOpen: fd = OpenRegularFile(path, O_RDWR, false); break;
    case Make::kCreate: fd = CreateRegularFile(path, O_RDWR, true, mode); break;
    case Make::kWork: fd = CreateWorkFile(path, mode); break;
    }
    if (fd < 0) {
        if (RefusedFile(errno)) RaiseWithDetail(code, 0, RefusedFileText(name), loc);
        Fail(code, fileNo, loc);
    }
    s = Slot{};
    s.open = true;
    s.name = std::string(name);
    s.path = std::move(path);
    s.fd = fd;
    s.reclen = reclen;
    s.lastRecord = reclen == 0 ? 0 : static_cast<long>(std::min<long long>(
        LONG_MAX, (std::numeric_limits<off_t>::max() - reclen) / reclen + 1));
    s.buf.assign(reclen == 0 ? kSeqBuffer : 0, '\0');
}

Slot& CheckFixed(int fileNo, long k, const Loc& loc)
{
    Slot& s = Check(fileNo, loc);
    if (s.reclen == 0) Fail(Err::RU, fileNo, loc);
    if (k <= 0) Fail(Err::RI, fileNo, loc);
    return s;
}

// Pads the encoded text in s.rec to the record length and writes record k.
// A record beyond the largest file offset cannot be reached: "DW".
void WriteFixed(Slot& s, int fileNo, long k, const Loc& loc)
{
    const std::size_t n = static_cast<std::size_t>(s.reclen);
    std::string& text = s.rec;
    if (n < 2 || text.size() > n - 2) Fail(Err::ER, fileNo, loc);
    if (k > s.lastRecord) Fail(Err::DW, fileNo, loc);
    text.resize(n - 2, ' ');
    text += "\r\n";
    if (!WriteAll(s.fd, text.data(), n, static_cast<long long>(k - 1) * s.reclen))
        IoFailed(s, fileNo, loc);
}

// Reads record k whole into s.rec; raises "EF" when it is missing or
// incomplete (or beyond any file). The slot's buffer is reused so a read
// allocates nothing.
std::string_view ReadFixed(Slot& s, int fileNo, long k, const Loc& loc)
{
    if (k > s.lastRecord) Fail(Err::EF, fileNo, loc);
    std::string& rec = s.rec;
    rec.resize(static_cast<std::size_t>(s.reclen));
    ssize_t r = ReadFull(s.fd, rec.data(), rec.size(), static_cast<long long>(k - 1) * s.reclen);
    if (r < 0) IoFailed(s, fileNo, loc);
    if (static_cast<std::size_t>(r) < rec.size()) Fail(Err::EF, fileNo, loc);
    return rec;
}

template <class T>
void AppendInteger(std::string& out, T v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// Appends the encoded fields to `out`.
void EncodeInto(std::string& out, std::string_view types, std::span<const In> values,
                const Loc& loc)
{
    auto v = values.begin();
    ForEachTypeItem(
        types,
        [&](char t, bool joined, bool last) {
            if (v == values.end() || t == 't') Raise(Err::TM, 0, loc);
            switch (t) {
            case 'i': AppendInteger(out, static_cast<int16_t>(static_cast<uint16_t>(v->AsInt()))); break;
            case 'l': AppendInteger(out, static_cast<int32_t>(static_cast<uint32_t>(v->AsInt()))); break;
            case 'r': AppendRealText(out, v->AsReal(), true); break;
            default:  // 's', 'c'
                out += '"';
                if (v->kind == In::Str)
                    out.append(v->s);
                else
                    out += v->AsString();
                out += '"';
                break;
            }
            ++v;
            if (!joined && !last) out += ',';
            return true;
        },
        0, loc);
}

}  // namespace

std::string EncodeFields(std::string_view types, std::span<const In> values, Loc loc)
{
    std::string out;
    EncodeInto(out, types, values, loc);
    return out;
}

std::string EncodeRecord(std::string_view types, std::span<const In> values, int recordLength,
                         Loc loc)
{
    std::string out;
    EncodeInto(out, types, values, loc);
    const std::size_t n = static_cast<std::size_t>(recordLength);
    if (n < 2 || out.size() > n - 2) Raise(Err::ER, 0, loc);
    out.resize(n - 2, ' ');
    out += "\r\n";
    return out;
}

void DecodeFields(std::string_view bytes, std::string_view types, std::span<const Out> vars,
                  Loc loc)
{
    ViewSource src{bytes};
    if (!DecodeAll(src, types, vars, 0, loc)) Raise(Err::RE, 0, loc);
}

void CreateRecordFile(std::string_view name, int recordLength, int fileNo, int bufferCount, int,
                      Loc loc)
{
    OpenSlot(name, recordLength, fileNo, bufferCount, Make::kCreate, loc);
}

void CreateWorkRecordFile(std::string_view name, int recordLength, int fileNo, mode_t mode, Loc loc)
{
    OpenSlot(name, recordLength, fileNo, 1, Make::kWork, loc, mode);
}

void OpenRecordFile(std::string_view name, int recordLength, int fileNo, int bufferCount, int,
                    Loc loc)
{
    OpenSlot(name, recordLength, fileNo, bufferCount, Make::kOpen, loc);
}

void CloseFile(int fileNo, Loc loc)
{
    if (fileNo < 1 || fileNo > kMaxFileNumber) Fail(Err::NF, fileNo, loc);
    Slot& s = g_slots[fileNo];
    if (!s.open) Fail(Err::CU, fileNo, loc);
    bool ok = true;
    if (s.dirty) ok = WriteAll(s.fd, s.buf.data(), s.count, s.bufStart);
    int rc = ::close(s.fd);
    s = Slot{};
    if (!ok) Fail(Err::DW, fileNo, loc);
    if (rc != 0) Fail(Err::CE, fileNo, loc);
}

void CloseAndDelete(int fileNo, Loc loc)
{
    std::string path = (fileNo >= 1 && fileNo <= kMaxFileNumber) ? g_slots[fileNo].path : "";
    CloseFile(fileNo, loc);
    FaultedWrite([&] { return ::unlink(path.c_str()) == 0; });
}

void CloseAllFiles()
{
    for (int i = 1; i <= kMaxFileNumber; ++i) {
        Slot& s = g_slots[i];
        if (!s.open) continue;
        if (s.dirty) WriteAll(s.fd, s.buf.data(), s.count, s.bufStart);
        ::close(s.fd);
        s = Slot{};
    }
}

bool FlushAllFiles()
{
    bool ok = true;
    for (int i = 1; i <= kMaxFileNumber; ++i) {
        Slot& s = g_slots[i];
        if (!s.open || !s.dirty) continue;
        if (WriteAll(s.fd, s.buf.data(), s.count, s.bufStart)) {
            s.bufStart += static_cast<long long>(s.count);
            s.count = s.cursor = 0;
            s.dirty = false;
        } else {
            ok = false;
        }
    }
    return ok;
}

void CloseQuietly(int fileNo) noexcept
{
    if (!IsOpen(fileNo)) return;
    try {
        CloseFile(fileNo);
    } catch (...) {
    }
}

bool IsOpen(int fileNo)
{
    return fileNo >= 1 && fileNo <= kMaxFileNumber && g_slots[fileNo].open;
}

int FreeFileNumber(Loc loc)
{
    for (int i = kMaxFileNumber; i >= 1; --i)
        if (!g_slots[i].open) return i;
    Raise(Err::NF, 0, loc);
}

void WriteRecord(int fileNo, long k, std::string_view types, std::span<const In> values, Loc loc)
{
    Slot& s = CheckFixed(fileNo, k, loc);
    s.rec.clear();
    EncodeInto(s.rec, types, values, loc);
    WriteFixed(s, fileNo, k, loc);
}

void WriteRecordUsing(int fileNo, long k, std::string_view mask, std::initializer_list<In> values,
                      Loc loc)
{
    Slot& s = CheckFixed(fileNo, k, loc);
    s.rec = FormatUsing(mask, values, loc);
    WriteFixed(s, fileNo, k, loc);
}

void ReadRecord(int fileNo, long k, std::string_view types, std::span<const Out> vars, Loc loc)
{
    Slot& s = CheckFixed(fileNo, k, loc);
    ViewSource src{ReadFixed(s, fileNo, k, loc)};
    if (!DecodeAll(src, types, vars, fileNo, loc)) {
        struct stat st{};
        bool last = ::fstat(s.fd, &st) == 0 &&
                    st.st_size <= static_cast<long long>(k) * s.reclen;
        Fail(last ? Err::EF : Err::RE, fileNo, loc);
    }
}

void ReadRawRecord(int fileNo, long k, std::string& out, Loc loc)
{
    Slot& s = CheckFixed(fileNo, k, loc);
    std::string_view rec = ReadFixed(s, fileNo, k, loc);
    out.assign(rec.substr(0, rec.size() >= 2 ? rec.size() - 2 : 0));
}

long RecordCount(int fileNo, Loc loc)
{
    Slot& s = Check(fileNo, loc);
    if (s.reclen == 0) Fail(Err::RU, fileNo, loc);
    struct stat st{};
    if (::fstat(s.fd, &st) != 0) Fail(Err::DW, fileNo, loc);
    return static_cast<long>(st.st_size / s.reclen);
}

void WriteLine(int fileNo, std::string_view types, std::span<const In> values, Loc loc)
{
    Slot& s = Check(fileNo, loc);
    std::string text = EncodeFields(types, values, loc);
    text += "\r\n";
    if (s.reclen != 0) Fail(Err::RU, fileNo, loc);
    SeqWrite(s, fileNo, text, loc);
}

void WriteLineUsing(int fileNo, std::string_view mask, std::initializer_list<In> values, Loc loc)
{
    Slot& s = Check(fileNo, loc);
    if (s.reclen != 0) Fail(Err::RU, fileNo, loc);
    std::string text = FormatUsing(mask, values, loc);
    text += "\r\n";
    SeqWrite(s, fileNo, text, loc);
}

void PutByte(int fileNo, int code, Loc loc)
{
    Slot& s = Check(fileNo, loc);
    if (s.reclen != 0) Fail(Err::RU, fileNo, loc);
    char c = static_cast<char>(code);
    SeqWrite(s, fileNo, std::string_view(&c, 1), loc);
}

void ReadFields(int fileNo, std::string_view types, std::span<const Out> vars, Loc loc)
{
    Slot& s = Check(fileNo, loc);
    if (s.reclen != 0) Fail(Err::RU, fileNo, loc);
    SeqSource src{s, fileNo, loc};
    if (!DecodeAll(src, types, vars, fileNo, loc)) Fail(Err::EF, fileNo, loc);
}

void ReadLine(int fileNo, std::string& out, Loc loc)
{
    Slot& s = Check(fileNo, loc);
    if (s.reclen != 0) Fail(Err::RU, fileNo, loc);
    SeqSource src{s, fileNo, loc};
    std::string v;
    int c = src.get();
    if (c < 0) Fail(Err::EF, fileNo, loc);
    // One byte beyond the longest string value is kept for the CR.
    while (c >= 0 && c != '\n') {
        if (c == 26) Fail(Err::EF, fileNo, loc);
        if (v.size() > kMaxString) Fail(Err::SL, fileNo, loc);
        v += static_cast<char>(c);
        c = src.get();
    }
    if (!v.empty() && v.back() == '\r') v.pop_back();
    if (v.size() > kMaxString) Fail(Err::SL, fileNo, loc);
    out = std::move(v);
}

std::string HostPath(std::string_view name)
{
    std::string dir;
    std::string_view rest = name;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
        dir = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
        rest = name.substr(2);
    } else if (!name.empty() && name[0] == ':') {
        rest = name.substr(1);
    }
    if (rest.empty() || rest == "." || rest == "..") return {};
    for (char c : rest)
        if (c == '/' || c == '\0' || c == ':') return {};
    return dir.empty() ? std::string(rest) : dir + "/" + std::string(rest);
}

bool FileExists(std::string_view name) { return FileSize(name) >= 0; }

long long FileSize(std::string_view name)
{
    std::string path = HostPath(name);
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

bool DeleteFile(std::string_view name)
{
    std::string path = HostPath(name);
    return !path.empty() && FaultedWrite([&] { return ::unlink(path.c_str()) == 0; });
}

bool RenameFile(std::string_view from, std::string_view to)
{
    const std::string src = HostPath(from), dst = HostPath(to);
    if (src.empty() || dst.empty()) return false;
    struct stat st{};
    if (::lstat(dst.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    const int fd = OpenRegularFile(src, O_RDONLY);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced && FaultedWrite([&] { return ::rename(src.c_str(), dst.c_str()) == 0; });
}

}  // namespace qx
