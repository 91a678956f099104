// The terminal under the console: raw mode on a real terminal (restored at
// exit, on signals and around a started program), byte input with a time-out
// and unbuffered output. Standard input may as well be a pipe (scripted runs).
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Puts a terminal on standard input into raw mode (no echo, no line editing,
// Ctrl-C as a key). Does nothing when standard input is not a terminal.
void TerminalRawMode();
// Restores the mode found at start (before a started program runs, at exit).
void TerminalRestore();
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
