// The installation's settings file "SETTINGS": KEY=VALUE lines, read only
// when nobody but its owner may read or change it.
#include "shell/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/recfile.h"
#include "common/strings.h"

namespace qx {

namespace {

// CR is trimmed as well, so a file with CR LF line ends reads like one with LF.
std::string TrimBlanks(std::string_view s) { return Trim(s, " \t\r"); }

InstallationSettings Defaults()
{
    InstallationSettings s;
    s.securityCode = std::string(kDefaultSecurityCode);
    s.authorizedCodes = std::string(kDefaultAuthorizedCodes);
    s.terminals = 1;
    s.masterSecurity = std::string(kDefaultMasterSecurity);
    s.accessWord = std::string(kDefaultAccessWord);
    return s;
}

// A code that crosses the common block and the state record: printable, and
// no double quote (it would cut the record when read back).
bool IsCodeText(std::string_view s)
{
    // An empty value passes, so a key with nothing after "=" sets an empty code.
    for (unsigned char c : s)
        if (c < 32 || c > 126 || c == '"') return false;
    return true;
}

// "PL, rn ,ML" -> "PL,RN,ML"; false when an entry is not two letters or digits.
bool NormaliseCodes(std::string_view list, std::string& out)
{
    // An empty list is valid and gives no codes, but an empty entry is not: "PL,,ML" and "PL,"
    // both fail. After a failure `out` may hold the entries before the bad one, so callers should
    // discard it.
    out.clear();
    std::string t = TrimBlanks(list);
    if (t.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = t.find(',', start);
        std::string code = UCase(TrimBlanks(std::string_view(t).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (code.size() != 2 || !std::isalnum(static_cast<unsigned char>(code[0])) ||
            !std::isalnum(static_cast<unsigned char>(code[1])))
            return false;
        if (!out.empty()) out += ',';
        out += code;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool ParseTerminals(std::string_view v, int& n)
{
    // Three digits at most keep `x` at 999 or less, so the sum cannot overflow. `n` is written
    // only on success, which lets the caller pass the live setting and keep its old value on a
    // refusal.
    if (v.empty() || v.size() > 3) return false;
    int x = 0;
    for (char c : v) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        x = x * 10 + (c - '0');
    }
    if (x < 1 || x > kMaxTerminals) return false;
    n = x;
    return true;
}

// Reads the whole file when it is a regular file of ours that no one else
// may read or write. Sets `refused` (and a problem line) otherwise.
bool ReadPrivateFile(const std::string& path, std::string& text, SettingsReport& r)
{
    // Non-blocking: a FIFO of that name must not hold the program at the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is normal: no problem line, `found` stays false and the defaults apply.
        // Another failure, such as a symbolic link refused by O_NOFOLLOW, is reported.
        if (errno == ENOENT) return false;
        r.found = true;
        r.refused = true;
        r.problems.push_back(std::string(kSettingsFile) + ": cannot be read (" +
                             std::strerror(errno) + ")");
        return false;
    }
    r.found = true;
    struct stat st{};
    // The checks use the open descriptor and not the path, so they describe the very file that is
    // read below, even if the name is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.refused = true;
        r.problems.push_back(std::string(kSettingsFile) + ": not a regular file");
        return false;
    }
    // Any group or other bit refuses the file, execute bits included: 0600 passes, 0640 does not.
    // The owner must be the effective user.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        r.refused = true;
        // Two lines: each fits the 80 columns of the terminal.
        r.problems.push_back(std::string(kSettingsFile) +
                             ": others may read or change it, or it is not yours;");
        r.problems.push_back("  it must belong to you and be private (chmod 600 " +
                             std::string(kSettingsFile) + ")");
        return false;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > (1u << 20)) break;  // no settings file is that long
    }
    ::close(fd);
    return true;
}

}  // namespace

bool IsWorkDate(std::string_view d)
{
    if (d.size() != 6) return false;
    for (char c : d)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    int m = (d[0] - '0') * 10 + (d[1] - '0');
    int day = (d[2] - '0') * 10 + (d[3] - '0');
    int y = (d[4] - '0') * 10 + (d[5] - '0');
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked first because it indexes kDays. February allows 29 here, and the next
    // line refuses it outside leap years: "022924" passes, "022923" does not.
    if (m < 1 || m > 12 || day < 1 || day > kDays[m - 1]) return false;
    return !(m == 2 && day == 29 && y % 4 != 0);
}

