// QXINIT: the installation's parameters. Run from the prompt in the
// installation directory; asks for the terminal, the message timing, the
// permanent list limit, the printer and the drives, and writes "SYSPAR".
// When SYSPAR already holds data, an empty answer keeps the value it holds.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/numfmt.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "common/terminal.h"
#include "shell/sysparam.h"

namespace {

using namespace qx;

SysParams g_p;
bool g_existed = false;  // SYSPAR held data at start

// The longest sequence typed key by key (the six of them and the colours
// must fit one 250-byte record).
constexpr std::size_t kMaxSequence = 20;
// Characters 7 to 16 of "NOCEOS" + the clear to end of line.
constexpr std::size_t kMaxLineClear = 10;
constexpr std::string_view kNoCeos = "NOCEOS";

std::string Ask(std::string_view prompt) { return Trim(InputLine(prompt)); }

bool IsYes(const std::string& a)
{
    std::string u = UCase(a);
    return u == "Y" || u == "YES";
}
bool IsNo(const std::string& a)
{
    std::string u = UCase(a);
    return u == "N" || u == "NO";
}

// A whole decimal integer (optional sign), nothing else.
bool ParseInt(const std::string& s, long& v)
{
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}
// A decimal number. "inf", "nan" and values out of range are refused: SYSPAR
// would hold 0 or the largest real, the longest pause there is.
bool ParseNumber(const std::string& s, double& v)
{
    const char* first = s.data();
    const char* last = first + s.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && end == last && std::isfinite(v);
}

// Asks until the answer is an integer in [lo, hi]; an empty answer keeps
// `value`.
void AskInt(std::string_view prompt, int& value, int lo, int hi)
{
    value = static_cast<int>(AskInteger(prompt, lo, hi, value));
}

// Y gives 1, N gives 0, empty keeps `flag`; anything else asks again.
void AskYesNo(std::string_view prompt, int& flag)
{
    for (;;) {
        std::string a = Ask(prompt);
        if (a.empty()) return;
        if (IsYes(a) || IsNo(a)) {
            flag = IsYes(a) ? 1 : 0;
            return;
        }
    }
}

// "Is this correct?" after a test screen: only Y accepts.
bool Confirm(std::string_view prompt) { return IsYes(Ask(prompt)); }

void Heading(std::string_view title)
{
    PrintLine();
    PrintLine();
    Tab(25);
    PrintLine(title);
    PrintLine();
}

void PressReturn() { InputLine("        Press RETURN to continue"); }

// The screen routines work from the common block: give them the driver as
// it stands.
void UseDriver() { CopyToBlock(g_p, Block()); }

// --- 1. Title and explanation ---------------------------------------------

void Explain()
{
    Heading("SYSTEM INITIALIZATION PARAMETERS");
    Tab(33);
    PrintLine("VERSION  3.4");
    PrintLine();
    PrintLine("This program sets up Velmira for the equipment of your installation.");
    PrintLine("It asks, in turn, for:");
    PrintLine();
    PrintLine("   - the make of your VIDEO terminal (or its control sequences),");
    PrintLine("   - the MESSAGE TIMING FACTOR, which sets how long messages stay on");
    PrintLine("     the screen,");
    PrintLine("   - the PERMANENT LIST LIMIT, the largest number of entries a saved list");
    PrintLine("     may hold,");
    PrintLine("   - your PRINTER and its control codes,");
    PrintLine("   - the DRIVE that holds each type of file.");
    PrintLine();
    PrintLine("The answers are kept in the file SYSPAR in this directory.");
    PrintLine();
    PressReturn();

    PrintLine();
    PrintLine("You may run this program again at any time to change the answers. When");
    PrintLine("the system has been set up before, pressing RETURN alone at a question");
    PrintLine("keeps the answer given last time.");
    PrintLine();
    PrintLine("This program does not set up the practice's lists (procedure codes,");
    PrintLine("diagnosis codes, insurance companies, doctors and the others): please");
    PrintLine("refer to the Velmira manual for setting up the lists before the system");
    PrintLine("is used.");
    PrintLine();
    PressReturn();
}

// --- 4. Screen-driver entry ------------------------------------------------

std::string Codes(std::string_view seq)
{
    if (seq.empty()) return "(none)";
    std::string r;
    for (unsigned char c : seq) {
        if (!r.empty()) r += ' ';
        r += std::to_string(c);
    }
    return r;
}

void EchoKeys(const std::string& keys)
{
    for (unsigned char c : keys) Print(c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : " ");
}

// Shows the current sequence as decimal codes and reads a new one key by key
// until Enter. Backspace removes the last key; code 26 (end of data in a
// record) is stored as 154; a double quote (it would cut the record when
// read back) is refused. An empty entry keeps the current sequence.
void ReadSequence(std::string_view name, std::string& seq, std::size_t maxLen = kMaxSequence,
                  std::string_view tail = ": ")
{
    PrintLine();
    PrintLine("Current " + std::string(name) + ": " + Codes(seq));
    const std::string prompt = "Enter " + std::string(name) + std::string(tail);
    Print(prompt);
    std::string keys;
    for (;;) {
        Flush();
        int b = ReadInputByte(-1);
        if (b == kReadEnd) End(kExitEndOfInput);
        if (b == kReadTimeout) continue;
        if (b == 13) {
            // CR LF from a line-mode sender is one Enter.
            if (InputWaiting()) {
                int next = ReadInputByte(0);
                if (next != '\n' && next >= 0) UnreadInputByte(next);
            }
            break;
        }
        if (b == 3) EndOnBreak();
        if (b == 8 || b == 127) {
            if (!keys.empty()) {
                keys.pop_back();
                Print("\b \b");
            }
            continue;
        }
        if (b == '"') {
            PrintLine();
            PrintLine("DO NOT USE QUOTATION MARKS - ");
            Print(prompt);
            EchoKeys(keys);
            continue;
        }
        if (b == 26) b = 154;
        if (keys.size() >= maxLen) continue;
        keys += static_cast<char>(b);
        EchoKeys(std::string(1, static_cast<char>(b)));
    }
    PrintLine();
    if (!keys.empty()) seq = keys;
}

std::string Xs() { return std::string(79, 'X'); }

void TestClearScreen()
{
    do {
        ReadSequence("CLEAR SCREEN sequence", g_p.clearScreen);
        UseDriver();
        for (int r = 0; r < 24; ++r) PrintLine(Xs());
        ClearScreen();
        PrintLine("THE ENTIRE SCREEN SHOULD BE CLEARED");
        PrintLine();
    } while (!Confirm("IS THIS CORRECT? "));
}

void TestPositionCursor()
{
    do {
        ReadSequence("POSITION CURSOR lead-in", g_p.cursorLeadIn);
        PrintItems("ci.", {"Current ROW OFFSET:    ", g_p.rowOffset});
        AskInt("Enter ROW OFFSET:      ", g_p.rowOffset, 0, 255);
        PrintItems("ci.", {"Current COLUMN OFFSET: ", g_p.columnOffset});
        AskInt("Enter COLUMN OFFSET:   ", g_p.columnOffset, 0, 255);
        AskYesNo("Is the order, ROW followed by COLUMN?   ", g_p.rowFirst);
        UseDriver();
        ClearScreen();
        PositionCursorAt(12, 26);
    } while (!Confirm("Is this centered on screen? "));
}

void TestClearToEnd()
{
    for (;;) {
        std::string seq = g_p.clearToEnd.starts_with(kNoCeos) ? std::string(kNoCeos) : g_p.clearToEnd;
        ReadSequence("CLEAR TO END OF SCREEN sequence", seq, kMaxSequence,
                     ",\r\n   or enter 'NONE' if not available: ");
        if (seq == "NONE" || seq == kNoCeos) {
            // No such sequence: the rows are blanked by the clear to end of
            // line (characters 7 to 16), asked next.
            if (!g_p.clearToEnd.starts_with(kNoCeos)) g_p.clearToEnd = std::string(kNoCeos);
            return;
        }
        g_p.clearToEnd = seq;
        UseDriver();
        ClearScreen();
        for (int r = 0; r < 24; ++r) {
            PositionCursorAt(r, 0);
            Print(Xs());
        }
        PositionCursorAt(12, 40);
        ClearToEndOfScreen();
        PositionCursorAt(16, 0);
        PrintLine("The upper half of the screen and half of the center line should be X'd");
        PrintLine();
        if (Confirm("Is this correct? ")) return;
    }
}

void TestClearToEndOfLine()
{
    if (!g_p.clearToEnd.starts_with(kNoCeos)) return;
    do {
        std::string line = g_p.clearToEnd.substr(kNoCeos.size());
        ReadSequence("CLEAR TO END OF LINE sequence", line, kMaxLineClear);
        g_p.clearToEnd = std::string(kNoCeos) + line;
        UseDriver();
        ClearScreen();
        for (int r = 0; r < 12; ++r) {
            PositionCursorAt(r, 0);
            Print(Xs());
        }
        for (int r = 1; r < 12; r += 2) {
            PositionCursorAt(r, 0);
            Print(line);
        }
        PositionCursorAt(14, 0);
        PrintLine("There should be alternating X'd lines at the top of the screen.");
        PrintLine();
    } while (!Confirm("Is this correct? "));
}

void TestReverseVideo()
{
    do {
        ReadSequence("REVERSE VIDEO ON sequence", g_p.reverseOn);
        ReadSequence("REVERSE VIDEO OFF sequence", g_p.reverseOff);
        UseDriver();
        ClearScreen();
        PositionCursorAt(10, 20);
        ReverseOn();
        Print(" THIS LINE SHOULD BE IN REVERSE VIDEO ");
        ReverseOff();
        PositionCursorAt(12, 20);
        Print(" THIS LINE SHOULD BE IN NORMAL VIDEO");
        PositionCursorAt(14, 0);
    } while (!Confirm("Is this correct? "));
}

void ScreenDriverEntry()
{
    Heading("SCREEN DRIVERS");
    PrintLine("Type each sequence key by key and press RETURN; RETURN alone keeps the");
    PrintLine("current sequence.");
    TestClearScreen();
    TestPositionCursor();
    TestClearToEnd();
    TestClearToEndOfLine();
    TestReverseVideo();
}

// --- 3. Terminal choice ----------------------------------------------------

constexpr std::array<std::string_view, 13> kTerminals = {
    "TeleVideo",
    "Soroc",
    "Adds",
    "Adds Regency",
    "Xerox 820",
    "Cromemco",
    "Zenith 90",
    "IBM PC with DRI CP/M-86 (not IBM CP/M-86)",
    "Apple IIe",
    "Apple III",
    "IBM DOS",
    "ANSI terminal (e.g. DEC Rainbow, Altos)",
    "OTHER",
};

// 0 or 1, used as both offsets. An empty answer keeps the offsets when they
// already are a home position.
int AskHomePosition()
{
    for (;;) {
        PrintLine();
        std::string a = Ask("What is the HOME POSITION of your screen?   0) 0,0    1) 1,1    ");
        if (a.empty() && g_existed && g_p.rowOffset == g_p.columnOffset &&
            (g_p.rowOffset == 0 || g_p.rowOffset == 1))
            return g_p.rowOffset;
        if (a == "0" || a == "1") return a[0] - '0';
    }
}

// Colours of presets 8, 11 and 12: Y chooses a foreground and a background,
// N leaves the terminal's own colours, empty keeps `before`.
void ColourDialogue(int preset, const std::array<std::string, 3>& before)
{
    for (;;) {
        PrintLine();
        std::string a = Ask("Do you want to use COLOR? (Y/N) ");
        if (a.empty()) {
            g_p.colours = before;
            return;
        }
        if (IsNo(a)) {
            g_p.colours = {};
            return;
        }
        if (IsYes(a)) break;
    }
    PrintLine();
    for (int i = 0; i < 8; ++i) {
        Tab(25);
        PrintLine(std::to_string(i + 1) + ") " + kColourNames[i]);
    }
    PrintLine();
    int fg = 0, bg = 0;
    while (fg == 0) AskInt("Enter FOREGROUND color: ", fg, 1, 8);
    while (bg == 0) AskInt("Enter BACKGROUND color: ", bg, 1, 8);
    ApplyColourScheme(g_p, preset, fg, bg);
}

void TerminalChoice()
{
    PrintLine();
    for (int i = 0; i < static_cast<int>(kTerminals.size()); ++i) {
        Tab(25);
        std::string no = std::to_string(i + 1) + ")";
        if (no.size() < 3) no += ' ';
        PrintLine(no + " " + std::string(kTerminals[i]));
    }
    PrintLine();
    int choice = -1;
    while (choice < 0) {
        std::string a = Ask("What VIDEO Terminal are you using: ");
        long v = 0;
        if (a.empty()) {
            if (g_existed) return;
            choice = kAnsiPreset;  // a first run: the ANSI terminal
        } else if (ParseInt(a, v) && v >= 0 && v <= kOtherTerminal) {
            choice = static_cast<int>(v);
        }
    }
    const auto before = g_p.colours;
    if (choice == kOtherTerminal) {
        ScreenDriverEntry();
        return;
    }
    int home = choice == kAnsiPreset ? AskHomePosition() : 1;
    ApplyTerminalPreset(g_p, choice, home);
    if (HasColourScheme(choice))
        ColourDialogue(choice, before);
    else
        g_p.colours = {};
}

// --- 5. Timing factor, 6. list limit ---------------------------------------

// The message stands for the pause of the current factor x 3. A key ends it
// early and is kept for the answer: a factor set far too large would
// otherwise hold this very dialogue, the one place to correct it.
void ShowTimingMessage()
{
    Print("TIMING MESSAGE: Catch me if you can ");
    Flush();
    constexpr double kLongestPauseMs = 86400e3;
    double ms = g_p.timingFactor * 3;
    if (!(ms > 0)) ms = 0;  // negative, or not a number
    ms = std::min(ms, kLongestPauseMs);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(ms));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return;
        const int b = ReadInputByte(static_cast<int>(std::min<long long>(left, 60000)));
        if (b == kReadTimeout) continue;
        if (b >= 0) UnreadInputByte(b);
        return;
    }
}

