/*
 * Keeps the saved patient lists on the clinical drive and lets the operator choose one. A list is
 * a file of record numbers, one to a line, and counts as a saved list only while a slot of the
 * directory file names it. Changes to the directory go through ChangeDirectory, which reads,
 * alters and replaces it under a lock; plain reads take no lock. Saving and deleting first put the
 * name through ListName, which refuses the system's own file names. The menu adds the billing and
 * alphabetical files, which can be chosen but not deleted here.
 */
#include "patients/searchlists.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

#include "common/console.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/files.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/master.h"

namespace qx::patients {
namespace {

// Names of the system's own files, whole.
constexpr std::array<std::string_view, 62> kSystemNames = {
    "ACCOUNTS", "ACTMP",    "ACTMPX",   "AGLST",    "ALFA",     "ALPHA",    "APTDOC",  "APTLOCK",
    "APTMNT",   "BILLING",  "CHECKS",   "CHRVS",    "CLEAN",    "CLEANX",   "CONTROL", "CROSS",
    "CROSSPTR", "DATES",    "DBLIST",   "DEL",      "DOCTORS",  "DRGLST",   "DRUGS",   "DUMY",
    "DXLIST",   "ECSU",     "ICD",      "IF",       "IFUPD",    "INSCODES", "INSURE",  "LKFILE",
    "NEWRES",   "NEWRES2",  "NOTES",    "OTODX",    "PAYMENTS", "PMAS",     "PMAS2",   "PMASPTR",
    "PROVIDER", "PTNOTES",  "RECALL",   "RESPART2", "RESPARTY", "RETPMAS",  "RETRVS",  "RPPTR",
    "SESSIONS", "SETTINGS", "SYSPAR",   "TEMPRVS",  "TOTDOC",   "TRANSRC2", "TRANSREC", "TRVS",
    "TRVS1",    "TWORK",    "UPIF",     "UPS",      "WORK",     "ZIP"};

// Names that are a stem and digits: station work files and numbered runs.
constexpr std::array<std::string_view, 9> kNumberedStems = {"DB", "DS", "SEARCH", "PRINTER", "TMPV",
                                                           "DUMY", "ALFA", "DRGLST", "AGLST"};

// Classes of the drive list: "?" any one character, "*" any rest.
constexpr std::array<std::string_view, 8> kClasses = {"DTR*",   "EFORM*", "RVS*",   "???INDX",
                                                      "???LOCK", "??FMT",  "APT???", "RC????"};

bool MatchesClass(std::string_view name, std::string_view pattern)
{
    std::size_t i = 0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == '*') return true;
        if (i >= name.size()) return false;
        if (pattern[p] != '?' && pattern[p] != name[i]) return false;
        ++i;
    }
    return i == name.size();
}

// True for an empty text as well; the caller makes sure that something follows the stem.
bool AllDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A file's bytes read whole without following a link; "" when missing.
std::string ReadWhole(std::string_view designator)
{
    const std::string path = HostPath(designator);
    if (path.empty()) return {};
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return {};
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // An interrupted read is repeated rather than taken for the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::vector<std::string> DecodeDirectory(const std::string& bytes)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at + kListDirectoryLength <= bytes.size() &&
                             out.size() < static_cast<std::size_t>(kListDirectoryRead);
         at += kListDirectoryLength) {
        std::string name;
        // A record that does not decode becomes a free slot instead of being dropped, so that the
        // slots after it keep their places.
        if (TrapAny([&] { DecodeFields(bytes.substr(at, kListDirectoryLength - 2), "s", {name}); }))
            name = std::string(kFreeSlot);
        out.push_back(Trim(name));
    }
    return out;
}

std::string EncodeDirectory(const std::vector<std::string>& slots)
{
    std::string bytes;
    for (const std::string& s : slots) bytes += EncodeRecord("s", {s}, kListDirectoryLength);
    return bytes;
}

// Changes ":DBLIST" under an OS lock on it: `change` gets the slots as they
// are now and tells whether to write them back.
template <class F>
auto ChangeDirectory(F change, Loc loc)
{
    const std::string path = HostPath(ListDirectoryFile());
    if (path.empty()) Raise(Err::ME, 0, loc);
    const RewriteLock lock(path);
    // Read afresh under the lock, since slots the caller saw earlier may have changed.
    std::vector<std::string> slots = DecodeDirectory(ReadWhole(ListDirectoryFile()));
    // Whatever lies past the slots read is kept as it is.
    const std::string all = ReadWhole(ListDirectoryFile());
    const std::size_t readBytes = slots.size() * kListDirectoryLength;
    const std::string tail = all.size() > readBytes ? all.substr(readBytes) : std::string();
    // `change` returns a pair: whether to write, and the value handed on to the caller. With false
    // the file stays as it is, whatever was done to the slots in memory.
    auto [write, result] = change(slots);
    if (write && !ReplaceFile(path, EncodeDirectory(slots) + tail)) Raise(Err::DW, 0, loc);
    return result;
}

}  // namespace

