/*
 * Offers the patient lists that exist on disk and turns the chosen one into record numbers.
 * ChooseList takes the names from AvailableLists once, shows them, and hands a typed name to
 * ReadList only if it is among them. ReadList gets the billing queue from fixed-length records and
 * other lists from a sequential file; both ways drop numbers below 2.
 */
#include "charges/savedlists.h"

#include <algorithm>

#include "charges/billing.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/fieldedit.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"

namespace qx::savedlists {

namespace {

std::string AlphaList() { return OnDrive(Drive::AlphaFiles, ":ALPHA"); }
std::string SavedList(std::string_view name) { return OnDrive(Drive::ClinicalFiles, ":" + std::string(name)); }

// A saved name as a file name: letters and digits only, so that a name in
// the directory can never reach another directory or a system file.
bool PlainName(std::string_view n)
{
    return !n.empty() && n.size() <= 8 &&
           std::all_of(n.begin(), n.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The loop has no exit of its own: it runs until a read raises an error, the end of the file being
// the normal way out through TrapFile, and the numbers gathered by then are returned.
std::vector<long> ReadSequential(const std::string& file, Loc loc)
{
    std::vector<long> out;
    const int f = FreeFileNumber(loc);
    FileCloser closer(f);
    OpenRecordFile(file, 0, f, 1, 0, loc);
    TrapFile(f, [&] {
        for (;;) {
            double v = 0;
            ReadFields(f, "r", {v}, loc);
            if (v >= 2) out.push_back(static_cast<long>(v));
        }
    });
    return out;
}

}  // namespace

std::string DirectoryFile() { return OnDrive(Drive::ClinicalFiles, kDirectoryName); }

std::vector<std::string> AvailableLists(Loc loc)
{
    std::vector<std::string> names;
    if (FileExists(billing::BillingFile())) names.emplace_back("BILLING");
    if (FileExists(AlphaList())) names.emplace_back("ALPHA");
    if (!FileExists(DirectoryFile())) return names;
    ScopedRecordFile d(DirectoryFile(), kDirectoryLength, loc);
    const long count = std::min<long>(RecordCount(d.no(), loc), kDirectoryRecords);
    for (long k = 1; k <= count; ++k) {
        std::string n;
        // A record that cannot be read is skipped, so one bad entry does not cost the user the
        // rest of the menu.
        if (TrapAny([&] { ReadRecord(d.no(), k, "s", {n}, loc); })) continue;
        n = UCase(Trim(n));
        // The two built-in names are refused here because ReadList sends them to their own
        // sources; a saved list so named could never be reached.
        if (n == "*" || !PlainName(n) || n == "BILLING" || n == "ALPHA") continue;
        if (std::find(names.begin(), names.end(), n) != names.end()) continue;
        if (FileExists(SavedList(n))) names.push_back(n);
    }
    return names;
}

std::vector<long> ReadList(std::string_view name, Loc loc)
{
    if (name == "BILLING") {
        std::vector<long> out;
        ScopedRecordFile f(billing::BillingFile(), billing::kBillingLength, loc);
        const long end = RecordCount(f.no(), loc);
        for (long k = 1; k <= end; ++k) {
            const double r = schema::ReadSchema<billing::QueueEntry>(f.no(), k, loc).record;
            if (r >= 2) out.push_back(static_cast<long>(r));
        }
        return out;
    }
    return ReadSequential(name == "ALPHA" ? AlphaList() : SavedList(name), loc);
}

std::optional<std::vector<long>> ChooseList(std::string_view title, Loc loc)
{
    const std::vector<std::string> names = AvailableLists(loc);
    for (;;) {
        PositionCursorAt(6, 0);
        ClearToEndOfScreen();
        PrintAt(6, 8, title);
        if (names.empty()) PrintAt(8, 20, "NONE");
        for (std::size_t i = 0; i < names.size(); ++i)
            PrintAt(8 + static_cast<int>(i / 3), 20 + 17 * static_cast<int>(i % 3), names[i]);
        // Three names go on a row, so 7 names fill rows 8 to 10 and the prompt lands on 10 + 7 / 3
        // = 12.
        const int row = 10 + static_cast<int>(names.size() / 3);
        PositionCursorAtAndClearLine(std::min(row, 21), 8);
        const FieldAnswer a = EnterField("Enter NAME of list file: ", 8);
        const std::string name = UCase(Trim(a.text));
        // Leaving the menu gives nullopt, which callers can tell from a chosen list that holds no
        // records (an empty vector).
        if (name.empty() || a.esc) return std::nullopt;
        if (std::find(names.begin(), names.end(), name) != names.end()) return ReadList(name, loc);
        ShowOnMessageLine("Sorry, the file " + name + " does not exist. ", 3);
    }
}

}  // namespace qx::savedlists