void TimingFactor()
{
    Heading("MESSAGE TIMING FACTOR");
    UseDriver();
    ShowTimingMessage();
    Print("\r" + std::string(40, ' ') + "\r");
    PrintItems("cr.", {"Current value is : ", g_p.timingFactor});
    for (;;) {
        std::string a = Ask("Enter the new value: ");
        double v = 0;
        if (a.empty()) return;
        if (ParseNumber(a, v)) {
            g_p.timingFactor = v;
            return;
        }
    }
}

void ListLimit()
{
    Heading("PERMANENT LIST LIMIT");
    PrintItems("ci.", {"Current limit is : ", g_p.listLimit});
    for (;;) {
        std::string a = Ask("Enter the new limit (32000 max): ");
        if (a.empty()) return;
        long v = 0;
        if (ParseInt(a, v) && v >= kMinListLimit && v <= kMaxListLimit) {
            g_p.listLimit = static_cast<int>(v);
            return;
        }
        Tab(17);
        PrintLine("** LIMIT NOT WITHIN RANGE (500 - 32000) **");
        UseDriver();
        Pause(3);
    }
}

// --- 7. Printer ------------------------------------------------------------

void AskCode(std::string_view name, int& code)
{
    PrintItems("ci.", {"Current " + std::string(name) + ": ", code});
    AskInt("Enter " + std::string(name) + ": ", code, 0, 255);
}