bool SystemFileName(std::string_view name)
{
    if (std::find(kSystemNames.begin(), kSystemNames.end(), name) != kSystemNames.end()) return true;
    for (std::string_view stem : kNumberedStems)
        if (name.size() > stem.size() && name.substr(0, stem.size()) == stem &&
            AllDigits(name.substr(stem.size())))
            return true;
    for (std::string_view c : kClasses)
        if (MatchesClass(name, c)) return true;
    // The letter-group files of the alphabetised list.
    for (std::string_view g : {"A", "B", "C", "D", "EF", "G", "HI", "JK", "L", "M", "NO", "PQ", "R",
                               "S", "T", "UV", "WXYZ"})
        if (name == g) return true;
    return false;
}

// Gives the name trimmed and in upper case, or nothing when it is empty, longer than 8 characters,
// not purely letters and digits, or a system file's. The upper-casing has to come before the
// system-name test, which would miss "pmas".
std::optional<std::string> ListName(std::string_view typed)
{
    const std::string name = UCase(Trim(typed));
    if (name.empty() || name.size() > 8) return std::nullopt;
    if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c); }))
        return std::nullopt;
    if (SystemFileName(name)) return std::nullopt;
    return name;
}

std::string SavedListFile(std::string_view name) { return OnDrive(Drive::ClinicalFiles, name); }
std::string ListDirectoryFile() { return OnDrive(Drive::ClinicalFiles, kListDirectory); }

std::vector<std::string> ReadListDirectory(Loc)
{
    return DecodeDirectory(ReadWhole(ListDirectoryFile()));
}

bool IsSavedList(std::string_view name, Loc loc)
{
    const auto slots = ReadListDirectory(loc);
    // The free-slot mark can itself stand in the directory, so it has to be ruled out before the
    // search.
    return name != kFreeSlot && std::find(slots.begin(), slots.end(), name) != slots.end();
}

std::vector<ShownList> AvailableLists(Loc loc)
{
    std::vector<ShownList> out;
    const std::string billing = OnDrive(Drive::PatientFiles, ":BILLING");
    if (FileExists(billing)) out.push_back({"BILLING", billing, false});
    const std::string alpha = OnDrive(Drive::AlphaFiles, ":ALPHA");
    if (FileExists(alpha)) out.push_back({"ALPHA", alpha, false});
    const auto slots = ReadListDirectory(loc);
    bool lost = false;
    for (const std::string& s : slots) {
        if (s == kFreeSlot || s.empty()) continue;
        if (!ListName(s)) continue;  // never a name that is not a list's
        if (FileExists(SavedListFile(s))) {
            // A name held by two slots, or already shown, is listed once.
            if (std::none_of(out.begin(), out.end(), [&](const ShownList& l) { return l.name == s; }))
                out.push_back({s, SavedListFile(s), true});
        } else {
            lost = true;
        }
    }
    // The pass above read the directory without a lock, so each slot is tested again under it
    // before being freed; a file that has appeared by then keeps its slot. When no file is
    // missing, nothing is locked or rewritten.
    if (lost)
        ChangeDirectory(
            [](std::vector<std::string>& now) {
                bool changed = false;
                for (std::string& s : now)
                    if (s != kFreeSlot && !s.empty() && ListName(s) && !FileExists(SavedListFile(s))) {
                        s = std::string(kFreeSlot);
                        changed = true;
                    }
                return std::pair{changed, 0};
            },
            loc);
    return out;
}

std::vector<ShownList> ShowListMenu(std::string_view heading, Loc loc)
{
    const std::vector<ShownList> lists = AvailableLists(loc);
    PrintAt(6, 8, heading);
    int row = 8, column = 0;
    constexpr int kColumns[] = {20, 37, 54};
    if (lists.empty()) PrintAt(row, kColumns[0], "NONE");
    for (const ShownList& l : lists) {
        PrintAt(row, kColumns[column], l.name);
        // Three names to a row: the fourth list goes to row 9, column 20.
        if (++column == 3) {
            column = 0;
            ++row;
        }
    }
    Flush();
    return lists;
}

std::optional<ShownList> FindShownList(const std::vector<ShownList>& shown, std::string_view typed)
{
    const std::string name = UCase(Trim(typed));
    for (const ShownList& l : shown)
        if (l.name == name) return l;
    return std::nullopt;
}

std::vector<long> ReadListFile(std::string_view file, Loc)
{
    const std::string bytes = ReadWhole(file);
    std::vector<long> out;
    std::size_t at = 0;
    while (at < bytes.size() && out.size() < static_cast<std::size_t>(kMaxListNumbers)) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        const std::size_t eof = line.find('\x1a');
        if (eof != std::string::npos) {
            line.resize(eof);
            // Byte 1A ends the list: the rest of its line is cut off, and the loop stops after any
            // number that stood before it.
            at = bytes.size();
        }
        const long v = static_cast<long>(Val(Trim(Trim(line, " \r"), " ")));
        // Lines without a positive number, blank ones among them, are skipped without an error.
        if (v > 0) out.push_back(v);
    }
    return out;
}

