// The 80 x 25 terminal model the harness renders program output into.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "harness/harness.h"

namespace qxt {

namespace {

// Renders a program's output bytes into a grid of 80 x 25 cells that tests can search and print.
// Feed is a state machine whose state lasts between calls, so an escape sequence or a UTF-8
// character may be split over two chunks. It hands characters to Put, control bytes to Control and
// finished ESC [ sequences to Csi, which share the cursor and the pending-wrap flag. Rows and
// columns count from 0 here, but from 1 in the sequences. Text, Row, Find, Dump and Picture only
// read the grid.
bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xbf; }

// Number of continuation bytes a UTF-8 lead byte announces, -1 if it is no lead.
int Utf8Tail(unsigned char c)
{
    // Bytes c0, c1 and f5 to ff never begin a valid character, so they fall through to -1, as
    // continuation bytes do.
    if (c >= 0xc2 && c <= 0xdf) return 1;
    if (c >= 0xe0 && c <= 0xef) return 2;
    if (c >= 0xf0 && c <= 0xf4) return 3;
    return -1;
}

// CSI parameters "5;10" -> {5, 10}; empty fields are 0.
std::vector<int> Params(const std::string& s)
{
    std::vector<int> out;
    int v = 0;
    bool any = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            // The limit keeps a long run of digits from overflowing int; 9999 is far beyond any
            // row or column.
            v = std::min(v * 10 + (c - '0'), 9999);
            any = true;
        } else if (c == ';') {
            out.push_back(v);
            v = 0;
            any = false;
        }
    }
    // The last field has no semicolon behind it and is added here: "5;" gives {5, 0} and ";10"
    // gives {0, 10}. Only an empty string gives an empty list.
    if (any || !out.empty() || !s.empty()) out.push_back(v);
    return out;
}

// A missing field and a 0 both mean the default, so ESC [ H and ESC [ 0;0 H go to the same place.
int Param(const std::vector<int>& p, std::size_t i, int dflt)
{
    return i < p.size() && p[i] != 0 ? p[i] : dflt;
}

}  // namespace

Screen::Screen() : cells_(static_cast<std::size_t>(kRows * kCols)) {}

// Forgets contents, cursor and any half-read sequence, but keeps the alternate-screen and
// clear-homes settings, which belong to the kind of terminal.
void Screen::Reset()
{
    std::fill(cells_.begin(), cells_.end(), Cell{});
    row_ = col_ = 0;
    wrapPending_ = reverse_ = false;
    savedRow_ = savedCol_ = 0;
    mainCells_.clear();
    mainRow_ = mainCol_ = 0;
    alternate_ = false;
    st_ = St::kGround;
    seq_.clear();
    utf8Need_ = 0;
}

// Leaves the column to the caller. On the last row the cursor stays, rows 1 to 24 move up by one,
// and the old row 0 is lost.
void Screen::LineFeed()
{
    if (row_ < kRows - 1) {
        ++row_;
        return;
    }
    std::move(cells_.begin() + kCols, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kCols, cells_.end(), Cell{});
}

// Writes one character of up to 4 bytes into one cell. After the 80th character the cursor stays
// in column 79 with a wrap pending, and only the 81st moves to the next row. A full line followed
// by CR LF therefore leaves no blank row, and filling the bottom right cell does not scroll.
void Screen::Put(const char* bytes, int n)
{
    if (wrapPending_) {
        wrapPending_ = false;
        col_ = 0;
        LineFeed();
    }
    Cell& c = At(row_, col_);
    c = Cell{};
    for (int i = 0; i < n && i < 4; ++i) c.b[i] = bytes[i];
    c.n = static_cast<unsigned char>(std::min(n, 4));
    c.rev = reverse_;
    if (col_ == kCols - 1)
        wrapPending_ = true;
    else
        ++col_;
}

