#include "common/authcodes.h"

namespace qx {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

bool HasAuthorizedCode(std::string_view codes, std::string_view code) {
    code = Trim(code);
    if (code.empty()) return false;
    while (true) {
        size_t comma = codes.find(',');
        if (Trim(codes.substr(0, comma)) == code) return true;
        if (comma == std::string_view::npos) return false;
        codes.remove_prefix(comma + 1);
    }
}

}  // namespace qx
