// The common block, its binary form across a chain, the caller state record
// "TMPV" + station, and Chain.
#include "common/chain.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/console.h"
#include "common/faults.h"
#include "common/files.h"
#include "common/locks.h"
#include "common/runtime.h"
#include "common/recfile.h"
#include "common/session.h"
#include "common/strings.h"
#include "common/terminal.h"

namespace qx {

namespace {

ChainCommon g_block;
std::string g_chainedFrom;
std::string g_missing;
std::string g_pendingMissing;
std::string g_errorSource;
std::string g_pendingErrorSource;

constexpr std::string_view kMagic("QXCB2\n", 6);

// Visits the 50 items in order with a string, integer or real visitor.
template <class B, class S, class I, class R>
void ForEachItem(B& b, S&& s, I&& i, R&& r)
{
    schema::ForEachField(b, [&](auto letter, auto& item) {
        if constexpr (letter == 's')
            s(item);
        else if constexpr (letter == 'i')
            i(item);
        else
            r(item);
    });
}

void PutU32(std::string& o, uint32_t v)
{
    for (int k = 0; k < 4; ++k) o += static_cast<char>((v >> (8 * k)) & 0xff);
}

struct Reader {
    std::string_view d;
    std::size_t i = 0;
    bool ok = true;
    uint32_t U32()
    {
        if (d.size() - i < 4) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(d[i + k])) << (8 * k);
        i += 4;
        return v;
    }
    std::string Str()
    {
        uint32_t n = U32();
        if (!ok || d.size() - i < n) {
            ok = false;
            return {};
        }
        std::string s(d.substr(i, n));
        i += n;
        return s;
    }
};

std::string StripProgramName(std::string_view name, std::string* drive)
{
    std::string n(name);
    if (n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':') {
        if (drive) *drive = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(n[0]))));
        n = n.substr(2);
    } else if (!n.empty() && n[0] == ':') {
        n = n.substr(1);
    }
    if (n.size() > 4) {
        std::string ext = UCase(n.substr(n.size() - 4));
        if (ext == ".EXE" || ext == ".COM") n.resize(n.size() - 4);
    }
    return n;
}

std::string OwnDirectory()
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

ChainCommon& Block() { return g_block; }

const std::string& ChainedFrom() { return g_chainedFrom; }
const std::string& ChainMissingProgram() { return g_missing; }
void SetChainMissingProgram(std::string_view name) { g_pendingMissing = std::string(name); }
const std::string& ChainErrorSource() { return g_errorSource; }
void SetChainErrorSource(std::string_view source) { g_pendingErrorSource = std::string(source); }

std::string EncodeCommonBlock(const ChainCommon& b, std::string_view caller, std::string_view missing,
                              std::string_view pendingInput, std::string_view errorSource)
{
    std::string o(kMagic);
    for (std::string_view s : {caller, missing, errorSource}) {
        PutU32(o, static_cast<uint32_t>(s.size()));
        o.append(s);
    }
    ForEachItem(
        b,
        [&](const std::string& s) {
            PutU32(o, static_cast<uint32_t>(s.size()));
            o += s;
        },
        [&](const int& v) { PutU32(o, static_cast<uint32_t>(v)); },
        [&](const double& v) {
            char raw[8];
            std::memcpy(raw, &v, 8);
            o.append(raw, 8);
        });
    if (!pendingInput.empty()) {
        PutU32(o, static_cast<uint32_t>(pendingInput.size()));
        o.append(pendingInput);
    }
    return o;
}

bool DecodeCommonBlock(std::string_view bytes, ChainCommon& out, BlockEnvelope* envelope)
{
    if (bytes.substr(0, kMagic.size()) != kMagic) return false;
    Reader r{bytes, kMagic.size()};
    BlockEnvelope e;
    e.caller = r.Str();
    e.missing = r.Str();
    e.errorSource = r.Str();
    ChainCommon b;
    ForEachItem(
        b, [&](std::string& s) { s = r.Str(); },
        [&](int& v) { v = static_cast<int32_t>(r.U32()); },
        [&](double& v) {
            if (r.d.size() - r.i < 8) {
                r.ok = false;
                return;
            }
            std::memcpy(&v, r.d.data() + r.i, 8);
            r.i += 8;
        });
    if (!r.ok) return false;
    e.pendingInput = r.i < r.d.size() ? r.Str() : std::string();
    if (!r.ok) return false;
    out = std::move(b);
    if (envelope) *envelope = std::move(e);
    return true;
}

bool WriteCommonBlockFile(const std::string& path, const ChainCommon& b, std::string_view caller)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::string data = EncodeCommonBlock(b, caller);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

namespace {

// The most a block can take: every string item at the longest string value
// and the keys read ahead. A source that holds more (a device, a huge file)
// is no block; reading stops there.
constexpr std::size_t kMaxBlockBytes = 64 * (kMaxString + 8);

// Up to kMaxBlockBytes + 1 bytes from `fd`; false on a read error.
bool ReadCapped(int fd, std::string& data)
{
    char buf[8192];
    off_t off = 0;
    while (data.size() <= kMaxBlockBytes) {
        ssize_t n = ::pread(fd, buf, sizeof buf, off);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        off += n;
    }
    return data.size() <= kMaxBlockBytes;
}

}  // namespace

