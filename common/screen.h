// Screen control through the terminal strings of the common block: cursor
// addressing, clearing, reverse video, the underscore input field.
#pragma once
#include <string>
#include <string_view>

#include "common/chain.h"

namespace qx {

// True when the block's terminal is the ANSI one (CursorLeadIn "ANSI").
bool AnsiTerminal();

// The program's current row and column (as the program counts them).
struct ScreenPos {
    int row = 0;
    int col = 0;
};
ScreenPos& Cursor();

// The bytes that address (row, col) with the block's lead-in, offsets and
// row-first flag ("ANSI": ESC [ row+RowOffset ; col+ColumnOffset f).
std::string CursorBytes(const ChainCommon& b, int row, int col);

void PositionCursor();                       // to Cursor()
void PositionCursorAt(int row, int col);     // sets Cursor(), then moves there
void PositionCursorAtAndClearLine(int row, int col);  // also clears the line
void PrintAt(int row, int col, std::string_view text);  // moves there, then prints

// Text read from a file (a record, the help file, a value carried by the
// block) as it may go to the terminal: every control character (codes 0-31
// and 127) becomes a blank, so stored bytes can never move the cursor, clear
// the screen or send the terminal a command. Everything that shows stored
// text prints it through here.
std::string ShownText(std::string_view stored);
void PrintStored(std::string_view stored);  // Print(ShownText(stored))
void ClearToEndOfScreen();                   // from Cursor(); "NOCEOS" blanks rows to 22
void ClearScreen();                          // ClearScreenSeq and a line end
void ReverseOn();
void ReverseOff();
void ShowInputField(std::string_view fill, int width);  // fill x width, then width backspaces

// The window programs (help screens, pick list) draw over their caller's
// screen. On an ANSI terminal they draw on its alternate screen instead, so
// the caller's screen is back as it was when they end (however they end).
void UseAlternateScreen();
// Back on the caller's screen before the end (a last message left for it).
void LeaveAlternateScreen();
// After a started program was killed (it could not leave the alternate
// screen itself): back to this program's screen on an ANSI terminal.
void RecoverScreenAfterKilledProgram();

}  // namespace qx