// Both ends are included and rows in between are cleared whole: from (3,10) to (5,20) clears row 3
// from column 10, all of row 4, and row 5 up to column 20.
void Screen::Erase(int fromRow, int fromCol, int toRow, int toCol)
{
    for (int r = fromRow; r <= toRow; ++r) {
        int c0 = r == fromRow ? fromCol : 0;
        int c1 = r == toRow ? toCol : kCols - 1;
        for (int c = c0; c <= c1; ++c) At(r, c) = Cell{};
    }
}

void Screen::Control(unsigned char c)
{
    switch (c) {
    case '\r':
        col_ = 0;
        wrapPending_ = false;
        break;
    case '\n':
    case '\v':
        // A bare line feed also returns to column 0, because output through a pipe has no terminal
        // driver to put a carriage return before it.
        col_ = 0;
        wrapPending_ = false;
        LineFeed();
        break;
    case '\b':
        wrapPending_ = false;
        if (col_ > 0) --col_;
        break;
    case '\t':
        wrapPending_ = false;
        // Moves to the next multiple of 8: column 3 goes to 8, while 75 would give 80 and stops at
        // 79.
        col_ = std::min((col_ / 8 + 1) * 8, kCols - 1);
        break;
    default:
        break;  // BEL, NUL, other controls: nothing to show
    }
}

void Screen::Csi(char final)
{
    // The alternate screen (ESC [ ? 1049 h / l): the main screen is kept and
    // comes back as it was. Other private sequences (ESC [ ? 25 l ...)
    // change nothing this model keeps.
    if (seq_ == "?1049" && (final == 'h' || final == 'l')) {
        if (!alternateSupported_) return;
        // A second switch-on is ignored; it would otherwise overwrite the saved main screen with
        // the alternate one.
        if (final == 'h' && !alternate_) {
            mainCells_ = cells_;
            mainRow_ = row_;
            mainCol_ = col_;
            alternate_ = true;
            Erase(0, 0, kRows - 1, kCols - 1);
        } else if (final == 'l' && alternate_) {
            cells_ = mainCells_;
            row_ = mainRow_;
            col_ = mainCol_;
            alternate_ = false;
        }
        wrapPending_ = false;
        return;
    }
    // Private sequences can end in the same letters as plain ones, so they must leave before the
    // switch.
    if (!seq_.empty() && (seq_[0] == '?' || seq_[0] == '>' || seq_[0] == '=' || seq_[0] == '<')) return;
    std::vector<int> p = Params(seq_);
    auto clampRow = [](int r) { return std::clamp(r, 0, kRows - 1); };
    auto clampCol = [](int c) { return std::clamp(c, 0, kCols - 1); };
    switch (final) {
    case 'H':
    case 'f':
        // "5;10" becomes row 4, column 9; positions off the screen stop at its edge, so "99;99"
        // gives row 24, column 79.
        row_ = clampRow(Param(p, 0, 1) - 1);
        col_ = clampCol(Param(p, 1, 1) - 1);
        wrapPending_ = false;
        break;
    case 'A': row_ = clampRow(row_ - Param(p, 0, 1)); wrapPending_ = false; break;
    case 'B': row_ = clampRow(row_ + Param(p, 0, 1)); wrapPending_ = false; break;
    case 'C': col_ = clampCol(col_ + Param(p, 0, 1)); wrapPending_ = false; break;
    case 'D': col_ = clampCol(col_ - Param(p, 0, 1)); wrapPending_ = false; break;
    case 's':
        savedRow_ = row_;
        savedCol_ = col_;
        break;
    case 'u':
        row_ = savedRow_;
        col_ = savedCol_;
        wrapPending_ = false;
        break;
    case 'J': {
        int mode = p.empty() ? 0 : p[0];
        if (mode == 0)
            Erase(row_, col_, kRows - 1, kCols - 1);
        else if (mode == 1)
            Erase(0, 0, row_, col_);
        else if (mode == 2 || mode == 3) {
            Erase(0, 0, kRows - 1, kCols - 1);
            // Terminals differ here: some move the cursor home on a full clear, others leave it
            // where it was.
            if (clearHomes_) {
                row_ = col_ = 0;
                wrapPending_ = false;
            }
        }
        break;
    }
    case 'K': {
        int mode = p.empty() ? 0 : p[0];
        if (mode == 0)
            Erase(row_, col_, row_, kCols - 1);
        else if (mode == 1)
            Erase(row_, 0, row_, col_);
        else if (mode == 2)
            Erase(row_, 0, row_, kCols - 1);
        break;
    }
    case 'm':
        // ESC [ m without parameters means reset, the same as 0.
        if (p.empty()) p.push_back(0);
        // Parameters act in order, so "0;7" ends with reverse on. Colours and other attributes are
        // ignored because a cell keeps only reverse.
        for (int v : p) {
            if (v == 0 || v == 27)
                reverse_ = false;
            else if (v == 7)
                reverse_ = true;
        }
        break;
    default:
        break;
    }
}

