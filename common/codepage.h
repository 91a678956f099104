// The PC character set (code page 437) of the data files and the terminal's
// encoding. Stored text is one byte a character, so every fixed position
// stays where it is; the console shows it in the terminal's encoding (UTF-8
// when the locale says so, else the bytes as they are: an 8-bit terminal of
// the PC set) and takes what is typed back into the PC set.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// The Unicode character of a PC code (0-127 are ASCII).
char32_t PcToUnicode(unsigned char code);
// The PC code of a Unicode character; -1 when the PC set has none.
int UnicodeToPc(char32_t c);

// True when the terminal takes UTF-8, by the locale the environment names
// (LC_ALL, LC_CTYPE, LANG: the first that is set). Read once.
bool Utf8Terminal();
// PC text as UTF-8 (bytes below 128 unchanged).
std::string PcToUtf8(std::string_view text);
// The UTF-8 bytes of one character.
std::string Utf8Bytes(char32_t c);

// Decodes one UTF-8 character from its lead byte and a source of the bytes
// that follow (`next` gives -1 when none comes; `unread` puts one back).
// Returns the character, or -1 when the bytes are no UTF-8 character.
template <class Next, class Unread>
long DecodeUtf8(int lead, Next&& next, Unread&& unread)
{
    int tail;
    long c;
    if (lead >= 0xc2 && lead <= 0xdf) tail = 1, c = lead & 0x1f;
    else if (lead >= 0xe0 && lead <= 0xef) tail = 2, c = lead & 0x0f;
    else if (lead >= 0xf0 && lead <= 0xf4) tail = 3, c = lead & 0x07;
    else return -1;
    for (int i = 0; i < tail; ++i) {
        const int b = next();
        if (b < 0) return -1;
        if ((b & 0xc0) != 0x80) {
            unread(b);
            return -1;
        }
        c = (c << 6) | (b & 0x3f);
    }
    if ((tail == 2 && c < 0x800) || (tail == 3 && (c < 0x10000 || c > 0x10ffff)) ||
        (c >= 0xd800 && c <= 0xdfff))
        return -1;
    return c;
}

}  // namespace qx
