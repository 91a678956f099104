// What the fuzz targets share.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz.h"

namespace qxfuzz {

void EnterScratchDirectory()
{
    static const bool done = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qxfuzzXXXXXX").string();
        // mkdtemp replaces the X characters in place, so from here on the string holds the real
        // directory name.
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::current_path(tmpl);
        std::filesystem::create_directory("A");
        std::atexit([] {
            std::error_code ec;
            const auto here = std::filesystem::current_path(ec);
            // The name is checked because remove_all deletes whatever directory is current at
            // exit, which must still be the scratch one.
            if (!ec && here.filename().string().rfind("qxfuzz", 0) == 0) std::filesystem::remove_all(here, ec);
        });
        return true;
    }();
    (void)done;
}

void Require(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    // abort skips the atexit handlers, so the scratch directory stays behind after a finding.
    std::abort();
}

}  // namespace qxfuzz

#ifdef QX_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QxFuzzOne(data, size);
}
#endif
