// The key decoder: turns the bytes a terminal sends into the key codes the
// programs test (a character code, or an extended key with its second code).
#pragma once

namespace qx {

// Second codes of the extended keys.
enum ExtendedKey {
    kKeyBreak = 3,  // Ctrl-C: ends the program
    kKeyF1 = 59,
    kKeyF5 = 63,
    kKeyF6 = 64,
    kKeyF10 = 68,
    kKeyHome = 71,
    kKeyUp = 72,
    kKeyPgUp = 73,
    kKeyLeft = 75,
    kKeyRight = 77,
    kKeyEnd = 79,
    kKeyDown = 80,
    kKeyPgDn = 81,
};

struct KeyEvent {
    bool extended = false;
    int code = 0;  // character code, or the second code of an extended key
};

// Reads and decodes the next key. At end of input the program ends with
// kExitEndOfInput.
KeyEvent ReadKeyEvent();

// The pick list's form of a key: a character code, or 10000 + second code.
int ReadPickListKey();

}  // namespace qx
