// The scratch installation: drive directories, installed programs, files by
// designator, the test block, and the recordings of the double RECORDER.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/recfile.h"
#include "harness/harness.h"

namespace fs = std::filesystem;

namespace qxt {

namespace {

// An empty TMPDIR counts as unset. Otherwise the base would be "" and the scratch directory would
// land directly under the root.
std::string TempBase()
{
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// stat follows symbolic links, so a link counts when the file it leads to is a regular executable.
// A directory often has its x bit set, hence the S_ISREG test.
bool IsExecutableFile(const fs::path& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The recording file: entries "QXREC\n" followed by fields "<length>\n<bytes>\n":
// received ("1"/"0"), the encoded block (with caller and missing program),
// the number of arguments and each argument, then "1" and the caller state
// (its encoded block, CallerPatient as text, HelpKey) or "0".
struct FieldReader {
    std::string_view d;
    std::size_t i = 0;
    bool ok = true;
    // Reads one field and moves i past its closing newline. With "3\nABC\n" at i = 0, nl is 1,
    // room is 4 and n is 3; d[5] is the newline, so the field is "ABC" and i becomes 6. On damage
    // it returns "" and leaves i where it was, so later calls fail at the same place and ok stays
    // false.
    std::string Field()
    {
        std::size_t nl = d.find('\n', i);
        if (nl == std::string_view::npos) {
            ok = false;
            return {};
        }
        std::string len(d.substr(i, nl - i));
        char* end = nullptr;
        unsigned long n = std::strtoul(len.c_str(), &end, 10);
        // n < room - 1 without n + 1, which a damaged length could overflow.
        const std::size_t room = d.size() - (nl + 1);
        // The order of these tests matters: room == 0 must be ruled out before room - 1, which
        // would wrap around, and n must be in range before d is indexed with it.
        if (len.empty() || *end || room == 0 || n > room - 1 || d[nl + 1 + n] != '\n') {
            ok = false;
            return {};
        }
        std::string v(d.substr(nl + 1, n));
        i = nl + 1 + n + 1;
        return v;
    }
};

}  // namespace

// The block a test starts from, returned by value so that each test can alter its own. All drives
// point to A, where InstallProgram also puts programs by default. Members not set here keep what
// ChainCommon gives them.
qx::ChainCommon DefaultBlock()
{
    qx::ChainCommon b;
    b.WorkDate = "123126";
    b.SecurityCode = "ABC";
    b.FollowUpPrompts = "11";
    b.SingleUser = 1;
    b.TerminalNumber = "1";
    b.ProgramDrive = b.SystemFileDrive = b.PatientFileDrive = b.TransactionFileDrive = "A";
    b.ClinicalFileDrive = b.AlphaFileDrive = b.FloppyDrive = "A";
    b.TutorialMode = 1;
    // The two literals are joined by the compiler. The second starts with the comma, so the list
    // runs on as "BI,SC,AD".
    b.AuthorizedCodes =
        "PL,RN,ML,AL,AS,RL,IC,IL,PC,PV,ZC,DL,DS,CD,FR,PS,NP,PI,DI,AC,BA,PP,SB,TR,AF,AR,PR,CP,BR,CB,EF,BI"
        ",SC,AD";
    b.ListLimit = 32000;
    // The screen sequences are the ANSI ones: 2J clears the screen, 0J clears from the cursor to
    // the end, 7m and 0m switch reverse video on and off.
    b.ClearScreenSeq = "\x1b[2J";
    b.CursorLeadIn = "ANSI";
    b.ColumnOffset = 1;
    b.RowOffset = 1;
    b.ClearToEndSeq = "\x1b[0J";
    b.ReverseOnSeq = "\x1b[7m";
    b.ReverseOffSeq = "\x1b[0m";
    b.RowFirst = 1;
    b.TimingFactor = 0;
    return b;
}

// Makes bytes readable in failure messages. A backslash is doubled so that a literal "\x41" in the
// data cannot be mistaken for an escaped byte. Bytes 00 and E9 come out as \x00 and \xe9.
std::string Printable(std::string_view bytes)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The loop variable must be unsigned: as a signed char, E9 would be negative and c >> 4 would
    // index before the start of hex.
    for (unsigned char c : bytes) {
        if (c == 0x1b)
            out += "\\e";
        else if (c == '\\')
            out += "\\\\";
        else if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Gives one line per differing member, with the value from e on the left and from a on the right,
// or "" when nothing listed differs. Members are compared only if they are named below, so a new
// ChainCommon member needs its own line here.
std::string Differences(const qx::ChainCommon& e, const qx::ChainCommon& a)
{
    std::string out;
    auto str = [&](const char* name, const std::string& x, const std::string& y) {
        if (x != y) out += std::string(name) + ": \"" + Printable(x) + "\" | \"" + Printable(y) + "\"\n";
    };
    auto num = [&](const char* name, int x, int y) {
        if (x != y) out += std::string(name) + ": " + std::to_string(x) + " | " + std::to_string(y) + "\n";
    };
    auto real = [&](const char* name, double x, double y) {
        // The doubles are compared by their bytes, not with !=, so 0.0 and -0.0 differ while two
        // identical NaNs do not. Seventeen significant digits are enough to tell any two different
        // finite doubles apart in the message.
        if (std::memcmp(&x, &y, sizeof x) != 0) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "%.17g | %.17g", x, y);
            out += std::string(name) + ": " + buf + "\n";
        }
    };
// The member name serves both as the label, through #m, and as the access to e and a, so the two
// cannot drift apart.
#define QXT_S(m) str(#m, e.m, a.m)
#define QXT_I(m) num(#m, e.m, a.m)
    QXT_S(WorkDate); QXT_S(SecurityCode); QXT_S(FollowUpPrompts);
    QXT_I(ErrorLine); QXT_I(TransferInt2); QXT_I(TransferInt3); QXT_I(TransferInt4); QXT_I(Reserved8);
    QXT_S(ErrorCode); QXT_S(TransferText1); QXT_S(TransferCode); QXT_S(TransferText3);
    QXT_S(CurrentPatient); QXT_I(SingleUser); QXT_S(TerminalNumber);
    QXT_S(ProgramDrive); QXT_S(SystemFileDrive); QXT_S(PatientFileDrive); QXT_S(TransactionFileDrive);
    QXT_S(ClinicalFileDrive); QXT_S(AlphaFileDrive); QXT_S(FloppyDrive);
    QXT_I(TutorialMode); QXT_S(ProgramCode); QXT_S(FeeListsPresent); QXT_S(AuthorizedCodes);
    QXT_I(DoctorCount); QXT_I(ListLimit); QXT_I(MediCalNames);
    QXT_S(ClearScreenSeq); QXT_S(CursorLeadIn); QXT_I(ColumnOffset); QXT_I(RowOffset);
    QXT_S(ClearToEndSeq); QXT_S(ReverseOnSeq); QXT_S(ReverseOffSeq); QXT_I(RowFirst);
    QXT_I(PrinterCode1); QXT_I(PrinterCode2); QXT_I(PrinterCode3); QXT_I(PrinterCode4);
    QXT_I(PrinterCode5); QXT_I(PrinterCode6); QXT_I(PrinterCode7); QXT_I(PrinterCode8);
    QXT_I(FormFeedCode1); QXT_I(FormFeedCode2); QXT_I(PrinterCode11); QXT_I(PrinterCode12);
#undef QXT_S
#undef QXT_I
    real("TimingFactor", e.TimingFactor, a.TimingFactor);
    return out;
}

// Installs all built programs on A under their own names. The delegated constructor runs first and
// makes the directories that Link needs. If kBinDir cannot be opened, the loop has nothing to
// visit and the installation stays without programs.
Installation::Installation() : Installation(std::vector<std::string>{})
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kBinDir, ec))
        if (IsExecutableFile(entry.path())) Link(entry.path().string(), entry.path().filename().string(), 'A');
}

