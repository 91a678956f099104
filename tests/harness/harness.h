// End-to-end test harness: a scratch installation, the real programs driven
// through pipes with scripted keys, and an 80 x 25 model of the screen.
//
//   #include "harness/harness.h"
//
//   TEST(Menu, ShowsTheChoicePrompt) {
//       qxt::Installation inst;                 // every built program on drive A
//       inst.InstallDouble("QXTRAP");           // the recording double as QXTRAP
//       qxt::Process p = inst.Start("QXMSLT", {.block = qxt::DefaultBlock()});
//       ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
//       p.Enter("PC");                          // types "PC" and Enter
//       p.Press(qxt::Key::kF1);                 // xterm F1: ESC O P
//       p.Esc();                                // a lone Esc, kept apart from what follows
//       ASSERT_TRUE(p.ExitsWith(0));
//       EXPECT_EQ(p.screen().Row(24), "...");   // 0-based rows and columns
//       auto rec = inst.Recorded("QXPC");       // the block QXPC was chained with
//       ASSERT_TRUE(rec);
//       EXPECT_EQ(rec->caller, "QXMSLT");
//   }
//
// Every wait has a time-out (kDefaultTimeout unless given) and reports a
// failure with the screen dump; nothing here sleeps for a fixed time except
// Pause and the fallback of Esc (see there). A program that outlives its
// Process (or a wait's time-out) is killed with everything it started.
//
// {.terminal = true} runs the program on a pseudo-terminal instead of pipes:
// the same keys and checks, through a terminal whose output processing is a
// user's (a byte 10 the terminal itself turns into 13 10 shows in Output()).
#pragma once
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chain.h"

namespace qxt {

using Ms = std::chrono::milliseconds;
inline constexpr Ms kDefaultTimeout{10000};

// Where the build put things (compile definitions of the qxharness target).
inline constexpr const char* kBinDir = QX_BIN_DIR;          // deliverable programs
inline constexpr const char* kTestBinDir = QX_TESTBIN_DIR;  // RECORDER, probes
inline constexpr const char* kSourceDir = QX_SOURCE_DIR;    // the source tree

// ---------------------------------------------------------------------------
// Screen: what a user would see on an 80 x 25 ANSI terminal.
//
// Rows and columns are 0-based. With DefaultBlock's offsets of 1 a program's
// (row, column) is the same (row, column) here: its message line 24 is Row(24).
//
// Understood: ESC [ r ; c H and ESC [ r ; c f (1-based, a missing or 0
// parameter is 1), ESC [ n A/B/C/D, ESC [ s / ESC [ u, ESC [2J (clears and
// homes the cursor, as the PC console driver does; SetClearHomes(false): it
// stays, as on xterm), ESC [J / ESC [0J / 1J,
// ESC [K / 0K / 1K / 2K, ESC [ ... m (0 or empty: reverse off, 7: on, 27: off,
// others ignored), CR, LF (next line, column 0, scrolling at the bottom: what
// a terminal shows with the usual output translation), BS, TAB (to the next
// multiple of 8), and printable bytes, which wrap at column 80 as xterm does.
// Other control bytes and every other escape sequence (CSI, ESC + one
// character, OSC strings) are skipped. A UTF-8 sequence is one cell; a byte
// >= 0x80 that is not part of valid UTF-8 is a cell of its own holding that
// byte (Text returns it unchanged; Dump shows it as '?').
// ---------------------------------------------------------------------------
struct Position {
    int row = 0;
    int col = 0;
    bool operator==(const Position&) const = default;
};

class Screen {
public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

    Screen();
    // Interprets output bytes; a sequence may be split across calls.
    void Feed(std::string_view bytes);
    void Reset();  // blank screen, cursor home, reverse off
    // A terminal without an alternate screen (the Linux console, tmux with it
    // off): ESC [ ? 1049 h / l then change nothing.
    void SetAlternateScreen(bool supported) { alternateSupported_ = supported; }
    // A terminal of today (xterm, the Linux console): ESC [2J clears and
    // leaves the cursor where it was.
    void SetClearHomes(bool homes) { clearHomes_ = homes; }
    // Cells (characters and reverse video) and cursor, as one comparable text.
    std::string Picture() const;