void WriteListFile(std::string_view file, const std::vector<long>& records, Loc loc)
{
    const std::string path = HostPath(file);
    if (path.empty()) Raise(Err::ME, 0, loc);
    std::string bytes;
    for (long r : records) bytes += EncodeFields("l", {r}) + "\r\n";
    if (!ReplaceFile(path, bytes)) Raise(Err::DW, 0, loc);
}

bool DeleteSavedList(std::string_view name, Loc loc)
{
    const std::string n(name);
    if (!ListName(n)) return false;
    return ChangeDirectory(
        [&](std::vector<std::string>& now) {
            auto it = std::find(now.begin(), now.end(), n);
            // A file that no slot names is left alone: the slot is what marks it as a saved list.
            if (it == now.end()) return std::pair{false, false};
            // The file goes before its slot is written back as free. Broken off in between, this
            // leaves a slot without a file, which AvailableLists frees.
            DeleteFile(SavedListFile(n));
            *it = std::string(kFreeSlot);
            return std::pair{true, true};
        },
        loc);
}

SaveOutcome SaveList(std::string_view name, const std::vector<long>& records, bool replace, Loc loc)
{
    const std::string n(name);
    if (!ListName(n)) return SaveOutcome::kNotAList;
    // The slot is named first, then the file written: a save broken off
    // between leaves a slot without its file, which the list menu frees,
    // never a file no slot names (which no save could replace).
    const SaveOutcome o = ChangeDirectory(
        [&](std::vector<std::string>& now) {
            // A missing or short directory is filled up with free slots, so the loop below can
            // index all kSavedListSlots of them.
            if (now.size() < static_cast<std::size_t>(kSavedListSlots))
                now.resize(kSavedListSlots, std::string(kFreeSlot));
            int own = -1, freeSlot = -1;
            for (int k = 0; k < kSavedListSlots; ++k) {
                if (now[k] == n && own < 0) own = k;
                if ((now[k] == kFreeSlot || now[k].empty()) && freeSlot < 0) freeSlot = k;
            }
            // A saved list named past the first 20 keeps its slot.
            for (std::size_t k = kSavedListSlots; own < 0 && k < now.size(); ++k)
                if (now[k] == n) own = static_cast<int>(k);
            if (FileExists(SavedListFile(n))) {
                // A file that exists but has no slot was not saved as a list, so it is refused
                // even with `replace`.
                if (own < 0) return std::pair{false, SaveOutcome::kNotAList};
                if (!replace) return std::pair{false, SaveOutcome::kExists};
            }
            // A name keeps the slot it has and does not take a second one. Where the slot is there
            // but its file is gone, the list is saved without needing `replace`.
            const int slot = own >= 0 ? own : freeSlot;
            if (slot < 0) return std::pair{false, SaveOutcome::kFull};
            now[slot] = n;
            return std::pair{true, SaveOutcome::kSaved};
        },
        loc);
    if (o == SaveOutcome::kSaved) WriteListFile(SavedListFile(n), records, loc);
    return o;
}

// Repeats until a list is accepted; an empty name is the way out without one. Wrong names, empty
// lists, refusals and deletions all lead back to the menu, which reads the directory anew each
// time.
std::optional<ChosenList> ChooseSearchList(int firstRow, std::string_view heading, Loc loc)
{
    for (;;) {
        if (firstRow > 0) {
            PositionCursorAt(firstRow, 0);
            ClearToEndOfScreen();
        } else {
            ClearScreen();
        }
        const std::vector<ShownList> shown = ShowListMenu(heading, loc);
        PositionCursorAt(16, 8);
        const std::string typed = Trim(InputLine("Enter NAME of list file:"));
        if (typed.empty()) return std::nullopt;
        const std::optional<ShownList> l = FindShownList(shown, typed);
        if (!l) {
            // A well-formed name that is not on the menu gets "NO FILE", the others the
            // invalid-name text. A system name such as "PMAS" falls among the others.
            ShowOnMessageLine(ListName(typed) ? "** NO FILE **" : std::string(kInvalidFileName), 3, 18, 8);
            continue;
        }
        std::vector<long> records = ReadListFile(l->file, loc);
        PositionCursorAt(18, 8);
        if (records.empty()) {
            // `saved` is false for BILLING and ALPHA, so neither this question nor "DEL" below
            // removes them.
            if (l->saved && Confirm(l->name + " is empty.  Do you wish to delete this file?"))
                DeleteSavedList(l->name, loc);
            continue;
        }
        const std::string answer = Normalised(InputLine(l->name + "   Is this correct? "));
        if (answer == "DEL") {
            if (l->saved) DeleteSavedList(l->name, loc);
            continue;
        }
        if (answer != "Y") continue;
        // Only patients of the master.
        long next = 2;
        if (FileExists(PatientFile(kPmas))) next = PatientMaster(loc).ReadHeader(loc).pmas;
        // `next` is the first free record: at 50, records 2 to 49 stay. Without a patient file it
        // is 2 and every number goes, so the list returned can be empty.
        std::erase_if(records, [&](long r) { return r < 2 || r >= next; });
        return ChosenList{*l, std::move(records)};
    }
}

}  // namespace qx::patients
