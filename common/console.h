// Console output and input, keys and the printer channel.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/values.h"

namespace qx {

// Exit code of a program whose standard input ended while it waited for input.
constexpr int kExitEndOfInput = 4;

// Output goes to the screen, or to the printer while the printer channel is on.
// Text is in the PC character set of the data files; on a UTF-8 terminal
// (and a printer set for UTF-8) its codes 128-255 go out as UTF-8.
void Print(std::string_view s);            // stays on the line
// Bytes that go to the terminal as they are: control strings and cursor
// addresses of the terminal strings, text already in the terminal's encoding.
void PrintTerminalBytes(std::string_view bytes);
void PrintLine(std::string_view s = {});   // ends the line (CR LF)
void NewLine();
// A list of items by a type string: "t" tab to the column given (an integer
// value), "c" a literal, "s" a string, "i"/"l"/"r" numbers as PRINT shows
// them; a "." behind an item ends the line there.
void PrintItems(std::string_view types, std::initializer_list<In> values, Loc loc = Loc::current());
void PrintUsing(std::string_view mask, std::initializer_list<In> values, Loc loc = Loc::current());
int Pos();                                 // current column, from 1
void SetPos(int column);                   // after the cursor was moved by address
void Tab(int column);                      // to column (from 1); a new line first when past it
void Flush();

// Line input. The prompt is shown, a line read (echoed, backspace edits).
std::string InputLine(std::string_view prompt = {});
// Comma-separated values into typed variables ("s", "i", "l", "r"); strings
// may be quoted, "" inside quotes is one quote; too few values or an unclosed
// quote print "improper input -- reenter" and read again.
void InputFields(std::string_view prompt, std::string_view types, std::initializer_list<Out> vars);

// Keys: a character code, or 0 followed (on the next call) by the second
// code of an extended key.
int GetKey();
bool KeyReady();

// Printer channel.
void PrinterOn();
void PrinterOff();
bool PrinterIsOn();
// While a job is gathered: `body`'s output goes to the screen (a progress
// line), the job stays open.
void OnScreenWhilePrinting(const std::function<void()>& body);

}  // namespace qx