    // `len` cells from (row, col), clipped at the end of the row.
    std::string Text(int row, int col, int len) const;
    // The whole row, trailing blanks trimmed.
    std::string Row(int row) const;
    bool IsReverse(int row, int col) const;
    // First position (row by row) where `text` starts within one row.
    std::optional<Position> Find(std::string_view text) const;
    bool Contains(std::string_view text) const { return Find(text).has_value(); }
    Position Cursor() const { return {row_, col_}; }
    // A framed picture of the screen for failure messages (reverse-video
    // cells are marked with '^' on a line below their row).
    std::string Dump() const;

private:
    struct Cell {
        char b[4] = {' ', 0, 0, 0};
        unsigned char n = 1;
        bool rev = false;
    };
    void Put(const char* bytes, int n);
    void Control(unsigned char c);
    void Csi(char final);
    void LineFeed();
    void Erase(int fromRow, int fromCol, int toRow, int toCol);  // inclusive
    Cell& At(int r, int c) { return cells_[static_cast<std::size_t>(r * kCols + c)]; }
    const Cell& At(int r, int c) const { return cells_[static_cast<std::size_t>(r * kCols + c)]; }

    std::vector<Cell> cells_;
    int row_ = 0, col_ = 0;
    bool wrapPending_ = false;
    bool reverse_ = false;
    int savedRow_ = 0, savedCol_ = 0;
    // The main screen while the alternate one (ESC [ ? 1049 h) is shown.
    std::vector<Cell> mainCells_;
    int mainRow_ = 0, mainCol_ = 0;
    bool alternate_ = false;
    bool alternateSupported_ = true;
    bool clearHomes_ = true;
    // Parser state between Feed calls.
    enum class St { kGround, kEsc, kEscInter, kCsi, kOsc, kOscEsc, kUtf8 };
    St st_ = St::kGround;
    std::string seq_;     // CSI parameters / pending UTF-8 bytes
    int utf8Need_ = 0;
};

// ---------------------------------------------------------------------------
// Keys. Each key as the terminal of a dialect sends it.
//   kXterm      F1-F4 ESC O P..S, F5 ESC [15~, F6 ESC [17~ .. F10 ESC [21~,
//               arrows ESC [A..D, Home ESC [H, End ESC [F, PgUp/PgDn ESC [5~/6~
//   kXtermApp   as kXterm, with arrows ESC O A..D, Home ESC O H, End ESC O F
//   kLinux      F1-F5 ESC [[A..E, F6.. as kXterm, Home ESC [1~, End ESC [4~
//   kVt220      F1-F4 ESC O P..S, F5.. as kXterm, Home ESC [1~, End ESC [4~
//               (screen and tmux send these forms too)
//   kVt220Tilde F1-F5 ESC [11~..ESC [15~ (PuTTY, older xterm), Home/End as kVt220
//   kRxvt       F1-F5 as kVt220Tilde, Home ESC [7~, End ESC [8~, Backspace BS (0x08)
// Enter is CR, Backspace DEL (0x7f) (BS in kRxvt), Ctrl-C 0x03, Esc 0x1b in
// every dialect.
// ---------------------------------------------------------------------------
enum class Key {
    kEnter, kEsc, kBackspace, kCtrlC,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn,
};
enum class Dialect { kXterm, kXtermApp, kLinux, kVt220, kVt220Tilde, kRxvt };
std::string KeyBytes(Key key, Dialect dialect = Dialect::kXterm);
const std::vector<Dialect>& AllDialects();
std::string DialectName(Dialect d);

// ---------------------------------------------------------------------------
// Running a program.
// ---------------------------------------------------------------------------
struct RunOptions {
    std::vector<std::string> args;          // argv[1..]
    std::optional<qx::ChainCommon> block;   // passed through QX_COMMON when set
    std::string caller = "TEST";            // what ChainedFrom() says in the program
    // Environment changes: a value sets the variable, nullopt removes it. The
    // base environment is only PATH=/usr/local/bin:/usr/bin:/bin (COMSPEC,
    // TERM, HOME unset) plus sanitizer settings (ASAN_OPTIONS ...) if present.
    std::vector<std::pair<std::string, std::optional<std::string>>> env{};
    std::string path{};                     // executable; default: the program drive's NAME
    char drive = 'A';                       // the program drive used when `path` is empty
    Ms timeout = kDefaultTimeout;           // default time-out of this process's waits
    bool terminal = false;                  // a pseudo-terminal instead of the pipes
    bool alternateScreen = true;            // false: the screen model has none
    bool clearHomes = true;                 // false: ESC [2J leaves the cursor (xterm)
};

// How a program ended.
struct Exit {
    bool timedOut = false;  // still running when the wait ended: it was killed
    int code = -1;          // exit code; -1 when ended by a signal
    int signal = 0;         // the signal that ended it
    std::string Describe() const;  // "exit code 0", "signal 9 (killed after a time-out)"
};

class Installation;

// A started program: standard input is a pipe the test writes keys to,
// standard output and standard error are one pipe read into Output() and the
// Screen (or all three are one pseudo-terminal). It runs in a session of its
// own with the installation directory as its working directory; destruction
// kills that session. Movable.
class Process {
public:
    Process(const Installation& inst, std::string_view name, RunOptions opts = {});
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    ~Process();