bool DriveDirectoryExists(std::string_view drive)
{
    if (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))) return false;
    // Drive directories have upper-case names, so "a" looks for "A", relative to the current
    // directory.
    const std::string dir(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))));
    struct stat st{};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Designators without a host path are skipped. The files are only tested, never opened or created.
Unwritable FirstUnwritable(const std::vector<std::string>& designators)
{
    for (const std::string& d : designators) {
        std::string path = HostPath(d);
        if (path.empty()) continue;
        if (::access(path.c_str(), F_OK) != 0) {
            const auto slash = path.rfind('/');
            // A missing file can be created only if its directory is writable, so that is tested
            // instead: "A/LKFILE" gives "A", "LKFILE" gives "." and "/LKFILE" gives "/".
            path = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
        }
        if (::access(path.c_str(), W_OK) != 0) return {d, std::strerror(errno)};
    }
    return {};
}

// Starts from the defaults and overwrites a setting only with a value that passed its check, so a
// bad line costs that line alone. When a key occurs twice, the last valid value wins. Problems are
// collected and do not stop the reading.
SettingsReport ReadInstallationSettings()
{
    SettingsReport r;
    r.settings = Defaults();
    InstallationSettings& s = r.settings;
    std::string text;
    std::string path = HostPath(kSettingsFile);
    if (ReadPrivateFile(path, text, r)) {
        std::size_t lineNo = 0, pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            // A last line without a line end is still read.
            if (end == std::string::npos) end = text.size();
            std::string line = TrimBlanks(std::string_view(text).substr(pos, end - pos));
            pos = end + 1;
            // Counted before blank and comment lines are skipped, so the number in a problem line
            // matches the one an editor shows.
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            std::string where = std::string(kSettingsFile) + " line " + std::to_string(lineNo) + ": ";
            // The first "=" splits the line, so a value may itself contain "=".
            std::size_t eq = line.find('=');
            if (eq == std::string::npos) {
                r.problems.push_back(where + "not KEY=VALUE, ignored");
                continue;
            }
            std::string key = UCase(TrimBlanks(std::string_view(line).substr(0, eq)));
            std::string value = TrimBlanks(std::string_view(line).substr(eq + 1));
            // Values are never echoed: the line may hold a security code.
            if (key == "SECURITYCODE" || key == "MASTERSECURITY" || key == "ACCESSWORD") {
                if (!IsCodeText(value)) {
                    r.problems.push_back(where + "holds a double quote or a control character, "
                                                 "ignored");
                    continue;
                }
                (key == "SECURITYCODE"     ? s.securityCode
                 : key == "MASTERSECURITY" ? s.masterSecurity
                                           : s.accessWord) = value;
            } else if (key == "AUTHORIZEDCODES") {
                // A local list, because NormaliseCodes may leave it half built; the setting
                // changes only after success.
                std::string codes;
                if (!NormaliseCodes(value, codes)) {
                    r.problems.push_back(where + "codes must be two letters or digits, "
                                                 "comma-separated; ignored");
                    continue;
                }
                s.authorizedCodes = codes;
            } else if (key == "TERMINALS") {
                if (!ParseTerminals(value, s.terminals))
                    r.problems.push_back(where + "Terminals must be a number from 1 to " +
                                         std::to_string(kMaxTerminals) + "; ignored");
            } else if (key == "WORKDATE") {
                // An empty WorkDate is accepted and means no override.
                if (!value.empty() && !IsWorkDate(value)) {
                    r.problems.push_back(where + "WorkDate must be a date mmddyy; ignored");
                    continue;
                }
                s.workDate = value;
            } else {
                r.problems.push_back(where + "unknown setting, ignored");
            }
        }
    }
    // Comes after the file so that the variable wins, and applies even when the file is missing or
    // refused. An empty variable counts as unset, and an invalid one leaves the file's date in
    // place.
    if (const char* env = std::getenv(std::string(kWorkDateVariable).c_str()); env && *env) {
        if (IsWorkDate(env))
            s.workDate = env;
        else
            r.problems.push_back(std::string(kWorkDateVariable) +
                                 " must be a date mmddyy; ignored");
    }
    return r;
}

// Drops the problem lines; a caller that must show them uses ReadInstallationSettings. The file is
// read again on each call.
InstallationSettings LoadInstallationSettings() { return ReadInstallationSettings().settings; }

}  // namespace qx
