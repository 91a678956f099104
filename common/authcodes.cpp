/*
 * Compares the wanted code with one comma-separated entry after another until one matches, blanks
 * and tabs trimmed from both.
 */
#include "common/authcodes.h"

#include <string>

#include "common/strings.h"

namespace qx {

bool HasAuthorizedCode(std::string_view codes, std::string_view code)
{
    const std::string wanted = Trim(code, " \t");
    // Otherwise a blank code would match an empty entry, as in "PL,,RN".
    if (wanted.empty()) return false;
    while (true) {
        size_t comma = codes.find(',');
        if (Trim(codes.substr(0, comma), " \t") == wanted) return true;
        if (comma == std::string_view::npos) return false;
        codes.remove_prefix(comma + 1);
    }
}

}  // namespace qx