void Screen::Feed(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (st_) {
        case St::kUtf8:
            if (IsContinuation(c)) {
                seq_ += static_cast<char>(c);
                if (--utf8Need_ == 0) {
                    Put(seq_.data(), static_cast<int>(seq_.size()));
                    seq_.clear();
                    st_ = St::kGround;
                }
                continue;
            }
            // Broken sequence: its bytes stand alone, this byte starts afresh.
            for (char b : seq_) Put(&b, 1);
            seq_.clear();
            st_ = St::kGround;
            // The byte that broke the sequence is handled as a new one: e2 94 followed by "A"
            // fills three cells, one for each stray byte and one for the letter.
            [[fallthrough]];
        case St::kGround:
            if (c == 0x1b) {
                st_ = St::kEsc;
            } else if (c < 0x20) {
                Control(c);
            } else if (c == 0x7f) {
                // DEL shows nothing
            } else if (c < 0x80) {
                const char ch = static_cast<char>(c);
                Put(&ch, 1);
            } else if (int tail = Utf8Tail(c); tail > 0) {
                // The character is collected in `seq_` and put on the screen only when complete:
                // for e2 94 80, `utf8Need_` starts at 2 and the third byte brings it to 0.
                seq_.assign(1, static_cast<char>(c));
                utf8Need_ = tail;
                st_ = St::kUtf8;
            } else {
                // A stray continuation byte or invalid lead gets a cell of its own, which Dump
                // shows as "?".
                const char ch = static_cast<char>(c);
                Put(&ch, 1);
            }
            break;
        case St::kEsc:
            if (c == '[') {
                seq_.clear();
                st_ = St::kCsi;
            } else if (c == ']') {
                st_ = St::kOsc;
            } else if (c == 0x1b) {
                // ESC ESC: the first one was alone
            } else if (c >= 0x20 && c <= 0x2f) {
                st_ = St::kEscInter;
            } else if (c < 0x20) {
                Control(c);
            } else {
                st_ = St::kGround;  // ESC + one character (ESC 7, ESC =, ESC O ...)
            }
            break;
        case St::kEscInter:
            if (c >= 0x30 && c <= 0x7e)
                st_ = St::kGround;  // ESC ( B and the like
            else if (c == 0x1b)
                st_ = St::kEsc;
            else if (c < 0x20)
                Control(c);
            break;
        case St::kCsi:
            if (c >= 0x40 && c <= 0x7e) {
                Csi(static_cast<char>(c));
                seq_.clear();
                st_ = St::kGround;
            } else if (c == 0x1b) {
                seq_.clear();
                st_ = St::kEsc;
            } else if (c < 0x20) {
                Control(c);  // controls inside a sequence still act
            } else if (seq_.size() < 64) {
                // Past 64 bytes the parameters are dropped, but the final byte still ends the
                // sequence.
                seq_ += static_cast<char>(c);
            }
            break;
        // Window titles and similar strings are swallowed up to BEL or ESC \, so their text does
        // not land on the screen.
        case St::kOsc:
            if (c == 0x07)
                st_ = St::kGround;
            else if (c == 0x1b)
                st_ = St::kOscEsc;
            break;
        case St::kOscEsc:
            st_ = c == '\\' ? St::kGround : St::kOsc;
            break;
        }
    }
}