void PrinterDrivers()
{
    Heading("PRINTER DRIVERS");
    static constexpr std::string_view kPrinters[] = {
        "1) SERIAL", "2) PARALLEL", "3) PARALLEL (w/Diablo Initialization)", "4) OTHER"};
    for (auto line : kPrinters) {
        Tab(25);
        PrintLine(line);
    }
    PrintLine();
    int choice = 0;
    AskInt("Which PRINTER DRIVER do you want: ", choice, 1, 4);
    if (choice == 0) return;  // kept
    if (choice < 4) {
        ApplyPrinterPreset(g_p, choice);
        return;
    }
    Heading("CUSTOM PRINTER DRIVER");
    PrintLine("Please make all entries in decimal form.");
    PrintLine();
    auto& c = g_p.printerCodes;
    AskCode("FORM FEED lead-in #1", c[8]);
    AskCode("FORM FEED lead-in #2", c[9]);
    for (int i = 0; i < 4; ++i)
        AskCode("HORIZONTAL SPACING lead-in #" + std::to_string(i + 1), c[12 + i]);
}

// --- 8. Drives -------------------------------------------------------------

// One letter A-Z (upper-cased); empty keeps the drive.
void AskDrive(std::string_view prompt, std::string& drive)
{
    for (;;) {
        std::string a = UCase(Ask(prompt));
        if (a.empty()) return;
        if (a.size() == 1 && a[0] >= 'A' && a[0] <= 'Z') {
            drive = a;
            return;
        }
    }
}

