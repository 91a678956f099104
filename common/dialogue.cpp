/*
 * Puts each question through a loop that reads an answer, tidies or parses it, and asks again
 * without limit until it fits. AskYesOrNo holds the loop for yes and no, and its field and line
 * forms hand it only a way of asking. No answer is kept between calls; what carries over from one
 * try to the next is the state of the screen.
 */
#include "common/dialogue.h"

#include "common/console.h"
#include "common/fieldedit.h"
#include "common/keys.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"

namespace qx {

std::string Normalised(std::string_view answer) { return UCase(Trim(answer)); }
bool IsYes(std::string_view answer) { return Normalised(answer) == "Y"; }
bool IsNo(std::string_view answer) { return Normalised(answer) == "N"; }

bool Confirm(std::string_view question, int width) { return IsYes(EnterFieldWithHelp(question, width)); }

bool AskYesOrNo(const std::function<std::string()>& ask, std::optional<bool> onEmpty)
{
    for (;;) {
        const std::string a = Normalised(ask());
        if (a.empty() && onEmpty) return *onEmpty;
        if (a == "Y" || a == "N") return a == "Y";
    }
}

bool AskYesOrNoField(std::string_view question, int width)
{
    // Taken once, before the first prompt, so that each new try clears and reuses the same place
    // instead of starting where the last answer ended. Esc gives an empty text here and so asks
    // again.
    const ScreenPos at = Cursor();
    return AskYesOrNo([&] {
        PositionCursorAtAndClearLine(at.row, at.col);
        return EnterFieldWithHelp(question, width);
    });
}

bool AskYesOrNoLine(std::string_view question, std::optional<bool> onEmpty)
{
    return AskYesOrNo([&] { return InputLine(question); }, onEmpty);
}

std::optional<long long> WholeNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Eighteen digits always fit a long long, so the conversion below cannot overflow; leading
    // zeros count towards the eighteen. An empty text or a lone sign also ends here.
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    return AtoI64(text);
}

long long AskInteger(std::string_view prompt, long long lo, long long hi, std::optional<long long> onEmpty)
{
    for (;;) {
        const std::string a = Trim(InputLine(prompt));
        // The onEmpty value is returned without the range check, so a caller may pass one outside
        // lo..hi to tell an empty answer from a typed number.
        if (a.empty() && onEmpty) return *onEmpty;
        const auto n = WholeNumber(a);
        if (n && *n >= lo && *n <= hi) return *n;
    }
}

double AskNumber(std::string_view prompt, double lo, double hi)
{
    for (;;) {
        const std::string a = Trim(InputLine(prompt));
        // VAL reads a text without digits as 0, which would pass as an answer wherever 0 lies in
        // the range.
        if (a.find_first_of("0123456789") == std::string::npos) continue;
        const double v = Val(a);
        if (v >= lo && v <= hi) return v;
    }
}

void WaitForReturn()
{
    for (;;) {
        const KeyEvent k = ReadKeyEvent();
        if (k.extended && k.code == kKeyBreak) EndOnBreak();
        if (!k.extended && k.code == 13) return;
    }
}

void WaitForReturn(std::string_view prompt)
{
    Print(prompt);
    WaitForReturn();
}

void ShowOnMessageLine(std::string_view text, double rounds, int row, int col)
{
    PositionCursorAtAndClearLine(row, col);
    Print(text);
    Pause(rounds);
    PositionCursorAtAndClearLine(row, col);
}

bool ChangeOptions(const std::function<void()>& show, int row, int col, std::string_view prompt,
                   const std::function<void(const std::string&)>& change)
{
    for (;;) {
        show();
        PositionCursorAtAndClearLine(row, col);
        const FieldAnswer a = EnterField(prompt, 1);
        // Esc has to be tested before the empty text: the editor clears the text on Esc, so it
        // would otherwise count as Enter. Options already given to change are not put back.
        if (a.esc) return false;
        const std::string c = Trim(a.text);
        if (c.empty()) return true;
        change(c);
    }
}

}  // namespace qx