    // Sends bytes as they are (a function-key sequence, text). Do not put a
    // lone Esc into the bytes: use Esc().
    Process& Keys(std::string_view bytes);
    Process& Type(std::string_view text) { return Keys(text); }
    Process& Enter(std::string_view text = {});          // text, then CR
    Process& Press(Key key, Dialect dialect = Dialect::kXterm);
    // A lone Esc. The next bytes (or CloseInput) are held back until the
    // program has read the Esc and is back waiting for input (as for
    // WaitForInput), so its key decoder cannot take them as part of an
    // escape sequence. If the program does not come back to a plain wait
    // within 1 s (it polls for keys, or is no program of the system), they
    // follow then.
    Process& Esc();
    // Sleeps while collecting output. Prefer WaitFor/WaitForInput.
    Process& Pause(Ms ms);
    // Ends standard input (the program sees end of input).
    Process& CloseInput();

    // Waits until `text` is on the screen. Fails at once when the program
    // ends without showing it. The message holds the screen dump.
    ::testing::AssertionResult WaitFor(std::string_view text, std::optional<Ms> timeout = {});
    // Waits until `done(screen)` holds; `what` names the condition.
    ::testing::AssertionResult WaitUntil(const std::function<bool(const Screen&)>& done,
                                         std::string_view what, std::optional<Ms> timeout = {});
    // Waits until every byte sent has been read and the program (or a program
    // of the system it started) is blocked waiting for more input with no
    // time-out: after this the screen shows everything the keys so far
    // brought about. The console layer of the program says so itself (asked
    // on a test-only socket); a program not built on it never does.
    ::testing::AssertionResult WaitForInput(std::optional<Ms> timeout = {});

    // Waits for the end; on time-out kills the session and says so.
    Exit Wait(std::optional<Ms> timeout = {});
    // Wait, then checks the exit code (message with the screen dump).
    ::testing::AssertionResult ExitsWith(int code, std::optional<Ms> timeout = {});

    bool Running();
    int Pid() const;
    // The pseudo-terminal's mode now (nullopt on pipes).
    std::optional<termios> TerminalMode() const;
    const Screen& screen() const;
    const std::string& Output() const;  // every byte the program wrote
    // The exit, once the program ended (Wait or a wait that saw it end).
    const std::optional<Exit>& Ended() const;
    // Screen dump, exit state and the tail of the raw output.
    std::string Report() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// ---------------------------------------------------------------------------
// The installation.
// ---------------------------------------------------------------------------

// What the recording double RECORDER received when it ran under a name.
struct Recording {
    bool received = false;                 // a common block was passed (QX_COMMON set)
    qx::ChainCommon block;                 // the block (defaults when none came)
    std::string caller;                    // ChainedFrom()
    std::string missing;                   // ChainMissingProgram()
    std::string errorSource;               // ChainErrorSource()
    std::vector<std::string> args;         // argv[1..]
    // When args[0] is a station number and "TMPV" + station existed: the
    // caller state record read from it (the double deletes the file).
    std::optional<qx::CallerStateRecord> callerState;
};

// The block for tests: a filled single-user block for station 1 with every
// drive "A", tutorial off, the ANSI terminal strings (offsets 1 and 1), timing
// factor 0, list limit 32000, security code "ABC", every selection code
// authorised.
qx::ChainCommon DefaultBlock();

// Every item that differs, one "Name: expected | actual" line each (bytes
// shown with \xNN escapes); empty when the blocks are equal.
std::string Differences(const qx::ChainCommon& expected, const qx::ChainCommon& actual);

// Bytes for a message: printable ASCII as is, ESC as \e, others as \xNN.
std::string Printable(std::string_view bytes);

// The statement line a test probe announced ("LINE=n") before the statement
// that fails; -1 when it announced none.
int AnnouncedLine(const Process& p);

// A fixed-length record as it lies on disk: the text blank-padded (or cut)
// to length - 2 characters, then CR LF; and several in a row.
std::string FixedRecord(std::string_view text, int length);
std::string FixedRecords(const std::vector<std::string>& texts, int length);

// For tests that call the layer in the test's own process: a fresh
// directory with drive A made the working directory; at the end every file
// is closed, the old working directory is back and the directory removed.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& Path() const { return dir_; }

private:
    std::string dir_, old_;
};

// A scratch installation directory with the drive directories A..F, removed
// at destruction (kept, and its path printed, when QXT_KEEP=1).
class Installation {
public:
    // Every program built in kBinDir, linked into drive A.
    Installation();
    // Only these programs (none for an empty list).
    explicit Installation(const std::vector<std::string>& programs);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::string& Dir() const { return dir_; }       // installation (working) directory
    const std::string& Scratch() const { return root_; }  // a directory outside it, for the test