void DriveConfiguration()
{
    Heading("DRIVE CONFIGURATION");
    PrintLine("TYPE 1:  all programs");
    PrintLine("TYPE 2:  CHECKS CROSS CROSSPTR DOCTORS DRUGS DTR* EFORM* ICD INSURE LKFILE");
    PrintLine("         NOTES PROVIDER RECALL RVS* ZIP ???INDX ???LOCK ??FMT");
    PrintLine("TYPE 3:  BILLING DATES PMAS RESPART2 RESPARTY");
    PrintLine("TYPE 4:  ACCOUNTS DXLIST OTODX PAYMENTS TRANSREC TRANSRC2");
    PrintLine("TYPE 5:  AGLST APT??? DBLIST DRGLST PMAS2 PTNOTES RC???? TWORK WORK");
    PrintLine("         and the data-search lists");
    PrintLine("TYPE 6:  all alphabetised files");
    for (;;) {
        PrintLine();
        for (int t = 0; t < kFloppyDrive; ++t)
            AskDrive("Enter DRIVE for type " + std::to_string(t + 1) + " files: ", g_p.drives[t]);
        AskDrive("Enter FLOPPY DRIVE:   ", g_p.drives[kFloppyDrive]);
        PrintLine();
        PrintLine("DRIVE ASSIGNMENTS:");
        for (int t = 0; t < kFloppyDrive; ++t)
            PrintLine("   TYPE " + std::to_string(t + 1) + " files:  " + g_p.drives[t]);
        PrintLine("   FLOPPY drive:  " + g_p.drives[kFloppyDrive]);
        PrintLine();
        // Only Y confirms what is shown; anything else asks the drives again.
        if (IsYes(Ask("Are the above drives correct? "))) return;
    }
}

