// The drives and directories of a command loop.
#include "shell/dosdirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <string>

#include "common/console.h"
#include "common/strings.h"

namespace qx {

namespace {

std::string g_home;                      // the installation directory
std::array<std::string, 26> g_driveDir;  // each drive's current directory within it


std::string CurrentDirectory()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool IsDirectory(const std::string& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drive whose directory holds `dir` (0 when none) and the path within it.
char DriveOf(const std::string& dir, std::string& within)
{
    within.clear();
    if (dir.size() < g_home.size() + 2 || dir.compare(0, g_home.size(), g_home) != 0 ||
        dir[g_home.size()] != '/')
        return 0;
    const char d = dir[g_home.size() + 1];
    if (!std::isupper(static_cast<unsigned char>(d))) return 0;
    const std::size_t rest = g_home.size() + 2;
    if (rest < dir.size() && dir[rest] != '/') return 0;
    within = rest < dir.size() ? dir.substr(rest + 1) : std::string();
    return d;
}

std::string Prompt()
{
    const std::string cwd = CurrentDirectory();
    std::string within;
    const char d = DriveOf(cwd, within);
    if (d == 0) return cwd + ">";
    for (char& c : within)
        if (c == '/') c = '\\';
    return std::string(1, d) + ":\\" + within + ">";
}

void RememberDrive()
{
    std::string within;
    const char d = DriveOf(CurrentDirectory(), within);
    if (d) g_driveDir[static_cast<std::size_t>(d - 'A')] = within;
}

bool ChangeTo(const std::string& dir)
{
    if (!IsDirectory(dir) || ::chdir(dir.c_str()) != 0) return false;
    RememberDrive();
    return true;
}

// "B:": that drive's current directory becomes the current one.
void ChangeDrive(char letter)
{
    const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const std::string root = g_home + "/" + std::string(1, d);
    if (!IsDirectory(root)) {
        PrintLine("Invalid drive letter");
        return;
    }
    const std::string& within = g_driveDir[static_cast<std::size_t>(d - 'A')];
    if (within.empty() || !ChangeTo(root + "/" + within)) ChangeTo(root);
}

// "CD", "CD dir", "CD \dir", "CD X:\dir", "CD..": a leading "\" or "/" is the
// top of the current drive; "\" and "/" both separate directories.
void ChangeDirectory(std::string arg)
{
    arg = Trim(arg);
    if (arg.empty()) {
        PrintLine(Prompt().substr(0, Prompt().size() - 1));
        return;
    }
    for (char& c : arg)
        if (c == '\\') c = '/';
    std::string within;
    char d = DriveOf(CurrentDirectory(), within);
    if (arg.size() >= 2 && std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':') {
        d = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
        arg = arg.substr(2);
        if (!IsDirectory(g_home + "/" + std::string(1, d))) {
            PrintLine("Invalid drive letter");
            return;
        }
        if (arg.empty()) arg.assign(1, '/');
    }
    std::string target;
    if (!arg.empty() && arg[0] == '/')
        target = d ? g_home + "/" + std::string(1, d) + arg : arg;
    else
        target = arg;
    // Never above the top of a drive with "..".
    std::string before = CurrentDirectory();
    if (!ChangeTo(target)) {
        PrintLine("Invalid directory");
        return;
    }
    std::string after;
    if (d && DriveOf(CurrentDirectory(), after) == 0) {
        if (::chdir(before.c_str()) != 0) ChangeTo(g_home);
        PrintLine("Invalid directory");
    }
}

bool IsDriveChange(const std::string& line)
{
    return line.size() == 2 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ':';
}

// The CD command and its argument, as DOS takes it ("CD..", "cd \", "CD").
bool IsCd(const std::string& line, std::string& arg)
{
    if (line.size() < 2 || std::toupper(static_cast<unsigned char>(line[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(line[1])) != 'D')
        return false;
    if (line.size() > 2 && line[2] != ' ' && line[2] != '\\' && line[2] != '/' && line[2] != '.')
        return false;
    arg = line.substr(2);
    return true;
}

}  // namespace

void BeginDosDirectories(const std::string& home)
{
    g_home = home;
    g_driveDir = {};
}

std::string DosPrompt() { return Prompt(); }

bool DoDirectoryCommand(const std::string& line)
{
    std::string arg;
    if (IsDriveChange(line))
        ChangeDrive(line[0]);
    else if (IsCd(line, arg))
        ChangeDirectory(arg);
    else
        return false;
    return true;
}

}  // namespace qx