    // Programs. `as` names the installed program (default: the same name);
    // an existing one of that name is replaced.
    void InstallProgram(std::string_view name, std::string_view as = {}, char drive = 'A');
    void InstallTestProgram(std::string_view name, std::string_view as = {}, char drive = 'A');
    // The recording double RECORDER installed as `as`.
    void InstallDouble(std::string_view as, char drive = 'A');
    bool RemoveProgram(std::string_view name, char drive = 'A');

    // Files by designator: "A:NOTES" (drive directory A), ":PMAS" or "SYSPAR"
    // (the installation directory); an absolute path is taken as it is.
    std::string Path(std::string_view designator) const;
    void WriteFile(std::string_view designator, std::string_view bytes) const;
    std::optional<std::string> ReadFile(std::string_view designator) const;
    bool Exists(std::string_view designator) const;
    bool DeleteFile(std::string_view designator) const;
    // Names of the files in the installation directory, or in a drive's
    // directory ("A"), sorted.
    std::vector<std::string> Files(std::string_view drive = {}) const;

    // Runs `body` in this test process with the installation directory as
    // the working directory, so the layer's own record-file routines read
    // and write its files (to build fixtures and check results). An RtError
    // fails the test and gives false; every file is closed afterwards.
    bool WithLayer(const std::function<void()>& body) const;
    // Writes "TMPV" + station as a program does before F1 / F6.
    bool WriteCallerState(const qx::CallerStateRecord& record) const;

    // The last (or every) recording of the double installed as `name`.
    std::optional<Recording> Recorded(std::string_view name) const;
    std::vector<Recording> Recordings(std::string_view name) const;

    // Starts the program `name` from the program drive.
    Process Start(std::string_view name, RunOptions opts = {}) const;

    static qx::ChainCommon DefaultBlock() { return qxt::DefaultBlock(); }

private:
    void Link(const std::string& target, std::string_view as, char drive);
    std::string root_;
    std::string dir_;
};

// ---------------------------------------------------------------------------
// Interrupted runs. The layer's fault hook (QX_FAULT, see common/faults.h)
// stops a program at its k-th write or fails that write; a sweep runs one
// scripted program uninterrupted, counting its writes, and then once for
// every k in a fresh installation, so a test checks the files after an
// interruption at each write.
// ---------------------------------------------------------------------------

// Every regular file of an installation (links, such as the installed
// programs, left out) by its path below the installation directory
// ("SYSPAR", "A/DOCTORS"), with its bytes.
using Files = std::map<std::string, std::string>;
Files Snapshot(const Installation& inst);
// One line per file that is missing, extra or different (with the first
// byte that differs); empty when equal.
std::string FileDifferences(const Files& expected, const Files& actual);

// One step of a script: waits until `await` is on the screen (or, when it is
// empty, until the program waits for input), then types `line` and Enter.
struct Step {
    std::string await;
    std::string line;
};

// Follows the steps; fails at the first that does not come.
::testing::AssertionResult Follow(Process& p, const std::vector<Step>& steps);

enum class Fault { kKill, kFail };

struct FaultCase {
    std::string program;                  // started from the program drive
    RunOptions opts;                      // QX_FAULT is added to opts.env
    std::vector<Step> steps;
    // Makes the files in each fresh installation (empty: every built program
    // installed, no data); called before every run.
    std::function<void(Installation&)> fixture;
    std::optional<std::vector<std::string>> programs;  // installed programs (default: all)
    // A long sweep split over several tests: this one interrupts only the
    // writes k with (k - 1) % parts == part, so the tests together take
    // every k.
    int part = 0;
    int parts = 1;
};

// One run interrupted at write k (1..writes).
struct FaultRun {
    int k = 0;
    Fault fault = Fault::kKill;
    Exit exit;
    bool killed = false;                  // ended by the hook's SIGKILL
    const Installation* inst = nullptr;   // its files, as the run left them
    const Files* before = nullptr;        // the files the fixture made
    const Files* reference = nullptr;     // the files after the uninterrupted run
    std::string screen;                   // the screen's last picture
};

struct FaultSweep {
    int writes = -1;    // writes of the uninterrupted run; -1 when it failed
    Exit exit;          // how the uninterrupted run ended
    Files before, reference;
};

// Runs the case uninterrupted, then interrupted at every write k = 1..writes
// (of its part) in turn, calling `check` after each interrupted run (a SCOPED_TRACE names
// k). A script step that fails in the uninterrupted run fails the test; in an
// interrupted run the script simply stops where the program ended.
FaultSweep RunAtEveryWrite(const FaultCase& c, Fault fault,
                           const std::function<void(const FaultRun&)>& check);

}  // namespace qxt