void Run()
{
    Explain();
    // A SYSPAR that cannot be read whole counts as none: RETURN would
    // otherwise keep an empty screen driver. What it did hold is kept.
    if (SysparExists()) {
        int read = 0;
        TrapAny([&] { read = ReadSysParams(g_p); });
        g_existed = read == 3;
        if (!g_existed) {
            PrintLine();
            PrintLine("SYSPAR IS DAMAGED: IT WILL BE WRITTEN AGAIN FROM YOUR ANSWERS");
        }
    }
    TerminalChoice();
    TimingFactor();
    ListLimit();
    PrinterDrivers();
    DriveConfiguration();

    PrintLine();
    PrintLine("  --  RE-INITIALIZING SYSTEM PARAMETERS  --  ");
    // SYSPAR is replaced whole or not at all: say so when it could not be.
    try {
        WriteSysParams(g_p);
    } catch (const RtError& e) {
        NoteTrapped(e);
        PrintLine("SYSPAR COULD NOT BE WRITTEN (ERROR " + std::string(e.letters()) + "): IT IS AS IT WAS");
        if (!e.detail().empty()) PrintLine(ShownText(e.detail()));
        End(1);
    }
    UseDriver();
    PrintLine();
    ReverseOn();
    Print("  YOUR SYSTEM IS NOW INITIALIZED  ");
    ReverseOff();
    PrintLine();
    End();
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXINIT", Run); }
