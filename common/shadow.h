// The shadow of the screen: every character and attribute a program writes
// to its screen, as the PC kept them in video memory. A window started over
// the program's screen (help, the pick list, the system command shell, the
// ledger viewer) covers it; the program draws it again from the shadow when
// the window ends, so the screen comes back on every terminal, with an
// alternate screen or without one.
//
// On an ANSI terminal the shadow reads the bytes as the terminal does (the
// cursor, erase and reverse-video sequences); on another terminal the
// screen routines tell it what their terminal strings did.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Fed by the console with every byte written to the screen (text in the PC
// set; `raw` for the terminal strings, which only an ANSI terminal's shadow
// reads).
void ShadowBytes(std::string_view bytes, bool raw);

// What the screen routines did through a terminal's own strings (not read
// from the bytes unless the terminal is ANSI): the cursor to the program's
// (row, column), the screen cleared, cleared from the cursor, the row
// cleared from the cursor, reverse video on or off.
void ShadowCursorTo(int row, int col);
void ShadowClearScreen();
void ShadowClearToEnd();
void ShadowClearRowFromCursor();
void ShadowReverse(bool on);

// Draws the screen again from the shadow, the cursor (and on an ANSI
// terminal the place it keeps with ESC "[s") where they were. The program's
// own row, column and line position are unchanged.
void RedrawScreen();

// The shadow as text: one line per row (the PC bytes), then the cursor; for
// tests.
std::string ShadowPicture();
// Starts the shadow afresh (a blank screen, the cursor at the top left).
void ResetShadow();

}  // namespace qx
