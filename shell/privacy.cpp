// Whether the practice's data is open to users outside the practice.
#include "shell/privacy.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace qx {

namespace {

constexpr std::size_t kNamesShown = 5;

// Uses lstat, so a symbolic link is judged as a link and counts as neither directory nor file. A
// path that cannot be examined counts as not open. For a directory, any permission bit for others
// is enough; for a file only the read bit counts, so 0644 is reported while 0640 and 0755 are not.
bool OpenToOthers(const std::string& path, bool directory)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (directory) return S_ISDIR(st.st_mode) && (st.st_mode & S_IRWXO) != 0;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0 &&
           (st.st_mode & S_IROTH) != 0;
}

// The data files of `dir` others can read, as designators ("A:DOCTORS", or
// the bare name in the installation directory).
void ReadableFiles(const std::string& dir, const std::string& prefix, std::vector<std::string>& out)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (OpenToOthers(dir + "/" + name, false)) names.push_back(prefix + name);
    }
    ::closedir(d);
    // readdir gives names in no fixed order; sorting keeps the warning the same from run to run.
    std::sort(names.begin(), names.end());
    out.insert(out.end(), names.begin(), names.end());
}

}  // namespace

std::vector<std::string> PrivacyWarnings(const SysParams& p)
{
    std::vector<std::string> warnings;
    const char* const fix = " (chmod o-rwx)";
    // Paths are relative, so the current directory must be the installation directory when this
    // runs.
    if (OpenToOthers(".", true))
        warnings.push_back("WARNING: every user of this computer can open the installation directory" +
                           std::string(fix));
    // The set drops drives named more than once, so no directory is scanned or counted twice.
    std::set<std::string> drives(p.drives.begin(), p.drives.end());
    std::vector<std::string> files;
    ReadableFiles(".", "", files);
    for (const std::string& drive : drives) {
        if (drive.size() != 1) continue;
        if (OpenToOthers(drive, true))
            warnings.push_back("WARNING: every user of this computer can open the directory of drive " +
                               drive + fix);
        ReadableFiles(drive, drive + ":", files);
    }
    if (!files.empty()) {
        std::string names;
        // With seven files, five names are shown, then ", ...", while the count still says 7.
        for (std::size_t i = 0; i < files.size() && i < kNamesShown; ++i) names += (i ? ", " : "") + files[i];
        if (files.size() > kNamesShown) names += ", ...";
        warnings.push_back("WARNING: every user of this computer can read " + std::to_string(files.size()) +
                           (files.size() == 1 ? " data file: " : " data files: ") + names + fix);
    }
    return warnings;
}

}  // namespace qx
