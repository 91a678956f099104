// The field editor with its underscore field, the function keys at entry
// prompts (F1 help, F5 "LIST", F6 ledger viewer, F10 system command, Ctrl-C),
// and the check of typed text that will be stored.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// The answer every caller takes as the request for the pick list.
inline constexpr std::string_view kPickListAnswer = "_ ";

// A field's answer and the key that ended it.
struct FieldAnswer {
    std::string text;
    bool esc = false;  // ended by Esc (text is then empty)
    bool PickList() const { return text == kPickListAnswer; }
};

// The field editor: prints the prompt, shows the field of `width` (0 = no
// limit and no field, negative = the field appears at the first key), reads
// keys until Enter or Esc. Only characters of the PC set (32-126, 128-255)
// are taken into the text; typing beyond the width is not echoed; a
// character the set cannot hold is refused with a message.
FieldAnswer EnterField(std::string_view prompt, int width);
// The same with no limit to the text, while a field of `shown` underscores
// stands behind the prompt (a caller that checks the length afterwards, so
// that a character too many is seen).
FieldAnswer EnterOpenField(std::string_view prompt, int shown);
// The same, giving only the answer (Esc gives "").
std::string EnterFieldWithHelp(std::string_view prompt, int width);

// A line typed with every character shown as "*" (a password, an access
// word: never shown): characters of the PC set are taken, Backspace takes
// the last one back, the function keys act as at any entry prompt (F5 gives
// no list here). Ends on Enter with a new line, or on Esc with `esc` set and
// the text empty.
FieldAnswer EnterMaskedField(std::string_view prompt);

// For typed text that will be stored in a record: a double quote is refused
// with "DO NOT USE QUOTATION MARKS - " and the field is asked again; control
// characters never enter the text. The message goes to the message line and
// the field is asked again where it was (on a terminal that is not ANSI: at
// Cursor(), so address the prompt's place first).
FieldAnswer EnterStoredField(std::string_view prompt, int width);
// True (and the message shown on the message line, the cursor then back
// where it was) when `text` holds a double quote.
bool RefuseQuotes(std::string_view text);

// The refusal of a typed character the PC set cannot hold, on the message
// line; the cursor comes back where it was.
void NoticeNotPcCharacter();

// Handles an extended key during field entry (the key's second code follows
// in the input); returns the key to continue with (13 after F5) and may set
// `typed` to "LIST".
int FunctionKeyHandler(std::string_view prompt, std::string& typed);

// Program settings of the function keys.
void SetFunctionKeysOff(bool off);             // the help program, the ledger viewer
void SetCallerPatient(double recordNumber);    // CallerPatient of the state record

}  // namespace qx
