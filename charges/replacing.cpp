// A whole file written anew and renamed into place.
#include "charges/replacing.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/faults.h"
#include "common/recfile.h"
#include "common/strings.h"

namespace qx::claims {

void WriteReplacing(std::string_view name, int recordLength, const std::function<void(int)>& fill, Loc loc)
{
    const std::string fresh = Cat(name, "$");
    const int no = FreeFileNumber(loc);
    CreateRecordFile(fresh, recordLength, no, 1, 0, loc);
    try {
        fill(no);
        // Closing stands inside the try, so an error while closing also discards the new file, and
        // it comes before the rename.
        CloseFile(no, loc);
    } catch (const RtError&) {
        CloseQuietly(no);
        DeleteFile(fresh);
        throw;
    }
    const std::string from = HostPath(fresh), to = HostPath(name);
    // The old file is untouched until this rename succeeds; a failure removes the new file and
    // raises "DW".
    if (!FaultedWrite([&] { return std::rename(from.c_str(), to.c_str()) == 0; })) {
        DeleteFile(fresh);
        Raise("DW", no, loc);
    }
}

}  // namespace qx::claims
