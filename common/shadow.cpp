// The shadow of the screen and the redraw from it.
#include "common/shadow.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/screen.h"

namespace qx {

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
    char ch = ' ';
    bool reverse = false;
    // Both members count, so a reverse-video blank differs from Cell{} and a redraw keeps it.
    bool operator==(const Cell&) const = default;
};

// The cursor stays inside the grid because MoveTo clamps it and the other steps stop at the edges;
// At relies on this and checks nothing itself.
struct Shadow {
    std::array<Cell, kRows * kCols> cells{};
    int row = 0, col = 0;
    // Set once the last column has been written: the cursor stays on column 79 and the wrap waits
    // for the next character.
    bool wrapPending = false;
    bool reverse = false;
    int savedRow = -1, savedCol = -1;  // ESC "[s"; -1: none kept

    Cell& At(int r, int c) { return cells[static_cast<std::size_t>(r * kCols + c)]; }
    const Cell& At(int r, int c) const { return cells[static_cast<std::size_t>(r * kCols + c)]; }

    void Erase(int r0, int c0, int r1, int c1)  // inclusive, row by row
    {
        // Only the first and last rows are cut: from (2,70) to (4,5) this blanks columns 70 to 79
        // of row 2, all of row 3 and columns 0 to 5 of row 4. Erased cells lose reverse video too.
        for (int r = r0; r <= r1; ++r)
            for (int c = (r == r0 ? c0 : 0); c <= (r == r1 ? c1 : kCols - 1); ++c) At(r, c) = Cell{};
    }
    // The column is kept; a caller that wants the start of the line sets it itself, as Put does.
    void LineFeed()
    {
        wrapPending = false;
        if (row < kRows - 1) {
            ++row;
            return;
        }
        // On the bottom row the picture scrolls: rows 1 to 24 move up one and the last row becomes
        // blank. Copying forward is sound although the ranges overlap, since the target starts
        // before the source.
        std::copy(cells.begin() + kCols, cells.end(), cells.begin());
        std::fill(cells.end() - kCols, cells.end(), Cell{});
    }
    void Put(char c)
    {
        // Eighty characters from column 0 fill a row without leaving it; the 81st lands in column
        // 0 of the next row. Wrapping at once would scroll the screen as soon as its bottom right
        // cell was filled.
        if (wrapPending) {
            col = 0;
            LineFeed();
        }
        At(row, col) = {c, reverse};
        if (col == kCols - 1)
            wrapPending = true;
        else
            ++col;
    }
    void MoveTo(int r, int c)
    {
        row = std::clamp(r, 0, kRows - 1);
        col = std::clamp(c, 0, kCols - 1);
        wrapPending = false;
    }
};

Shadow g_shadow;

// The reader's state between calls: a sequence may be split across prints.
enum class St { kGround, kEsc, kCsi, kOsc, kOscEsc };
St g_state = St::kGround;
// Parameter bytes of the sequence being read; emptied at each ESC "[", so leftovers from an
// earlier one do no harm.
std::string g_params;

bool Ansi() { return AnsiTerminal(); }

// An empty field counts as 0 and the last field is always added, so "" gives {0} and "5;" gives
// {5, 0}: the result is never empty.
std::vector<int> Params(const std::string& s)
{
    std::vector<int> out;
    int v = 0;
    bool any = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            // The cap keeps a long run of digits from overflowing the int, and is still far beyond
            // any row or column.
            v = std::min(v * 10 + (c - '0'), 10000);
            any = true;
        } else if (c == ';') {
            out.push_back(any ? v : 0);
            v = 0;
            any = false;
        }
    }
    out.push_back(any ? v : 0);
    return out;
}

// A zero counts as not given, so ESC "[0;5H" goes to row 1, column 5, which is cell (0,4) here.
int Param(const std::vector<int>& p, std::size_t i, int dflt)
{
    return i < p.size() && p[i] > 0 ? p[i] : dflt;
}

