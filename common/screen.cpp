// Screen control through the terminal strings of the common block.
#include "common/screen.h"

#include <cstdlib>

#include "common/console.h"
#include "common/shadow.h"
#include "common/terminal.h"
#include "common/strings.h"

namespace qx {

bool AnsiTerminal() { return Block().CursorLeadIn == "ANSI"; }

namespace {

constexpr int kLastClearedRow = 22;
constexpr int kScreenWidth = 80;

}  // namespace

ScreenPos& Cursor()
{
    static ScreenPos pos;
    return pos;
}

std::string CursorBytes(const ChainCommon& b, int row, int col)
{
    if (b.CursorLeadIn == "ANSI")
        return "\x1b[" + std::to_string(row + b.RowOffset) + ";" + std::to_string(col + b.ColumnOffset) +
               "f";
    // The first character sent carries the column offset, the second the row
    // offset, whichever of row and column goes first.
    std::string out = b.CursorLeadIn;
    const int first = b.RowFirst == 1 ? row : col;
    const int second = b.RowFirst == 1 ? col : row;
    out += static_cast<char>(static_cast<unsigned char>((first + b.ColumnOffset) & 0xff));
    out += static_cast<char>(static_cast<unsigned char>((second + b.RowOffset) & 0xff));
    return out;
}

void PositionCursor()
{
    const ChainCommon& b = Block();
    PrintTerminalBytes(CursorBytes(b, Cursor().row, Cursor().col));
    ShadowCursorTo(Cursor().row, Cursor().col);
    // The line position follows the cursor (TAB after an address), not the
    // bytes of the address: the terminal's column counts from 1.
    SetPos(AnsiTerminal() ? Cursor().col + b.ColumnOffset : Cursor().col + 1);
}

void PositionCursorAt(int row, int col)
{
    Cursor() = {row, col};
    PositionCursor();
}

void PrintAt(int row, int col, std::string_view text)
{
    PositionCursorAt(row, col);
    Print(text);
}

void PositionCursorAtAndClearLine(int row, int col)
{
    PositionCursorAt(row, col);
    // Blanks short of the last screen column: a character there makes many
    // terminals wrap.
    const int blanks = kScreenWidth - 1 - (col < 0 ? 0 : col);
    if (blanks > 0) Print(std::string(static_cast<std::size_t>(blanks), ' '));
    PositionCursor();
}

void ClearToEndOfScreen()
{
    const ChainCommon& b = Block();
    if (b.ClearToEndSeq.compare(0, 6, "NOCEOS") == 0) {
        const std::string blankLine = Mid(b.ClearToEndSeq, 7, 10);
        for (int r = Cursor().row; r <= kLastClearedRow; ++r) {
            ShadowClearRowFromCursor();
            PrintTerminalBytes(blankLine);
            NewLine();
        }
        PositionCursor();
        return;
    }
    ShadowClearToEnd();
    PrintTerminalBytes(b.ClearToEndSeq);
    NewLine();
}

void ClearScreen()
{
    ShadowClearScreen();
    PrintTerminalBytes(Block().ClearScreenSeq);
    // The PC's console driver homes the cursor on a clear; an ANSI terminal
    // leaves it where it was, so what follows would start on that row.
    if (AnsiTerminal()) PrintTerminalBytes("\x1b[H");
    NewLine();
}

void ReverseOn()
{
    PrintTerminalBytes(Block().ReverseOnSeq);
    ShadowReverse(true);
}

void ReverseOff()
{
    PrintTerminalBytes(Block().ReverseOffSeq);
    ShadowReverse(false);
}

void ShowInputField(std::string_view fill, int width)
{
    if (width <= 0) return;
    std::string out;
    for (int i = 0; i < width; ++i) out += fill;
    out.append(static_cast<std::size_t>(width), '\b');
    Print(out);
}

namespace {
bool g_alternate = false;
constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";
}  // namespace

void UseAlternateScreen()
{
    static bool registered = false;
    if (g_alternate) return;
    g_alternate = true;
    Print("\x1b[?1049h");
    Flush();
    SetOutputOnFatalSignal(kLeaveAlternate);
    if (!registered) std::atexit(LeaveAlternateScreen);
    registered = true;
}

void RecoverScreenAfterKilledProgram()
{
    if (g_alternate || Block().CursorLeadIn != "ANSI") return;
    Flush();
    WriteOutput("\x1b[?1049l");
}

void LeaveAlternateScreen()
{
    if (!g_alternate) return;
    g_alternate = false;
    SetOutputOnFatalSignal({});
    Flush();
    WriteOutput(kLeaveAlternate);
}

std::string ShownText(std::string_view stored)
{
    std::string s(stored);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ' || c == 127) c = ' ';
    return s;
}

void PrintStored(std::string_view stored) { Print(ShownText(stored)); }

}  // namespace qx
