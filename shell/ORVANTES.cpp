// ORVANTES: the pick list. Shows one code list in a framed window in the
// order of its index, lets the user page, search and choose, and hands the
// chosen data record back in the answer file drive + ":ACTMPX" + station.
//
// Command tail: list code, data drive, "+", station, optionally "+" and the
// patient's fee-schedule character ("PCA+3+2"). The drive is one letter (or
// none) and the station digits only, so the tail cannot name a path.
//
// The screen is the PC screen: the program addresses it itself (ANSI), not
// through the installation's terminal strings. The frame is drawn with box
// characters on a UTF-8 terminal and with "+", "-", "|" otherwise.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dialogue.h"
#include "common/codepage.h"
#include "common/console.h"
#include "common/errors.h"
#include "common/keys.h"
#include "common/numfmt.h"
#include "common/picklist.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/codeindex.h"

namespace {

constexpr int kDataFile = 1;
constexpr int kTopRow = 7;      // window rows 7..16
constexpr int kLines = 10;
constexpr int kLeftCol = 13;    // window columns 13..66
constexpr int kWidth = 54;
constexpr int kHelpRow = 23;
constexpr std::size_t kMaxPhrase = 30;

// Key codes of the pick list (extended keys are 10000 + their second code).
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kBackspace = 8;
constexpr int kDown = 10080;
constexpr int kUp = 10072;
constexpr int kPgDn = 10081;
constexpr int kPgUp = 10073;
constexpr int kHome = 10071;
constexpr int kEnd = 10079;


// The lists and their titles; their files and record lengths are the index
// library's (FindCodeList).
struct List {
    std::string_view code;
    std::string_view title;
    const qx::CodeList* files() const { return qx::FindCodeList(code); }
};

constexpr List kLists[] = {
    {"PC", " PROCEDURE CODES "}, {"IC", " DIAGNOSIS CODES "}, {"PV", " PROVIDERS "},
    {"IL", " INSURANCE COMPANIES "}, {"ZC", " ZIP CODES "}, {"DL", " DRUGS "},
};

struct Tail {
    const List* list = nullptr;
    std::string drive;
    std::string station;
    char fee = 0;  // 0: no fee-schedule character given
};

// Takes the command tail; false when it names no list or holds anything
// but one drive letter and a station number.
bool ParseTail(const std::string& tail, Tail& t)
{
    const auto taken = qx::TakePickListTail(tail);
    if (!taken) return false;
    for (const List& l : kLists)
        if (taken->list == l.code && l.files()) t.list = &l;
    t.drive = taken->drive;
    t.station = taken->station;
    t.fee = taken->fee;
    return t.list != nullptr;
}
// The frame characters: the PC's box-drawing codes or their ASCII stand-ins.
struct Frame {
    std::string topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
    std::string titleLeft, titleRight;  // codes 181 and 198
    std::string arrows;
};

// The arrows have no printable PC code: on a UTF-8 terminal they go out as
// the terminal's own bytes.
Frame MakeFrame()
{
    if (qx::Utf8Terminal())
        return {"\xd5", "\xb8", "\xd4", "\xbe", "\xcd", "\xb3", "\xb5", "\xc6", "\u2191 \u2193,"};
    return {"+", "+", "+", "+", "-", "|", "|", "|", "Up, Down,"};
}

void At(int row, int col)
{
    qx::Print("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
}

void Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    qx::Print(out);
}

// `s` cut or blank-padded to `n` characters.
std::string Fit(std::string_view s, std::size_t n)
{
    std::string r(s.substr(0, std::min(s.size(), n)));
    r.resize(n, ' ');
    return r;
}

// Control characters of a damaged record must not reach the terminal.
std::string Printable(std::string s) { return qx::ShownText(s); }

struct Entry {
    int data;
    std::string key;
};

class PickList {
public:
    explicit PickList(const Tail& t) : t_(t), frame_(MakeFrame()) {}

    void Run();

private:
    void DrawFrame();
    void ClearWindow();
    void ShowPage();
    std::string LineOf(int data);
    void AskPhrase();
    void Search();
    void WaitForReturn();
    [[noreturn]] void Answer();

