// The working session of a terminal: from the start of work on a station to
// its end, the chain of programs on it holds an OS lock tied to the station.
// It is an open-file-description lock on one byte (the station's) of the
// file ":SESSIONS" on the system-file drive; its descriptor is inherited
// across every chain (QX_SESSION names it) and closed in programs started
// beside the chain (help, pick list, commands), so the lock lives exactly as
// long as the work on the terminal: however the last program ends (EX,
// Ctrl-C, a closed window, a crash), the system frees it.
//
// The ":LKFILE" mark stays what other programs read; the lock tells a live
// mark from one left by work that ended without "EX".
#pragma once
#include <string>

namespace qx {

// The file that holds the session locks, on the system-file drive.
inline constexpr const char* kSessionFileName = "SESSIONS";

enum class SessionStart {
    kStarted,   // the lock is ours
    kInUse,     // a live session holds the station
    kNoFile,    // ":SESSIONS" could not be opened or made (the reason in `error`)
};

// Takes the station's session lock for this process (the start of work).
SessionStart BeginSession(int station, std::string* error = nullptr);
// True when this process holds a session (begun here or passed by a chain).
bool SessionHeld();
// True when a session other than this process's holds the station.
bool StationLive(int station);

// For a program that must keep other stations out while it runs (the
// posting marks their ":LKFILE" records in use): holds station `station`'s
// session lock for this program (not across a chain), so its start of work
// is refused rather than taking the mark over. False when work goes on
// there (or the lock cannot be had).
bool HoldOtherStation(int station);

// Around a chain: the descriptor is left open across the exec and named in
// the environment; when the exec fails it is taken back.
void PassSessionOnChain();
void KeepSessionAfterFailedChain();
// Program start-up: takes over the session a chain passed (if any).
void AdoptSessionFromEnvironment();

// The end of the work on the terminal: the locks this program holds are
// given back and, in a session, the terminal is marked out of use in
// ":LKFILE". Errors are passed over: the program is leaving.
void EndTerminalWork() noexcept;

}  // namespace qx