void Csi(char final)
{
    Shadow& s = g_shadow;
    if (!g_params.empty() && (g_params[0] < '0' || g_params[0] > ';')) return;  // private forms
    const std::vector<int> p = Params(g_params);
    switch (final) {
    case 'H':
    case 'f': s.MoveTo(Param(p, 0, 1) - 1, Param(p, 1, 1) - 1); break;
    // MoveTo clamps the target, so a count larger than the screen stops at the edge and never
    // scrolls.
    case 'A': s.MoveTo(s.row - Param(p, 0, 1), s.col); break;
    case 'B': s.MoveTo(s.row + Param(p, 0, 1), s.col); break;
    case 'C': s.MoveTo(s.row, s.col + Param(p, 0, 1)); break;
    case 'D': s.MoveTo(s.row, s.col - Param(p, 0, 1)); break;
    case 'J': {
        const int mode = p.empty() ? 0 : p[0];
        if (mode == 0) s.Erase(s.row, s.col, kRows - 1, kCols - 1);
        if (mode == 1) s.Erase(0, 0, s.row, s.col);
        if (mode == 2) {
            // Cleared, and the cursor home, as the PC console driver does.
            s.Erase(0, 0, kRows - 1, kCols - 1);
            s.MoveTo(0, 0);
        }
        s.wrapPending = false;
        break;
    }
    case 'K': {
        const int mode = p.empty() ? 0 : p[0];
        if (mode == 0) s.Erase(s.row, s.col, s.row, kCols - 1);
        if (mode == 1) s.Erase(s.row, 0, s.row, s.col);
        if (mode == 2) s.Erase(s.row, 0, s.row, kCols - 1);
        s.wrapPending = false;
        break;
    }
    case 'm':
        // Values apply from left to right: "0;7" ends with reverse on, "7;0" with it off. A bare
        // ESC "[m" arrives as 0 and turns it off.
        for (int v : p) {
            if (v == 0 || v == 27) s.reverse = false;
            if (v == 7) s.reverse = true;
        }
        break;
    case 's':
        s.savedRow = s.row;
        s.savedCol = s.col;
        break;
    case 'u':
        if (s.savedRow >= 0) s.MoveTo(s.savedRow, s.savedCol);
        break;
    default: break;
    }
}

void Control(char c)
{
    Shadow& s = g_shadow;
    switch (c) {
    case '\r':
        s.col = 0;
        s.wrapPending = false;
        break;
    case '\n': s.LineFeed(); break;
    case '\b':
        s.wrapPending = false;
        if (s.col > 0) --s.col;
        break;
    case '\t':
        s.wrapPending = false;
        // The next multiple of 8, held to the last column: column 3 goes to 8, column 75 to 79
        // instead of 80.
        s.col = std::min((s.col / 8 + 1) * 8, kCols - 1);
        break;
    default: break;
    }
}

// Reads bytes as the terminal does. `sequences`: an ANSI terminal, whose
// escape sequences are understood; elsewhere they are only passed over.
void Read(std::string_view bytes, bool sequences)
{
    for (char c : bytes) {
        // Where char is signed, bytes from 128 up are negative and would pass for control
        // characters in the test below; unsigned, they are stored as text.
        const auto u = static_cast<unsigned char>(c);
        switch (g_state) {
        case St::kGround:
            if (c == 27)
                g_state = St::kEsc;
            else if (u < 32 || u == 127)
                Control(c);
            else
                g_shadow.Put(c);
            break;
        case St::kEsc:
            if (c == '[') {
                g_params.clear();
                g_state = St::kCsi;
            } else if (c == ']') {
                g_state = St::kOsc;
            } else {
                if (sequences && c == '7') {
                    g_shadow.savedRow = g_shadow.row;
                    g_shadow.savedCol = g_shadow.col;
                } else if (sequences && c == '8' && g_shadow.savedRow >= 0) {
                    g_shadow.MoveTo(g_shadow.savedRow, g_shadow.savedCol);
                }
                g_state = St::kGround;
            }
            break;
        case St::kCsi:
            if (u >= 0x40 && u <= 0x7e) {
                if (sequences) Csi(c);
                g_state = St::kGround;
            } else if (u >= 0x20 && u <= 0x3f) {
                // Bytes past 64 are dropped, but the sequence still runs to its final byte, so
                // none of it shows up as text.
                if (g_params.size() < 64) g_params += c;
            } else {
                g_state = St::kGround;  // cut short
            }
            break;
        case St::kOsc:
            if (c == '\a') g_state = St::kGround;
            if (c == 27) g_state = St::kOscEsc;
            break;
        case St::kOscEsc: g_state = c == '\\' ? St::kGround : St::kOsc; break;
        }
    }
}