    const Tail& t_;
    Frame frame_;
    std::vector<Entry> entries_;  // the live entries in key order
    int top_ = 0;                 // entry on window line 1
    int cursor_ = 0;              // window line of the cursor, 0..9
    std::string phrase_;
};

void PickList::DrawFrame()
{
    qx::Print("\x1b[0m\x1b[2J");
    const int left = kLeftCol - 1, right = kLeftCol + kWidth;
    const int title = 40 - static_cast<int>(t_.list->title.size()) / 2;
    At(kTopRow - 1, left);
    qx::Print(frame_.topLeft);
    Repeat(frame_.horizontal, title - 1 - (left + 1));
    qx::Print(frame_.titleLeft);
    qx::Print(t_.list->title);
    qx::Print(frame_.titleRight);
    Repeat(frame_.horizontal, right - (title + static_cast<int>(t_.list->title.size()) + 1));
    qx::Print(frame_.topRight);
    for (int r = kTopRow; r < kTopRow + kLines; ++r) {
        At(r, left);
        qx::Print(frame_.vertical);
        At(r, right);
        qx::Print(frame_.vertical);
    }
    At(kTopRow + kLines, left);
    qx::Print(frame_.bottomLeft);
    Repeat(frame_.horizontal, kWidth);
    qx::Print(frame_.bottomRight);
    At(kHelpRow, kLeftCol);
    qx::PrintTerminalBytes(frame_.arrows);
    qx::Print(" PgUp, PgDn, Home, End, Search, Next, Enter, Esc");
}

void PickList::ClearWindow()
{
    qx::Print("\x1b[0m");
    for (int r = kTopRow; r < kTopRow + kLines; ++r) {
        At(r, kLeftCol);
        qx::Print(std::string(kWidth, ' '));
    }
}

// The list's line for one data record, by the list's mask.
std::string PickList::LineOf(int data)
{
    const std::string_view code = t_.list->code;
    std::string a, b, c;
    double charge = 0;
    std::string line;
    if (code == "PC") {
        // Field order of the procedure-code records: code, description,
        // charge, type of service.
        qx::ReadRecord(kDataFile, data, "ssrs", {a, b, charge, c});
        const bool marked = t_.fee >= '!' && a.size() > 5 && a[5] == t_.fee;
        line = qx::FormatUsing("&  & &&   #####.## ",
                               {Fit(a, 8), Fit(c, 2), marked ? "*" : " ", Fit(b, 27), charge});
    } else if (code == "IC" || code == "DL") {
        qx::ReadRecord(kDataFile, data, "ss", {a, b});
        line = qx::FormatUsing("      &    &", {Fit(a, 8), Fit(b, 27)});
    } else if (code == "PV") {
        qx::ReadRecord(kDataFile, data, "sss", {a, b, c});
        line = qx::FormatUsing("  &    &", {Fit(a, 20), Fit(b, 23)});
    } else if (code == "IL") {
        qx::ReadRecord(kDataFile, data, "ss", {a, b});
        line = qx::FormatUsing("&  &", {Fit(a, 27), Fit(b, 22)});
    } else {
        qx::ReadRecord(kDataFile, data, "s", {a});
        line = qx::FormatUsing("      &   ", {Fit(a, 30)});
    }
    return Fit(Printable(line), kWidth);
}

void PickList::ShowPage()
{
    const int n = static_cast<int>(entries_.size());
    for (int i = 0; i < kLines; ++i) {
        At(kTopRow + i, kLeftCol);
        const int e = top_ + i;
        if (e >= n) {
            qx::Print("\x1b[0m" + std::string(kWidth, ' '));
            continue;
        }
        const std::string text = LineOf(entries_[static_cast<std::size_t>(e)].data);
        qx::Print(i == cursor_ ? "\x1b[7m" + text + "\x1b[0m" : text);
    }
    At(kTopRow + cursor_, kLeftCol);
    qx::Flush();
}

void PickList::WaitForReturn() { qx::WaitForReturn(); }

void PickList::AskPhrase()
{
    ClearWindow();
    At(kTopRow + 1, kLeftCol + 1);
    qx::Print("Enter search phrase: ");
    At(kTopRow + 1, 36);
    std::string phrase;
    for (;;) {
        qx::Flush();
        const int k = qx::ReadPickListKey();
        if (k == kEnter) break;
        if (k == kEsc) {
            phrase.clear();
            break;
        }
        if (k == kBackspace) {
            if (!phrase.empty()) {
                phrase.pop_back();
                qx::Print("\b \b");
            }
        } else if (((k >= ' ' && k < 127) || (k >= 128 && k <= 255)) && phrase.size() < kMaxPhrase) {
            phrase += static_cast<char>(k);
            qx::Print(std::string(1, static_cast<char>(k)));
        }
    }
    phrase_ = phrase;
}

// From the entry after the cursor along the chain to the tail, then from
// the head round to the cursor's own entry.
void PickList::Search()
{
    const int n = static_cast<int>(entries_.size());
    if (phrase_.empty()) {
        ShowPage();
        return;
    }
    const int from = top_ + cursor_;
    for (int step = 1; step <= n; ++step) {
        const int e = (from + step) % n;
        if (entries_[static_cast<std::size_t>(e)].key.compare(0, phrase_.size(), phrase_) == 0) {
            if (e >= top_ && e < top_ + kLines) {
                cursor_ = e - top_;
            } else {
                top_ = e;
                cursor_ = 0;
            }
            ShowPage();
            return;
        }
    }
    ClearWindow();
    At(kTopRow + 1, kLeftCol + 1);
    qx::Print(" Search phrase " + phrase_ + " not found ");
    At(kTopRow + 3, kLeftCol + 1);
    qx::Print(" Press any key to continue ");
    qx::Flush();
    qx::ReadPickListKey();
    ShowPage();
}

void PickList::Answer()
{
    const int data = entries_[static_cast<std::size_t>(top_ + cursor_)].data;
    const std::string answer = t_.drive + ":ACTMPX" + t_.station;
    qx::CloseAllFiles();
    qx::CreateWorkRecordFile(answer, 0, kDataFile);
    qx::WriteLine(kDataFile, "i", {data});
    qx::CloseFile(kDataFile);
    qx::End(0);
}

void PickList::Run()
{
    const qx::CodeList& files = *t_.list->files();
    qx::IndexFile index;
    if (!index.Open(t_.drive + std::string(files.IndexName))) {
        DrawFrame();
        At(8, 28);
        qx::Print("ERROR OPENING INDEX FILE");
        At(10, 28);
        qx::Print("Press RETURN to continue");
        WaitForReturn();
        qx::End(0);
    }
    // The live entries in key order, as every reader of an index walks them;
    // an entry that cannot be read ends the list there.
    qx::TrapAny([&] {
        index.Walk([&](const qx::IndexPlace& p) {
            entries_.push_back({p.Entry.DataRecord, p.Entry.Key});
            return true;
        });
    });
    index.Close();
    if (entries_.empty()) {
        // Nothing but the message is drawn: it stays on the caller's screen,
        // which the caller then does not draw again.
        qx::LeaveAlternateScreen();
        At(kTopRow, 32);
        qx::Print(" LIST IS EMPTY ");
        qx::End(qx::kPickListLeftMessage);
    }
    DrawFrame();
    qx::OpenRecordFile(t_.drive + std::string(files.DataName), files.DataRecordLength, kDataFile);
    // An entry whose data record lies past the end of the data file (a
    // damaged index) is passed over; the others are listed.
    const long records = qx::RecordCount(kDataFile);
    std::erase_if(entries_, [&](const Entry& e) { return e.data > records; });
    if (entries_.empty()) {
        qx::LeaveAlternateScreen();
        At(kTopRow, 32);
        qx::Print(" LIST IS EMPTY ");
        qx::End(qx::kPickListLeftMessage);
    }
    ShowPage();

    const int n = static_cast<int>(entries_.size());
    for (;;) {
        const int k = qx::ReadPickListKey();
        switch (k) {
        case kDown:
            if (top_ + cursor_ + 1 < n) {
                if (cursor_ < kLines - 1) ++cursor_;
                else ++top_;
            }
            break;
        case kUp:
            if (cursor_ > 0) --cursor_;
            else if (top_ > 0) --top_;
            break;
        case kPgDn:
            if (top_ + kLines < n) {
                top_ += kLines;
                cursor_ = std::min(cursor_, n - 1 - top_);
            }
            break;
        case kPgUp:
            top_ = std::max(0, top_ - kLines);
            break;
        case kHome:
            top_ = cursor_ = 0;
            break;
        case kEnd:
            top_ = std::max(0, n - kLines);
            cursor_ = n - 1 - top_;
            break;
        case 'S':
        case 's':
            AskPhrase();
            Search();
            continue;
        case 'N':
        case 'n':
            Search();
            continue;
        case kEnter:
            Answer();
        case 'X':
        case 'x':
        case kEsc:
            qx::End(0);
        default:
            continue;
        }
        ShowPage();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "ORVANTES", [] {
        if (qx::CommandTail().empty()) qx::SayHowWorkIsStarted("the pick list a program starts at a code field");
        qx::UseAlternateScreen();
        Tail t;
        const auto code = qx::TrapAny([&] {
            if (!ParseTail(qx::CommandTail(), t)) qx::Raise(qx::Err::FC);
            PickList(t).Run();
        });
        if (!code) return;
        qx::Print("\x1b[0m");
        At(10, 36);
        qx::Print("ERROR " + std::string(qx::Letters(*code)));
        At(12, 28);
        qx::Print("Press RETURN to continue");
        qx::Flush();
        qx::WaitForReturn();
    });
}
