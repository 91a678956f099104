// The key decoder over the terminal's input bytes.
#include "common/keys.h"

#include <functional>
#include <string>

#include "common/codepage.h"
#include "common/console.h"
#include "common/runtime.h"
#include "common/terminal.h"

namespace qx {

namespace {

constexpr int kNone = -1;  // no byte came in time (or the input ended)

KeyEvent Char(int c) { return {false, c}; }
KeyEvent Ext(int code) { return {true, code}; }

// The key of ESC [ <n> ~ (also rxvt's ^ $ @ endings with modifiers).
KeyEvent TildeKey(int n)
{
    switch (n) {
    case 1: case 7: return Ext(kKeyHome);
    case 2: return Ext(kKeyInsert);
    case 3: return Ext(kKeyDelete);
    case 4: case 8: return Ext(kKeyEnd);
    case 5: return Ext(kKeyPgUp);
    case 6: return Ext(kKeyPgDn);
    case 11: return Ext(kKeyF1);
    case 12: return Ext(kKeyF2);
    case 13: return Ext(kKeyF3);
    case 14: return Ext(kKeyF4);
    case 15: return Ext(kKeyF5);
    case 17: return Ext(kKeyF6);
    case 18: return Ext(kKeyF7);
    case 19: return Ext(kKeyF8);
    case 20: return Ext(kKeyF9);
    case 21: return Ext(kKeyF10);
    case 23: return Ext(kKeyF11);
    case 24: return Ext(kKeyF12);
    default: return Ext(kKeyUnknown);
    }
}

// The key of a final letter common to ESC [ and ESC O forms; kKeyUnknown
// when the letter means nothing here.
KeyEvent LetterKey(int c)
{
    switch (c) {
    case 'A': return Ext(kKeyUp);
    case 'B': return Ext(kKeyDown);
    case 'C': return Ext(kKeyRight);
    case 'D': return Ext(kKeyLeft);
    case 'H': return Ext(kKeyHome);
    case 'F': return Ext(kKeyEnd);
    case 'P': return Ext(kKeyF1);
    case 'Q': return Ext(kKeyF2);
    case 'R': return Ext(kKeyF3);
    case 'S': return Ext(kKeyF4);
    default: return Ext(kKeyUnknown);
    }
}

// A byte that can be no part of a sequence (a control character, DEL): a key
// of its own that cut the sequence short.
bool CutsSequence(int c) { return c < 0x20 || c == 0x7f; }

// ESC O <final>: the vt100 application forms of the cursor keys, F1-F4 and
// the keypad (Enter and the digits as what they type).
KeyEvent Ss3Key(int c)
{
    if (c == 'M') return Char(13);
    if (c >= 'j' && c <= 'y') return Char("*+,-./0123456789"[c - 'j']);
    if (c == 'X') return Char('=');
    return LetterKey(c);
}

// Decodes one key from `next` (which gives a byte, waiting up to the given
// milliseconds, or kNone; -1 ms waits for ever) and `unread` (puts one byte
// back); with `pairLineFeed` a LF right after CR belongs to it (input from a
// pipe or a file). Returns false at end of input.
bool Decode(const std::function<int(int)>& next, const std::function<void(int)>& unread, bool pairLineFeed,
            bool utf8, KeyEvent& out)
{
    const int b = next(-1);
    if (b == kNone) return false;
    if (b >= 0x80) {
        if (!utf8) return out = Char(b), true;
        // The rest of a character comes with its first byte.
        const long c = DecodeUtf8(b, [&] { return next(kEscSequenceTimeoutMs); }, unread);
        const int pc = c < 0 ? -1 : UnicodeToPc(static_cast<char32_t>(c));
        out = pc < 0 ? Ext(kKeyNotPcCharacter) : Char(pc);
        return true;
    }
    if (b == '\r') {
        // A script or file may end its lines with CR LF: take the LF along.
        // A terminal in raw mode sends CR alone, so there is nothing to look
        // for, and a key typed at once after Enter stays in the terminal.
        if (pairLineFeed) {
            const int n = next(0);
            if (n != kNone && n != '\n') unread(n);
        }
        out = Char(13);
        return true;
    }
    if (b == '\n') return out = Char(13), true;
    if (b == 127 || b == 8) return out = Char(8), true;
    if (b == 3) return out = Ext(kKeyBreak), true;
    // 0 and 1 are what the programs take as the start of an extended key.
    if (b == 0 || b == 1) return out = Ext(kKeyUnknown), true;
    if (b != 27) return out = Char(b), true;

    const int t = kEscSequenceTimeoutMs;
    const int intro = next(t);
    if (intro == kNone) return out = Char(27), true;
    if (intro != '[' && intro != 'O') {
        // Esc followed at once by another key: the Esc, then that key.
        unread(intro);
        return out = Char(27), true;
    }
    if (intro == 'O') {
        // Old forms carry a modifier digit before the final: ESC O 2 P.
        int c = next(t);
        while (c != kNone && ((c >= '0' && c <= '9') || c == ';')) c = next(t);
        const bool cut = c == kNone || CutsSequence(c);
        if (c != kNone && cut) unread(c);
        out = cut ? Ext(kKeyUnknown) : Ss3Key(c);
        return true;
    }
    // ESC [ : the Linux console's F1-F5 are ESC [ [ A..E.
    int c = next(t);
    if (c == '[') {
        const int f = next(t);
        if (f != kNone && CutsSequence(f)) unread(f);
        out = f >= 'A' && f <= 'E' ? Ext(kKeyF1 + (f - 'A')) : Ext(kKeyUnknown);
        return true;
    }
    // Parameters, intermediates, final byte (a sequence cut short is unknown).
    std::string params;
    // rxvt ends shifted keys with "$", which would otherwise be an intermediate.
    while (c != kNone && c >= 0x20 && c <= 0x3f && !(c == '$' && !params.empty())) {
        params += static_cast<char>(c);
        c = next(t);
    }
    if (c == kNone || ((c < 0x40 || c > 0x7e) && c != '$')) {
        // Cut short: a byte that cannot end the sequence is a key of its own.
        if (c != kNone) unread(c);
        out = Ext(kKeyUnknown);
        return true;
    }
    // Mouse reports carry three more bytes: swallow them with the sequence.
    if (c == 'M' && params.empty()) {
        for (int i = 0; i < 3 && next(t) != kNone; ++i) {
        }
        out = Ext(kKeyUnknown);
        return true;
    }
    int first = 0;
    bool haveFirst = false, plain = true;
    for (char p : params) {
        if (p == ';') break;
        if (p < '0' || p > '9') {
            plain = false;
            break;
        }
        first = first * 10 + (p - '0');
        haveFirst = true;
        if (first > 1000) {
            plain = false;
            break;
        }
    }
    if (!plain) {
        out = Ext(kKeyUnknown);
        return true;
    }
    if (c == '~' || c == '^' || c == '$' || c == '@') {
        out = haveFirst ? TildeKey(first) : Ext(kKeyUnknown);
        return true;
    }
    // ESC [ A .. D, H, F, and the modified forms ESC [ 1 ; m X.
    if (haveFirst && first != 1) {
        out = Ext(kKeyUnknown);
        return true;
    }
    out = LetterKey(c);
    return true;
}

}  // namespace

KeyEvent ReadKeyEvent()
{
    Flush();
    KeyEvent k;
    auto next = [](int ms) {
        const int b = ReadInputByte(ms);
        return b < 0 ? kNone : b;
    };
    if (!Decode(next, UnreadInputByte, !InputIsTerminal(), Utf8Terminal(), k)) End(kExitEndOfInput);
    return k;
}

int ReadPickListKey() { return PickListCode(ReadKeyEvent()); }

std::vector<KeyEvent> DecodeKeys(std::string_view bytes, bool utf8)
{
    std::string pending;  // bytes put back, first out
    std::size_t i = 0;
    auto next = [&](int) {
        if (!pending.empty()) {
            const int b = static_cast<unsigned char>(pending.front());
            pending.erase(0, 1);
            return b;
        }
        if (i >= bytes.size()) return kNone;
        return static_cast<int>(static_cast<unsigned char>(bytes[i++]));
    };
    auto unread = [&](int b) { pending.insert(pending.begin(), static_cast<char>(b)); };
    std::vector<KeyEvent> out;
    KeyEvent k;
    while (Decode(next, unread, true, utf8, k)) out.push_back(k);
    return out;
}

}  // namespace qx