// `len` counts cells, not bytes, so the result can be longer than `len` bytes. A position off the
// screen gives an empty string.
std::string Screen::Text(int row, int col, int len) const
{
    std::string out;
    if (row < 0 || row >= kRows || col < 0) return out;
    // Comparing with the room left, rather than adding first, keeps a very large `len` from
    // overflowing; column 70 with length 20 stops at 80.
    const int end = len < kCols - col ? col + len : kCols;
    for (int c = col; c < end; ++c) out.append(At(row, c).b, At(row, c).n);
    return out;
}

std::string Screen::Row(int row) const
{
    std::string s = Text(row, 0, kCols);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool Screen::IsReverse(int row, int col) const
{
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return false;
    return At(row, col).rev;
}

// Searches row by row from the top, so text that wraps onto the next row is not found. Empty text
// gives the cursor position.
std::optional<Position> Screen::Find(std::string_view text) const
{
    if (text.empty()) return Position{row_, col_};
    for (int r = 0; r < kRows; ++r) {
        std::string line;
        std::vector<int> colAt;  // byte offset -> column where a cell starts, else -1
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = At(r, c);
            for (int k = 0; k < cell.n; ++k) colAt.push_back(k == 0 ? c : -1);
            line.append(cell.b, cell.n);
        }
        // The search works on bytes, so a hit that begins inside a multi-byte character has -1 in
        // `colAt` and is skipped.
        for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
            if (colAt[at] >= 0) return Position{r, colAt[at]};
    }
    return std::nullopt;
}

std::string Screen::Dump() const
{
    std::string frame = "   +" + std::string(kCols, '-') + "+\n";
    std::string out = "screen (cursor at row " + std::to_string(row_) + ", column " +
                      std::to_string(col_) + "):\n" + frame;
    for (int r = 0; r < kRows; ++r) {
        std::string num = std::to_string(r);
        out += std::string(3 - num.size(), ' ') + num + "|";
        std::string marks;
        bool anyRev = false;
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = At(r, c);
            const unsigned char b0 = static_cast<unsigned char>(cell.b[0]);
            // A lone high byte is not valid UTF-8; "?" keeps the report readable and the columns
            // aligned.
            if (cell.n == 1 && b0 >= 0x80)
                out += '?';
            else
                out.append(cell.b, cell.n);
            marks += cell.rev ? '^' : ' ';
            anyRev = anyRev || cell.rev;
        }
        out += "|\n";
        // The line of marks appears only under rows that have reverse cells, each "^" below its
        // cell.
        if (anyRev) {
            while (!marks.empty() && marks.back() == ' ') marks.pop_back();
            out += "   |" + marks + "  (reverse)\n";
        }
    }
    return out + frame;
}

}  // namespace qxt

namespace qxt {

// A compact form with the cursor, every cell's bytes and the reverse marks. Unlike Dump it leaves
// stray bytes as they are, so two screens can be compared as strings.
std::string Screen::Picture() const
{
    std::string out = "cursor " + std::to_string(row_) + "," + std::to_string(col_) + "\n";
    for (int r = 0; r < kRows; ++r) {
        std::string marks;
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = At(r, c);
            out.append(cell.b, cell.n);
            marks += cell.rev ? '^' : ' ';
        }
        while (!marks.empty() && marks.back() == ' ') marks.pop_back();
        out += "|" + marks + "\n";
    }
    return out;
}

}  // namespace qxt
