// SYSPAR and the settings file over any bytes: read, or refused with their
// messages; never a crash.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "fuzz/fuzz.h"
#include "shell/settings.h"
#include "shell/sysparam.h"

namespace {

// Replaces the whole file in the working directory. The mode given to open is subject to the umask
// and ignored for an existing file, so fchmod sets it explicitly.
void Write(const char* name, std::string_view bytes)
{
    const int fd = ::open(name, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) < 0) {
    }
    ::fchmod(fd, 0600);
    ::close(fd);
}

}  // namespace

const std::vector<std::string>& QxFuzzSeeds()
{
    // The explicit length 1 matters for the zero byte: as a plain C string it would be empty, and
    // the selector would be lost.
    static const std::vector<std::string> seeds = {
        std::string("\x00", 1) + "SecurityCode=ABC\nTerminals=4\nAuthorizedCodes=PL,RN\n# note\nWorkDate=123126\n",
        std::string("\x01", 1) +
            "\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",2,\"PL\",\"123\",\"PL,RN,AC\",3,750,1" +
            std::string(180, ' ') + "\r\n\"\x1b*\",\"\x1by\",\"\x1b=\",33,33,\"\",\"\",1,\"\",\"\",\"\"" +
            std::string(200, ' ') + "\r\n0,17,0,19,0,20,0,18,0,12,27,50,0,0,0,0,0" + std::string(200, ' ') + "\r\n",
    };
    return seeds;
}

int QxFuzzOne(const std::uint8_t* data, std::size_t size)
{
    // Comes first because both files are written by relative name and must land in the scratch
    // directory.
    qxfuzz::EnterScratchDirectory();
    qxfuzz::Input in(data, size);
    // An even first byte selects the settings file, an odd one SYSPAR; the seeds begin with 0 and
    // 1 accordingly.
    const bool settings = in.Byte() % 2 == 0;
    if (settings) {
        Write("SETTINGS", in.rest);
        // Runs without a trap: problems are expected in the returned report, and the range must
        // hold whatever the file says.
        const qx::SettingsReport r = qx::ReadInstallationSettings();
        qxfuzz::Require(r.settings.terminals >= 1 && r.settings.terminals <= qx::kMaxTerminals,
                        "the number of terminals stays in its range");
    } else {
        Write("SYSPAR", in.rest);
        qx::SysParams p;
        // A raised error is an accepted outcome here, so the trap's result is dropped.
        qx::TrapAny([&] { qx::ReadSysParams(p); });
    }
    return 0;
}
