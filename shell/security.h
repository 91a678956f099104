// The security code that guards some choices (the selection list's guarded
// codes, rewriting a help text).
#pragma once
#include <string_view>

namespace qx {

// Shows " S e c u r i t y   C o d e:    " in reverse video at the cursor and
// reads as many keys as `code` has characters, not echoed, each answered by
// backspace, "X", backspace; true when they match position by position. An
// empty code is always refused. Ctrl-C ends the program.
bool AskSecurityCode(std::string_view code);

}  // namespace qx
