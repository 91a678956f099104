#include "common/keys.h"

#include "common/console.h"
#include "common/runtime.h"
#include "common/terminal.h"

namespace qx {

namespace {

int NextByte()
{
    Flush();
    int b = ReadInputByte();
    if (b == kReadEnd) End(kExitEndOfInput);
    return b;
}

}  // namespace

KeyEvent ReadKeyEvent()
{
    int b = NextByte();
    if (b == '\r') {
        if (InputWaiting()) {
            int n = ReadInputByte(0);
            if (n != '\n' && n >= 0) UnreadInputByte(n);
        }
        return {false, 13};
    }
    if (b == '\n') return {false, 13};
    if (b == 127) return {false, 8};
    if (b == 3) return {true, kKeyBreak};
    return {false, b};
}

int ReadPickListKey()
{
    KeyEvent k = ReadKeyEvent();
    return k.extended ? 10000 + k.code : k.code;
}

}  // namespace qx