Installation::Installation(const std::vector<std::string>& programs)
{
    // mkdtemp replaces the X's in place, so tmpl must be a writable string and holds the real name
    // afterwards.
    std::string tmpl = TempBase() + "/qxt-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a scratch directory under " + TempBase() + ": " +
                                 std::strerror(errno));
    root_ = tmpl;
    dir_ = root_ + "/inst";
    // As a practice keeps an installation: the owner's and the group's only
    // (the files the test writes as well), which the start of work checks.
    ::umask(007);
    fs::create_directory(dir_);
    for (char d = 'A'; d <= 'F'; ++d) fs::create_directory(dir_ + "/" + d);
    for (const auto& p : programs) InstallProgram(p);
}

Installation::~Installation()
{
    // With QXT_KEEP=1 the directory stays for inspection and its path goes to stderr. Any other
    // value removes the whole tree; errors go to ec, since a destructor must not throw.
    const char* keep = std::getenv("QXT_KEEP");
    if (keep && std::string(keep) == "1") {
        std::fprintf(stderr, "qxt: kept installation %s\n", dir_.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// Puts a symbolic link to target on the drive, replacing an entry of that name. The drive letter
// is used as given, whereas Path turns letters into capitals, so pass a capital.
void Installation::Link(const std::string& target, std::string_view as, char drive)
{
    const std::string link = dir_ + "/" + std::string(1, drive) + "/" + std::string(as);
    if (!IsExecutableFile(target)) {
        ADD_FAILURE() << "cannot install " << as << ": " << target << " is not a built program";
        return;
    }
    std::error_code ec;
    fs::create_directories(dir_ + "/" + std::string(1, drive), ec);
    // symlink fails if the name exists, so the old entry goes first. Removing a link leaves the
    // program it points to untouched.
    fs::remove(link, ec);
    if (::symlink(target.c_str(), link.c_str()) != 0)
        ADD_FAILURE() << "cannot link " << link << ": " << std::strerror(errno);
}

void Installation::InstallProgram(std::string_view name, std::string_view as, char drive)
{
    Link(std::string(kBinDir) + "/" + std::string(name), as.empty() ? name : as, drive);
}

void Installation::InstallTestProgram(std::string_view name, std::string_view as, char drive)
{
    Link(std::string(kTestBinDir) + "/" + std::string(name), as.empty() ? name : as, drive);
}

// The double stands in under the name of another program; Recordings then looks for its file under
// the name passed there.
void Installation::InstallDouble(std::string_view as, char drive) { InstallTestProgram("RECORDER", as, drive); }

// Removes just the link, not the built program. The result is false if nothing of that name was
// there.
bool Installation::RemoveProgram(std::string_view name, char drive)
{
    return ::unlink((dir_ + "/" + std::string(1, drive) + "/" + std::string(name)).c_str()) == 0;
}

// Maps a designator to a host path: "/x/y" stays as it is, "c:PMAS" becomes dir_/C/PMAS, and
// ":NAME" and "NAME" both become dir_/NAME. Only the drive letter changes case; the rest of the
// name is kept.
std::string Installation::Path(std::string_view d) const
{
    if (!d.empty() && d[0] == '/') return std::string(d);
    if (d.size() >= 2 && std::isalpha(static_cast<unsigned char>(d[0])) && d[1] == ':')
        return dir_ + "/" + static_cast<char>(std::toupper(static_cast<unsigned char>(d[0]))) + "/" +
               std::string(d.substr(2));
    if (!d.empty() && d[0] == ':') d.remove_prefix(1);
    return dir_ + "/" + std::string(d);
}

void Installation::WriteFile(std::string_view designator, std::string_view bytes) const
{
    const std::string p = Path(designator);
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) ADD_FAILURE() << "cannot write " << p;
}

// A file that cannot be opened gives nullopt, an empty file gives "", so tests can tell the two
// apart.
std::optional<std::string> Installation::ReadFile(std::string_view designator) const
{
    std::ifstream f(Path(designator), std::ios::binary);
    if (!f) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Installation::Exists(std::string_view designator) const
{
    struct stat st{};
    return ::stat(Path(designator).c_str(), &st) == 0;
}

bool Installation::DeleteFile(std::string_view designator) const
{
    return ::unlink(Path(designator).c_str()) == 0;
}

// Only the first character of drive counts, so "C" and "C:" are the same; an empty drive lists the
// installation's top directory. Names are sorted because directory order is unspecified. Linked
// programs are listed too, subdirectories are not.
std::vector<std::string> Installation::Files(std::string_view drive) const
{
    std::vector<std::string> out;
    std::error_code ec;
    const std::string d = drive.empty() ? dir_ : dir_ + "/" + std::string(drive.substr(0, 1));
    for (const auto& e : fs::directory_iterator(d, ec))
        if (!e.is_directory()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs body with the installation as current directory and turns its exceptions into test
// failures, so callers see false instead of a throw. The current directory belongs to the whole
// process, so two bodies must not run at the same time.
bool Installation::WithLayer(const std::function<void()>& body) const
{
    // The old directory is held as a descriptor, so fchdir finds it again even if it has been
    // renamed meanwhile.
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || ::chdir(dir_.c_str()) != 0) {
        ADD_FAILURE() << "cannot enter " << dir_ << ": " << std::strerror(errno);
        if (here >= 0) ::close(here);
        return false;
    }
    bool ok = true;
    try {
        body();
    } catch (const qx::RtError& e) {
        ADD_FAILURE() << "layer error " << e.letters() << " (file " << e.file() << ", line " << e.line()
                      << ") in " << dir_;
        ok = false;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "exception in " << dir_ << ": " << e.what();
        ok = false;
    }
    // Reached after a caught exception too, so files that body left open do not carry over into
    // the next call.
    qx::CloseAllFiles();
    if (::fchdir(here) != 0) ADD_FAILURE() << "cannot return to the test's directory";
    ::close(here);
    return ok;
}

bool Installation::WriteCallerState(const qx::CallerStateRecord& record) const
{
    return WithLayer([&] { qx::WriteCallerState(record); });
}

// Reads the entries in file order. A file that is not there means no recordings and is no failure.
// Damage is reported as a failure, and the entries before the damaged one are still returned.
std::vector<Recording> Installation::Recordings(std::string_view name) const
{
    std::vector<Recording> out;
    auto data = ReadFile("RECORDED." + std::string(name));
    if (!data) return out;
    // The reader only views the bytes, so data must live as long as r.
    FieldReader r{*data};
    const std::string_view kHead = "QXREC\n";
    while (r.i < r.d.size()) {
        if (r.d.substr(r.i, kHead.size()) != kHead) {
            r.ok = false;
            break;
        }
        r.i += kHead.size();
        Recording rec;
        // The fields must be read in exactly the order in which they stand in the file. After a
        // failed read the following ones return "", so argc becomes 0 and the caller state is
        // skipped, and the check at the loop's end drops the half-filled entry.
        rec.received = r.Field() == "1";
        std::string block = r.Field();
        qx::BlockEnvelope envelope;
        if (r.ok && !qx::DecodeCommonBlock(block, rec.block, &envelope)) r.ok = false;
        rec.caller = envelope.caller;
        rec.missing = envelope.missing;
        rec.errorSource = envelope.errorSource;
        int argc = std::atoi(r.Field().c_str());
        for (int k = 0; k < argc && r.ok; ++k) rec.args.push_back(r.Field());
        if (r.Field() == "1") {
            qx::CallerStateRecord st;
            if (!qx::DecodeCommonBlock(r.Field(), st.block)) r.ok = false;
            st.CallerPatient = std::strtod(r.Field().c_str(), nullptr);
            st.HelpKey = r.Field();
            rec.callerState = std::move(st);
        }
        if (!r.ok) break;
        out.push_back(std::move(rec));
    }
    if (!r.ok) ADD_FAILURE() << "RECORDED." << name << " is malformed at byte " << r.i;
    return out;
}

// When a file holds several entries, this gives the last one.
std::optional<Recording> Installation::Recorded(std::string_view name) const
{
    auto all = Recordings(name);
    if (all.empty()) return std::nullopt;
    return std::move(all.back());
}

Process Installation::Start(std::string_view name, RunOptions opts) const
{
    return Process(*this, name, std::move(opts));
}

// For tests that call the layer without an Installation: the process itself moves into a new
// directory with a drive A. The old path is noted before the move, as the destructor has to return
// there.
ScratchDirectory::ScratchDirectory()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qxscratch-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) ADD_FAILURE() << "no scratch directory";
    dir_ = tmpl;
    old_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("A");
}

ScratchDirectory::~ScratchDirectory()
{
    // Files are closed and the directory is left before the tree is removed; otherwise the process
    // would be standing in a directory that no longer exists.
    qx::CloseAllFiles();
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
}

// length counts the closing CR LF. With length 6, "AB" gives "AB", two spaces and CR LF, while
// "ABCDE" is cut to "ABCD". A length of 2 or less gives just CR LF.
std::string FixedRecord(std::string_view text, int length)
{
    std::string r(text);
    r.resize(static_cast<std::size_t>(length > 2 ? length - 2 : 0), ' ');
    return r + "\r\n";
}

std::string FixedRecords(const std::vector<std::string>& texts, int length)
{
    std::string all;
    for (const std::string& t : texts) all += FixedRecord(t, length);
    return all;
}

// Takes the number after the first "LINE=" in the output, 5 being the length of that mark:
// "LINE=120 X" gives 120. Without the mark the result is -1; a mark with no number after it makes
// stoi throw.
int AnnouncedLine(const Process& p)
{
    const auto at = p.Output().find("LINE=");
    return at == std::string::npos ? -1 : std::stoi(p.Output().substr(at + 5));
}

}  // namespace qxt