bool ReadCommonBlockFile(const std::string& path, ChainCommon& b, BlockEnvelope* envelope)
{
    // A regular file only: a directory, a FIFO or a device is no block.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    std::string data;
    const bool ok = ReadCapped(fd, data);
    ::close(fd);
    return ok && DecodeCommonBlock(data, b, envelope);
}

namespace {
void Adopt(BlockEnvelope& e)
{
    g_chainedFrom = std::move(e.caller);
    g_missing = std::move(e.missing);
    g_errorSource = std::move(e.errorSource);
}
}  // namespace

bool LoadCommonBlockFromEnvironment()
{
    const char* v = std::getenv("QX_COMMON");
    if (!v || !*v) return false;
    std::string source(v);
    ::unsetenv("QX_COMMON");  // programs started from here get no block
    std::string data;
    if (source.rfind("fd:", 0) == 0) {
        int fd = std::atoi(source.c_str() + 3);
        if (fd < 3) return false;
        const bool read = ReadCapped(fd, data);
        ::close(fd);
        if (!read) return false;
        BlockEnvelope e;
        if (!DecodeCommonBlock(data, g_block, &e)) return false;
        for (auto it = e.pendingInput.rbegin(); it != e.pendingInput.rend(); ++it)
            UnreadInputByte(static_cast<unsigned char>(*it));
        Adopt(e);
        return true;
    }
    BlockEnvelope e;
    if (!ReadCommonBlockFile(source, g_block, &e)) return false;
    Adopt(e);
    return true;
}

std::string ProgramPath(std::string_view name)
{
    std::string drive;
    std::string n = StripProgramName(name, &drive);
    if (n.empty()) return {};
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return {};
    if (drive.empty()) drive = g_block.ProgramDrive;
    if (drive.empty()) return OwnDirectory() + "/" + n;
    return HostPath(drive.substr(0, 1) + ":" + n);
}

void Chain(std::string_view name, Loc loc)
{
    std::string shortName = StripProgramName(name, nullptr);
    std::string path = ProgramPath(name);
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(path.c_str(), X_OK) != 0) {
        SetChainMissingProgram(shortName);
        Raise(Err::CH, 0, loc);
    }
    // The block goes to a memory file first: when that fails, the program
    // goes on as it was, its files open and the keys typed ahead kept.
    int fd = ::memfd_create("qxcommon", 0);
    if (fd < 0) Raise(Err::CH, 0, loc);
    const std::string ahead = TakeUnreadInput();
    auto putBack = [&ahead] {
        for (auto it = ahead.rbegin(); it != ahead.rend(); ++it)
            UnreadInputByte(static_cast<unsigned char>(*it));
    };
    std::string data = EncodeCommonBlock(g_block, ProgramName(), g_pendingMissing, ahead, g_pendingErrorSource);
    if (::pwrite(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) {
        ::close(fd);
        putBack();
        Raise(Err::CH, 0, loc);
    }
    Flush();
    if (PrinterIsOn()) PrinterOff();
    // The program's files stay open (their descriptors close on exec), so a
    // chain that fails leaves it as it was; only what its buffers hold must
    // reach the files first.
    if (!FlushAllFiles()) {
        ::close(fd);
        putBack();
        Raise(Err::DW, 0, loc);
    }
    // Locks not handed on are given back. Past this point only the exec
    // itself can fail, and then the program goes on without them.
    GiveBackHeldLocks();
    std::string env = "fd:" + std::to_string(fd);
    ::setenv("QX_COMMON", env.c_str(), 1);
    FaultHandOverToChain();
    PassSessionOnChain();
    HandTerminalOver(true);
    char* argv[] = {shortName.data(), nullptr};
    ::execv(path.c_str(), argv);
    // Not started: undo and report.
    putBack();
    KeepSessionAfterFailedChain();
    ::unsetenv("QX_COMMON");
    ::close(fd);
    TakeTerminalBack();
    SetChainMissingProgram(shortName);
    Raise(Err::CH, 0, loc);
}

void WriteCallerState(const CallerStateRecord& r, Loc loc)
{
    std::string name = "TMPV" + r.block.TerminalNumber;
    int f = FreeFileNumber(loc);
    // Made anew and owner-only from the start: the record holds the security code.
    CreateWorkRecordFile(name, 0, f, kPrivateFileMode, loc);
    FileCloser guard(f);  // a failed write does not keep the file number
    schema::WriteSchemaLine(f, r, loc);
    CloseFile(f, loc);
}

CallerStateRecord ReadCallerState(std::string_view station, int items, Loc loc)
{
    CallerStateRecord r;
    int f = FreeFileNumber(loc);
    OpenRecordFile("TMPV" + std::string(station), 0, f, 1, 0, loc);
    auto read = [&] { schema::ReadSchemaFields(f, r, loc, items >= 52 ? 52 : 51); };
    try {
        read();
    } catch (...) {
        CloseAndDelete(f, loc);
        throw;
    }
    CloseAndDelete(f, loc);
    return r;
}

}  // namespace qx
