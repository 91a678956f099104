// The small dialogues every program has: yes/no questions, numbers asked
// until they fit, "press RETURN", a message on the message line.
//
// Keys: a program reads keys as KeyEvent (common/keys.h), a character or an
// extended key with its second code; GetKey's 0-prefixed codes and the pick
// list's 10000 + code are views of the same events. Ctrl-C ends a program
// one way, EndOnBreak (common/runtime.h), wherever it is read.
//
//   if (!qx::Confirm("Should Permanent Record Be Made? ")) return;
//   const int n = qx::AskInteger("ENTER NUMBER OF TERMINALS: ", 1, 99);
//   qx::ShowOnMessageLine("THE ZIP CODE LIST IS FULL.", 3);
//   qx::WaitForReturn();
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// An answer as the questions compare it: blanks at both ends dropped, upper
// case.
std::string Normalised(std::string_view answer);
// "Y" / "N" after Normalised.
bool IsYes(std::string_view answer);
bool IsNo(std::string_view answer);

// Asks `question` in a field of `width` (the field editor, so F1 and the
// tutorial see the prompt) and tells whether the answer is yes; any other
// answer, Esc included, is no.
bool Confirm(std::string_view question, int width = 1);

// Asks by `ask` until the answer is yes or no; true for yes. With
// `onEmpty`, an empty answer gives that.
bool AskYesOrNo(const std::function<std::string()>& ask, std::optional<bool> onEmpty = {});
// The same by the field editor at the cursor, or by a line of input.
bool AskYesOrNoField(std::string_view question, int width = 1);
bool AskYesOrNoLine(std::string_view question, std::optional<bool> onEmpty = {});

// A whole decimal number (an optional sign, digits, nothing else).
std::optional<long long> WholeNumber(std::string_view text);
// Asks by line input until a whole number in [lo, hi] is typed; with
// `onEmpty`, an empty answer gives that.
long long AskInteger(std::string_view prompt, long long lo, long long hi,
                     std::optional<long long> onEmpty = {});
// Asks by line input until a number (as VAL reads it, digits required) in
// [lo, hi] is typed.
double AskNumber(std::string_view prompt, double lo, double hi);

// Waits for RETURN; other keys are passed over.
void WaitForReturn();
// Shows `prompt` and waits for RETURN.
void WaitForReturn(std::string_view prompt);

// The message line: `text` on `row` from `col`, a pause of `rounds`, then the
// line cleared again.
inline constexpr int kMessageLine = 24;
void ShowOnMessageLine(std::string_view text, double rounds, int row = kMessageLine, int col = 1);

// An options screen: `show` draws it, then the number of the option to
// change is asked in a field of one at (`row`, `col`) and given to `change`
// (trimmed), again and again. True when Enter alone leaves the options as
// they stand, false on Esc.
bool ChangeOptions(const std::function<void()>& show, int row, int col, std::string_view prompt,
                   const std::function<void(const std::string&)>& change);

}  // namespace qx
