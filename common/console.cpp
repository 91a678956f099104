// Console output (screen or printer channel) and line and key input.
#include "common/console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/chain.h"
#include "common/codepage.h"
#include "common/fieldedit.h"
#include "common/keys.h"
#include "common/files.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/typestring.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/shadow.h"
#include "common/strings.h"
#include "common/terminal.h"

namespace qx {

namespace {

struct Channel {
    std::string pending;
    int column = 1;    // POS
    int inEscape = 0;  // 1 after ESC, 2 inside ESC "[" ...
};

Channel g_screen;
Channel g_printer;
bool g_printerOn = false;
int g_pendingExtended = -1;

Channel& Current() { return g_printerOn ? g_printer : g_screen; }

// Runs `f` (a write to or the close of the printer command) with SIGPIPE
// held back: a command that has ended, or never reads, makes the write fail
// like a printer that is off line instead of killing the program with its
// terminal still in raw mode. A SIGPIPE the write raised is taken away
// before the signal mask is restored.
template <class F>
void WithoutSigpipe(F&& f)
{
    sigset_t pipe, old, pending;
    ::sigemptyset(&pipe);
    ::sigaddset(&pipe, SIGPIPE);
    ::sigemptyset(&pending);
    ::sigpending(&pending);
    const bool alreadyPending = ::sigismember(&pending, SIGPIPE) == 1;
    ::sigprocmask(SIG_BLOCK, &pipe, &old);
    f();
    if (!alreadyPending) {
        ::sigemptyset(&pending);
        if (::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1) {
            const struct timespec none{};
            while (::sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The printer: QX_PRINTER names a file, or "|command" for a command that
// takes the output on its standard input; by default the file "PRINTER" +
// station in the installation directory.
std::string PrinterTarget()
{
    const char* setting = std::getenv("QX_PRINTER");
    std::string target = setting && *setting ? setting : "";
    if (target.empty()) target = "PRINTER" + std::to_string(Station() > 0 ? Station() : 1);
    return target;
}

// Writes one print job whole to the printer. False, with what went wrong in
// `why` (the printer's name, a line end, the fault), when the printer could not take all of it: a file that cannot be
// opened or written (a missing directory, a directory, a full disk), a
// command that cannot be started, stops reading or ends with a failure.
bool DeliverJob(const std::string& job, std::string& why)
{
    const std::string target = PrinterTarget();
    if (target[0] == '|') {
        std::FILE* f = ::popen(target.c_str() + 1, "we");  // "e": not held open by a child
        if (!f) {
            why = "the printer command " + target.substr(1) + "\ncannot be started";
            return false;
        }
        bool written = true;
        int status = -1;
        WithoutSigpipe([&] {
            written = std::fwrite(job.data(), 1, job.size(), f) == job.size() && std::fflush(f) == 0;
            status = ::pclose(f);
        });
        if (!written || status != 0) {
            why = "the printer command " + target.substr(1) +
                  (written ? "\nended with a failure" : "\ndid not take the output");
            return false;
        }
        return true;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kDataFileMode);
    bool ok = fd >= 0;
    for (std::size_t off = 0; ok && off < job.size();) {
        const ssize_t n = ::write(fd, job.data() + off, job.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else off += static_cast<std::size_t>(n);
    }
    const int err = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) ok = false;
    if (!ok) why = "the printer " + target + "\ncannot be written: " + std::strerror(err);
    return ok;
}

std::string g_printJob;  // what was printed since PrinterOn, delivered at PrinterOff

// True when the printer takes UTF-8 (QX_PRINTER_CHARSET=UTF-8); else it
// gets the PC codes as they are.
bool PrinterTakesUtf8()
{
    static const bool utf8 = [] {
        const char* v = std::getenv("QX_PRINTER_CHARSET");
        const std::string s = v ? UCase(v) : std::string();
        return s == "UTF-8" || s == "UTF8";
    }();
    return utf8;
}

// Appends to the current channel and follows the column. Text is in the PC
// set and goes out in the terminal's (or printer's) encoding; `raw` bytes
// (control strings, cursor addresses) go out as they are.
void Emit(std::string_view s, bool raw = false)
{
    Channel& ch = Current();
    if (&ch == &g_screen) ShadowBytes(s, raw);
    const bool convert = !raw && (&ch == &g_screen ? Utf8Terminal() : PrinterTakesUtf8());
    if (!convert) ch.pending.append(s);  // the bytes as they are, in one piece
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (convert) {
            if (u >= 0x80 && !ch.inEscape)
                ch.pending += Utf8Bytes(PcToUnicode(u));
            else
                ch.pending += c;
        }
        if (c == '\r' || c == '\n')
            ch.column = 1;
        else if (c == '\b') {
            if (ch.column > 1) --ch.column;
        } else if (ch.inEscape) {
            // An ANSI control sequence moves nothing on the line: ESC "[",
            // parameters, then a final byte from "@" to "~".
            if (ch.inEscape == 1)
                ch.inEscape = c == '[' ? 2 : 0;
            else if (c >= '@' && c <= '~')
                ch.inEscape = 0;
        } else if (c == 27) {
            ch.inEscape = 1;
        } else if (u >= 32) {
            ++ch.column;
        }
    }
    if (ch.pending.size() >= 4096) Flush();
}

}  // namespace

void Flush()
{
    if (!g_screen.pending.empty()) {
        WriteOutput(g_screen.pending);
        g_screen.pending.clear();
    }
    if (!g_printer.pending.empty()) {
        g_printJob += g_printer.pending;
        g_printer.pending.clear();
    }
}

void Print(std::string_view s) { Emit(s); }

void PrintTerminalBytes(std::string_view bytes) { Emit(bytes, true); }

void PrintLine(std::string_view s)
{
    Emit(s);
    Emit("\r\n");
}

void NewLine() { Emit("\r\n"); }

int Pos() { return Current().column; }

void SetPos(int column) { Current().column = column < 1 ? 1 : column; }

void Tab(int column)
{
    if (column < 1) column = 1;
    if (Pos() > column) NewLine();
    while (Pos() < column) Emit(" ");
}

void PrintItems(std::string_view types, std::initializer_list<In> values, Loc loc)
{
    auto v = values.begin();
    ForEachTypeItem(
        types,
        [&](char t, bool endsLine, bool) {
            if (v == values.end()) Raise(Err::TM, 0, loc);
            switch (t) {
            case 't': Tab(static_cast<int>(v->AsInt())); break;
            case 'c':
            case 's': Emit(v->kind == In::Str ? v->s : std::string_view(v->AsString())); break;
            case 'i':
            case 'l': Emit(PrintNumber(v->AsInt())); break;
            default: Emit(PrintNumber(v->AsReal())); break;
            }
            ++v;
            if (endsLine) NewLine();
            return true;
        },
        0, loc);
}

void PrintUsing(std::string_view mask, std::initializer_list<In> values, Loc loc)
{
    Emit(FormatUsing(mask, values, loc));
}

void PrinterOn()
{
    Flush();
    g_printerOn = true;
}

void PrinterOff()
{
    Flush();
    g_printerOn = false;
    // The job goes to the printer whole. Output the printer cannot take is
    // never dropped unsaid: the printer-ready dialogue says what went wrong,
    // RETURN tries again, X gives the job up.
    std::string job = std::move(g_printJob);
    g_printJob.clear();
    if (job.empty()) return;
    std::string why;
    while (!DeliverJob(job, why))
        if (!AskToRetryPrinting(why)) break;
}

bool PrinterIsOn() { return g_printerOn; }

void OnScreenWhilePrinting(const std::function<void()>& body)
{
    Flush();
    const bool printer = g_printerOn;
    g_printerOn = false;
    body();
    Flush();
    g_printerOn = printer;
}

int GetKey()
{
    if (g_pendingExtended >= 0) {
        int c = g_pendingExtended;
        g_pendingExtended = -1;
        return c;
    }
    KeyEvent k = ReadKeyEvent();
    if (k.extended) {
        g_pendingExtended = k.code;
        return 0;
    }
    return k.code;
}

bool KeyReady()
{
    Flush();
    return g_pendingExtended >= 0 || InputWaiting();
}

std::string InputLine(std::string_view prompt)
{
    bool printer = g_printerOn;
    g_printerOn = false;  // input always echoes on the screen
    Print(prompt);
    std::string line;
    for (;;) {
        KeyEvent k = ReadKeyEvent();
        if (k.extended) {
            if (k.code == kKeyBreak) EndOnBreak();
            if (k.code == kKeyNotPcCharacter) NoticeNotPcCharacter();
            // F5 types the pick-list request "_ " and ends the line, as the
            // selection list has the console assign it.
            if (k.code == kKeyF5) {
                line += "_ ";
                Print("_ ");
                break;
            }
            continue;
        }
        if (k.code == 13) break;
        if (k.code == 8) {
            if (!line.empty()) {
                line.pop_back();
                Print("\b \b");
            }
            continue;
        }
        if (k.code < 32 || line.size() >= 255) continue;
        line += static_cast<char>(k.code);
        Print(std::string(1, static_cast<char>(k.code)));
    }
    NewLine();
    g_printerOn = printer;
    return line;
}

namespace {

// Splits an input line into values; false when a quoted value is not closed.
bool SplitInput(const std::string& line, std::vector<std::string>& out)
{
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        while (i < n && line[i] == ' ') ++i;
        std::string v;
        if (i < n && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        v += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += line[i++];
            }
            if (!closed) return false;
            while (i < n && line[i] != ',') ++i;
        } else {
            while (i < n && line[i] != ',') v += line[i++];
        }
        out.push_back(std::move(v));
        if (i >= n) break;
        ++i;  // the comma
    }
    return true;
}

}  // namespace

void InputFields(std::string_view prompt, std::string_view types, std::initializer_list<Out> vars)
{
    for (;;) {
        std::string line = InputLine(prompt);
        std::vector<std::string> parts;
        if (!SplitInput(line, parts) || parts.size() < vars.size()) {
            PrintLine("improper input -- reenter");
            continue;
        }
        std::size_t i = 0;
        for (const Out& o : vars) {
            char t = i < types.size() ? types[i] : 'r';
            const std::string& p = parts[i++];
            if (t == 's')
                o.SetString(p);
            else
                o.SetNumber(t, p);
        }
        return;
    }
}

}  // namespace qx
