// QXHELP: started on F1 at a field prompt with the station number. Reads the
// caller's state record, shows the help text kept for the caller's program
// and prompt, and lets a user who knows the security code rewrite it.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/fieldedit.h"
#include "common/files.h"
#include "common/keys.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "shell/helpfile.h"
#include "shell/security.h"

namespace {

// The window: 15 rows by 57 columns from row 1, column 11; the text shows
// 7 lines at column 15 from row 5, the scroll marks stand at column 66.
constexpr int kTop = 1, kLeft = 11, kRows = 15, kCols = 57;
constexpr int kTextRow = 5, kTextCol = 15, kPageLines = 7;
constexpr int kMarkCol = 66;
constexpr int kPromptRow = 13, kMessageRow = 14;
constexpr std::size_t kWidth = qx::help::kShownWidth;
constexpr std::string_view kOverride = "OVERRIDE";

// The inside of the window on one row blanked.
void BlankInside(int row) { qx::PrintAt(row, kLeft + 1, std::string(kCols - 2, ' ')); }

void DrawWindow()
{
    qx::ClearScreen();
    qx::PrintAt(0, 0, "UPD-3.4:1/14 ");
    const std::string rule = "+" + std::string(kCols - 2, '-') + "+";
    const std::string side = "|" + std::string(kCols - 2, ' ') + "|";
    qx::PrintAt(kTop, kLeft, rule);
    for (int r = kTop + 1; r < kTop + kRows - 1; ++r) qx::PrintAt(r, kLeft, side);
    qx::PrintAt(kTop + kRows - 1, kLeft, rule);
    const std::string title = " VMR HELP SCREEN ";
    qx::PositionCursorAt(kTop, kLeft + (kCols - static_cast<int>(title.size())) / 2);
    qx::ReverseOn();
    qx::Print(title);
    qx::ReverseOff();
}

std::string Shown(const std::string& line)
{
    std::string s = qx::ShownText(line.substr(0, std::min(line.size(), kWidth)));
    return s + std::string(kWidth - s.size(), ' ');
}

void DrawPage(const std::vector<std::string>& lines, std::size_t top)
{
    for (int i = 0; i < kPageLines; ++i) {
        const std::size_t k = top + static_cast<std::size_t>(i);
        qx::PrintAt(kTextRow + i, kTextCol, k < lines.size() ? Shown(lines[k]) : std::string(kWidth, ' '));
    }
    qx::PrintAt(kTextRow, kMarkCol, top > 0 ? "^" : " ");
    qx::PrintAt(kTextRow + kPageLines - 1, kMarkCol, top + kPageLines < lines.size() ? "v" : " ");
}

std::size_t LastPage(std::size_t n) { return n == 0 ? 0 : (n - 1) / kPageLines * kPageLines; }

// The security code as the selection list takes it, on the message line.
// An empty code is refused, so an installation without one lets nobody
// rewrite a help text.
bool SecurityCodeMatches(const std::string& code)
{
    if (code.empty()) return false;
    BlankInside(kMessageRow);
    qx::PositionCursorAt(kMessageRow, kTextCol);
    const bool same = qx::AskSecurityCode(code);
    BlankInside(kMessageRow);
    return same;
}

// Edits the lines in place; true when the user wants them recorded.
bool EditLines(std::vector<std::string>& lines)
{
    const std::size_t original = lines.size();
    if (lines.empty()) lines.emplace_back();
    BlankInside(kPromptRow);
    qx::PrintAt(kPromptRow, kTextCol, "Press Esc when done");
    std::size_t cur = 0, top = 0, col = 0;
    bool message = false;
    for (;;) {
        if (cur < top) top = cur / kPageLines * kPageLines;
        if (cur >= top + kPageLines) top = cur / kPageLines * kPageLines;
        col = std::min({col, lines[cur].size(), kWidth});
        DrawPage(lines, top);
        qx::PositionCursorAt(kTextRow + static_cast<int>(cur - top), kTextCol + static_cast<int>(col));
        qx::KeyEvent k = qx::ReadKeyEvent();
        if (message) {
            BlankInside(kMessageRow);
            message = false;
        }
        if (k.extended) {
            switch (k.code) {
            case qx::kKeyBreak: qx::EndOnBreak();
            case qx::kKeyUp: if (cur > 0) --cur; break;
            case qx::kKeyDown:
                if (cur + 1 < lines.size())
                    ++cur;
                else if (lines.size() < qx::help::kMaxTopicLines) {
                    lines.emplace_back();
                    ++cur;
                }
                break;
            case qx::kKeyLeft: if (col > 0) --col; break;
            case qx::kKeyRight: if (col < lines[cur].size()) ++col; break;
            case qx::kKeyHome: col = 0; break;
            case qx::kKeyEnd: col = lines[cur].size(); break;
            case qx::kKeyPgUp: cur = cur >= kPageLines ? cur - kPageLines : 0; break;
            case qx::kKeyPgDn: cur = std::min(cur + kPageLines, lines.size() - 1); break;
            case qx::kKeyNotPcCharacter:
                qx::PrintAt(kMessageRow, kTextCol, "THAT CHARACTER CANNOT BE STORED - ");
                message = true;
                break;
            default: break;
            }
            continue;
        }
        if (k.code == 27) break;
        if (k.code == 13) {
            if (cur + 1 < lines.size())
                ++cur;
            else if (lines.size() < qx::help::kMaxTopicLines) {
                lines.emplace_back();
                ++cur;
            }
            col = 0;
        } else if (k.code == 8) {
            if (col > 0) {
                lines[cur].erase(col - 1, 1);
                --col;
            }
        } else if (k.code == '"') {
            // A quote would cut the line when the file is read back.
            qx::PrintAt(kMessageRow, kTextCol, "DO NOT USE QUOTATION MARKS - ");
            message = true;
        } else if (((k.code >= 32 && k.code < 127) || (k.code >= 128 && k.code <= 255)) &&
                   lines[cur].size() < kWidth) {
            lines[cur].insert(col, 1, static_cast<char>(k.code));
            ++col;
        }
    }
    // Empty lines the editor added at the end are not kept.
    while (lines.size() > original && lines.back().empty()) lines.pop_back();
    BlankInside(kMessageRow);
    qx::PositionCursorAt(kMessageRow, kTextCol);
    const std::string answer = qx::UCase(qx::InputLine("Ok to record text? "));
    return !answer.empty() && answer[0] == 'Y';
}

void Record(const std::string& programCode, const std::string& helpKey,
            const std::vector<std::string>& lines)
{
    BlankInside(kMessageRow);
    qx::PrintAt(kMessageRow, kTextCol, "Recording text ... ");
    std::string bytes;
    // Read again, so topics recorded meanwhile on other stations are kept,
    // and held locked until the rewrite is renamed in, so that a station
    // recording at the same moment starts from this one's result. A file
    // that vanished is written new; one that is there but cannot be read is
    // never replaced (its other topics would be lost).
    const qx::RewriteLock lock(qx::HostPath(qx::help::FileName()));
    const bool read = qx::help::ReadHelpFile(bytes) || !qx::FileExists(qx::help::FileName());
    const bool written = read && qx::help::WriteHelpFile(qx::help::ReplaceTopic(
                                     qx::help::Split(bytes), programCode, helpKey, lines));
    if (!written) {
        BlankInside(kMessageRow);
        qx::PrintAt(kMessageRow, kTextCol, read ? "THE HELP TEXT COULD NOT BE RECORDED " : "EF error ");
        qx::GetKey();
    }
}

void ShowHelp(const std::string& programCode, const std::string& helpKey)
{
    DrawWindow();
    std::string bytes;
    qx::help::Topic topic;
    if (qx::help::ReadHelpFile(bytes))
        topic = qx::help::FindTopic(qx::help::Split(bytes), programCode, helpKey);
    if (topic.text.empty()) {
        qx::PrintAt(kTextRow + 2, kTextCol, "Sorry, no help available at this prompt");
        qx::ReadKeyEvent();
        return;
    }
    std::vector<std::string>& lines = topic.text;
    qx::PrintAt(kPromptRow, kTextCol, "Press Esc to exit");
    std::size_t top = 0;
    std::string typed;
    for (;;) {
        DrawPage(lines, top);
        qx::PositionCursorAt(kPromptRow, kTextCol + 18);
        qx::KeyEvent k = qx::ReadKeyEvent();
        if (k.extended) {
            switch (k.code) {
            case qx::kKeyBreak: qx::EndOnBreak();
            case qx::kKeyHome: top = 0; break;
            case qx::kKeyPgUp: top = top >= kPageLines ? top - kPageLines : 0; break;
            case qx::kKeyPgDn: if (top + kPageLines < lines.size()) top += kPageLines; break;
            case qx::kKeyEnd: top = LastPage(lines.size()); break;
            default: break;
            }
            continue;
        }
        if (k.code == 27) return;
        if (k.code == 13) {
            if (top + kPageLines < lines.size()) top += kPageLines;
            continue;
        }
        if (k.code < 32) continue;
        typed += static_cast<char>(std::toupper(k.code));
        if (typed.size() > kOverride.size()) typed.erase(0, typed.size() - kOverride.size());
        if (typed != kOverride) continue;
        typed.clear();
        if (!SecurityCodeMatches(qx::Block().SecurityCode)) continue;
        if (EditLines(lines)) Record(programCode, helpKey, lines);
        return;
    }
}

bool IsStation(const std::string& s)
{
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXHELP", [] {
        qx::SetFunctionKeysOff(true);
        const std::string station = qx::Trim(qx::CommandTail());
        if (station.empty()) qx::SayHowWorkIsStarted("the help screen F1 starts at a field");
        qx::CallerStateRecord state;
        const auto err = qx::TrapAny([&] {
            if (!IsStation(station)) qx::Raise(qx::Err::OE);
            state = qx::ReadCallerState(station);
        });
        if (err) {
            qx::PrintLine();
            qx::PrintLine(std::string(qx::Letters(*err)) + " ERROR IN LINE " + qx::Str(qx::Erl()));
            qx::GetKey();
            qx::End(qx::kExitUnhandledError);
        }
        qx::ChainCommon& b = qx::Block();
        b = state.block;
        if (b.CursorLeadIn == "ANSI") qx::UseAlternateScreen();
        b.TerminalNumber = station;
        b.TutorialMode = 1;
        const std::string programCode = b.ProgramCode;
        b.ProgramCode = "HP";
        ShowHelp(programCode, state.HelpKey);
        qx::End();
    });
}
