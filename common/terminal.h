// The terminal under the console: raw mode on a real terminal, byte input
// with a time-out and unbuffered output. Standard input may as well be a
// pipe (scripted runs).
//
// Raw mode lasts for the whole work on a terminal: a chained program and a
// program of the system started and waited for find the terminal in raw
// mode (keys typed meanwhile are never echoed) and are told the user's mode.
// That mode comes back at the end of the work (the program that ends it, or
// a signal), for a command of the command interpreter, and while the
// program is stopped from outside.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Puts a terminal on standard input into raw mode (no echo, no line editing,
// Ctrl-C as a key, no output processing: CR LF is written where a line
// ends). Does nothing when standard input is not a terminal.
void TerminalRawMode();
// Leaves the terminal as this program's end should: the user's mode when
// the program ends the work, raw mode when a caller waits for it (at exit).
void TerminalRestore();
// The user's mode for a foreign command; TerminalRawAgain afterwards (also
// after a started program, whatever it left behind).
void TerminalUserMode();
void TerminalRawAgain();
// Tells the program about to be chained (`chain`) or started what the
// user's mode is; TakeTerminalBack when it could not be started (and, for a
// started program, once it runs).
void HandTerminalOver(bool chain);
void TakeTerminalBack();
bool InputIsTerminal();

// Next input byte: 0..255, kReadTimeout when none came within `timeoutMs`
// (negative = wait for ever), kReadEnd at end of input.
constexpr int kReadTimeout = -1;
constexpr int kReadEnd = -2;
int ReadInputByte(int timeoutMs = -1);
// Pushes bytes back in front of the input (the key decoder's look-ahead).
void UnreadInputByte(int b);
// Takes the bytes put back and not yet read again, first first (a chain
// hands them to the next program).
std::string TakeUnreadInput();
// True when a byte is waiting (already read ahead or readable now).
bool InputWaiting();

// Writes bytes to standard output at once.
void WriteOutput(std::string_view bytes);

// Bytes a signal that ends the program writes to the terminal before it goes
// (what the normal way out writes at exit); empty for none, at most 31.
void SetOutputOnFatalSignal(std::string_view bytes);

}  // namespace qx
