/*
 * Checks a typed security code key by key against the expected one, reading as many keys as the
 * code has characters.
 */
#include "shell/security.h"

#include "common/console.h"
#include "common/keys.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace qx {

bool AskSecurityCode(std::string_view code)
{
    ReverseOn();
    Print(" S e c u r i t y   C o d e:    ");
    ReverseOff();
    bool same = true;
    for (char expected : code) {
        const KeyEvent k = ReadKeyEvent();
        if (k.extended && k.code == kKeyBreak) EndOnBreak();
        Print("\bX\b");
        // A mismatch does not end the loop, so the answer comes only after the last key.
        if (k.extended || k.code != static_cast<unsigned char>(expected)) same = false;
    }
    return same && !code.empty();
}

}  // namespace qx