// The cursor to the shadow's (row, column) through the terminal's strings.
void AddressCell(int row, int col)
{
    const ChainCommon& b = Block();
    // The sequence counts from 1, the shadow from 0: cell (4,9) is sent as "5;10".
    if (Ansi())
        PrintTerminalBytes("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
    else
        PrintTerminalBytes(CursorBytes(b, row, col));
    if (!Ansi()) g_shadow.MoveTo(row, col);
}

}  // namespace

void ShadowBytes(std::string_view bytes, bool raw)
{
    if (Ansi())
        Read(bytes, true);
    else if (!raw)
        Read(bytes, false);
}

void ShadowCursorTo(int row, int col)
{
    if (!Ansi()) g_shadow.MoveTo(row, col);
}

void ShadowClearScreen()
{
    if (Ansi()) return;
    g_shadow.Erase(0, 0, kRows - 1, kCols - 1);
    g_shadow.MoveTo(0, 0);
}

void ShadowClearToEnd()
{
    if (!Ansi()) g_shadow.Erase(g_shadow.row, g_shadow.col, kRows - 1, kCols - 1);
}

void ShadowClearRowFromCursor()
{
    if (!Ansi()) g_shadow.Erase(g_shadow.row, g_shadow.col, g_shadow.row, kCols - 1);
}

void ShadowReverse(bool on)
{
    if (!Ansi()) g_shadow.reverse = on;
}

void RedrawScreen()
{
    if (PrinterIsOn()) return;
    // A copy, because the clearing and printing below feed back into g_shadow and would destroy
    // the picture while it is being drawn.
    const Shadow picture = g_shadow;
    const ScreenPos cursor = Cursor();
    const int pos = Pos();
    ReverseOff();
    ClearScreen();
    for (int r = 0; r < kRows; ++r) {
        // Blank ends of a row are skipped, as the screen was just cleared: with text only in
        // columns 3 and 4, the cursor goes to column 3 and two characters are printed.
        int last = kCols - 1;
        while (last >= 0 && picture.At(r, last) == Cell{}) --last;
        if (last < 0) continue;
        // Needs no bound: last >= 0 means the row holds a cell that stops the search.
        int first = 0;
        while (picture.At(r, first) == Cell{}) ++first;
        AddressCell(r, first);
        bool reverse = false;
        std::string run;
        for (int c = first; c <= last; ++c) {
            const Cell& cell = picture.At(r, c);
            if (cell.reverse != reverse) {
                // The run so far belongs to the old attribute, so it must go out before the
                // switch.
                Print(run);
                run.clear();
                reverse = cell.reverse;
                if (reverse)
                    ReverseOn();
                else
                    ReverseOff();
            }
            run += cell.ch;
        }
        Print(run);
        // The next row starts from the assumption that reverse is off.
        if (reverse) ReverseOff();
    }
    // ESC "[s" keeps the place where the cursor stands, so this must come before the final move to
    // the picture's own cursor.
    if (Ansi() && picture.savedRow >= 0) {
        AddressCell(picture.savedRow, picture.savedCol);
        PrintTerminalBytes("\x1b[s");
    }
    if (picture.reverse) ReverseOn();
    AddressCell(picture.row, picture.col);
    Flush();
    // The terminal now shows the picture: the shadow is that picture.
    g_shadow = picture;
    Cursor() = cursor;
    SetPos(pos);
}

// Reverse video does not appear in the text, and the cursor is counted from 0.
std::string ShadowPicture()
{
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) out += g_shadow.At(r, c).ch;
        out += '\n';
    }
    return out + "cursor " + std::to_string(g_shadow.row) + "," + std::to_string(g_shadow.col) + "\n";
}

void ResetShadow()
{
    g_shadow = Shadow{};
    // Drops a sequence that was only partly read, so the next byte is taken as ordinary text.
    g_state = St::kGround;
}

}  // namespace qx
