// The key decoder: turns the bytes a terminal sends into the key codes the
// programs test (a character code, or an extended key with its second code).
//
// One decoder serves a real terminal and a pipe. Characters come in the PC
// set of the data files: from a UTF-8 terminal (by the locale) each typed
// character is taken as its PC code, from an 8-bit terminal bytes 128-255
// are the PC characters they are. CR, LF and CR LF give 13;
// DEL (127) and 8 give 8 (backspace); Ctrl-C gives the extended key 3. The
// function and cursor keys are understood in the forms xterm, the Linux
// console, vt100/vt220, rxvt and screen/tmux send (ESC [ ... and ESC O ...).
// A lone Esc is told from the start of a sequence by a short time-out; an
// escape sequence that is not understood is one key (kKeyUnknown) that the
// programs ignore, never text.
#pragma once
#include <string_view>
#include <vector>

namespace qx {

// Second codes of the extended keys.
enum ExtendedKey {
    kKeyUnknown = 0,  // a sequence the decoder does not know: ignored
    kKeyBreak = 3,    // Ctrl-C: ends the program
    kKeyF1 = 59,
    kKeyF2 = 60,
    kKeyF3 = 61,
    kKeyF4 = 62,
    kKeyF5 = 63,
    kKeyF6 = 64,
    kKeyF7 = 65,
    kKeyF8 = 66,
    kKeyF9 = 67,
    kKeyF10 = 68,
    kKeyHome = 71,
    kKeyUp = 72,
    kKeyPgUp = 73,
    kKeyLeft = 75,
    kKeyRight = 77,
    kKeyEnd = 79,
    kKeyDown = 80,
    kKeyPgDn = 81,
    kKeyInsert = 82,
    kKeyDelete = 83,
    kKeyF11 = 133,
    kKeyF12 = 134,
    // A character typed on a UTF-8 terminal that the PC set of the data
    // files cannot hold (or bytes that are no UTF-8): refused, never stored.
    kKeyNotPcCharacter = 250,
};

struct KeyEvent {
    bool extended = false;
    int code = 0;  // character code, or the second code of an extended key
    bool operator==(const KeyEvent&) const = default;
};

// How long the decoder waits for the rest of a sequence after an ESC (and
// between the bytes of a sequence) before it takes the ESC as the Esc key.
inline constexpr int kEscSequenceTimeoutMs = 60;

// Reads and decodes the next key. At end of input the program ends with
// kExitEndOfInput.
KeyEvent ReadKeyEvent();

// The pick list's form of a key: a character code, or 10000 + second code.
int ReadPickListKey();
inline int PickListCode(const KeyEvent& k) { return k.extended ? 10000 + k.code : k.code; }

// Decodes a whole byte string as if it had been typed (no waiting: a byte
// string that ends inside a sequence ends it there), from a UTF-8 terminal
// or an 8-bit one. For tests and tools.
std::vector<KeyEvent> DecodeKeys(std::string_view bytes, bool utf8 = false);

}  // namespace qx
