// The user's authorised menu codes: whole two-letter codes separated by
// commas ("PL,AC,RN"). A code is authorised only when it appears whole, so
// "CP" is not found inside "AC,PL".
#pragma once
#include <string_view>

namespace qx {

bool HasAuthorizedCode(std::string_view codes, std::string_view code);

// What a user is told when a code (or a function key) is not authorised.
inline constexpr std::string_view kNotAuthorizedText = "You are not authorized for that selection.";

}  // namespace qx
