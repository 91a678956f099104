// The run file of house cleaning: a few lines of text, one item a line.
#include "ledger/cleanrun.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <sstream>

#include "common/drives.h"
#include "common/files.h"
#include "common/recfile.h"

namespace qx::ledger::cleanrun {

namespace {

// Decode compares the whole first line with this text, so changing it makes each run file already
// on disk unreadable, and Read then raises "DW" for it.
constexpr std::string_view kMagic = "CLEANRUN 1";

struct PhaseName {
    Phase phase;
    std::string_view text;
    int pass;
};
// One table serves both directions: Find goes from phase to row, PhaseFromText from text to phase.
// The texts are what Encode puts in the file, so altering one strands a run stopped in that phase.
// A new Phase needs its row here and a larger array size.
constexpr std::array<PhaseName, 9> kPhases{{
    {Phase::kPass1, "1", 1},     {Phase::kPass2, "2", 2},     {Phase::kPass3, "3", 3},
    {Phase::kPass3_1, "3.1", 3}, {Phase::kPass3_2, "3.2", 3}, {Phase::kPass4, "4", 4},
    {Phase::kPass5, "5", 5},     {Phase::kPass5_1, "5.1", 5}, {Phase::kPass5_2, "5.2", 5},
}};

const PhaseName& Find(Phase p)
{
    for (const auto& n : kPhases)
        if (n.phase == p) return n;
    // A phase without a row is treated as pass 1 and raises nothing, so a forgotten row shows up
    // as text "1" and program ":QXCLEAN1".
    return kPhases[0];
}

std::optional<Phase> PhaseFromText(std::string_view t)
{
    for (const auto& n : kPhases)
        if (n.text == t) return n.phase;
    return std::nullopt;
}

bool ToInt(std::string_view t, long long& v)
{
    // The whole text must be one number that fits: "-5" passes, while "", "12x", "+5" and a number
    // too large for long long fail.
    if (t.empty()) return false;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size();
}

// The words of one line, split at each blank ("DATE " is "DATE" and "").
std::vector<std::string_view> Words(std::string_view line)
{
    // An empty line yields one empty word, so Decode can look at w[0] without a check. "RANGE 2
    // 40" gives three words; a doubled blank gives an extra empty one, which makes the line fail
    // its word count. The words are views into the caller's bytes and live no longer than these.
    std::vector<std::string_view> w;
    for (;;) {
        const auto sp = line.find(' ');
        w.push_back(line.substr(0, sp));
        if (sp == std::string_view::npos) return w;
        line.remove_prefix(sp + 1);
    }
}

}  // namespace

std::string FileName() { return OnDrive(Drive::SystemFiles, ":CLEANRUN"); }

std::string_view PhaseText(Phase p) { return Find(p).text; }
int PassOf(Phase p) { return Find(p).pass; }
// Sub-phases share the program of their pass: kPass3_1 and kPass3_2 both give ":QXCLEAN3".
std::string ProgramOf(Phase p) { return ":QXCLEAN" + std::to_string(PassOf(p)); }

std::string Run::DuePassText() const
{
    if (phase == Phase::kPass1) return "";
    return "PASS " + std::to_string(PassOf(phase));
}

std::string Encode(const Run& run)
{
    const Answers& a = run.answers;
    std::ostringstream o;
    // Keys and word counts here must match the branches of Decode, which refuses what it does not
    // know. The date must hold no blank or line break, as it is read back as a single word; an
    // empty date is still written and comes back empty.
    o << kMagic << '\n'
      << "DATE " << a.cleaningDate << '\n'
      << "RANGE " << a.firstPatient << ' ' << a.lastPatient << '\n'
      << "DELETE " << a.deletionLimitDays << '\n'
      << "CONSOLIDATE " << a.consolidationLimitDays << '\n'
      << "ZEROALL " << (a.consolidateZeroBalance ? 1 : 0) << '\n'
      << "HARDDISK " << (a.hardDisk ? 1 : 0) << '\n'
      << "ROOM " << a.roomBytes << '\n'
      << "PATIENTDISK " << a.patientDisk << '\n';
    for (const DiskDone& d : run.disks)
        o << "DISK " << d.number << ' ' << d.first << ' ' << d.last << '\n';
    o << "PHASE " << PhaseText(run.phase) << ' ' << run.disk << '\n'
      << "BEGUN " << run.begun << '\n'
      << "END\n";
    return o.str();
}

std::optional<Run> Decode(std::string_view bytes)
{
    // Keys that are absent leave the defaults of Run and Answers in place; only the first line,
    // DATE, PHASE, BEGUN and END are demanded at the end. Empty input skips the loop and is
    // refused there.
    Run run;
    Answers& a = run.answers;
    bool magic = false, end = false, phase = false, date = false, begun = false;
    while (!bytes.empty()) {
        const auto nl = bytes.find('\n');
        // The END line needs its line break too, so a file that lost just its last byte is
        // refused.
        if (nl == std::string_view::npos) return std::nullopt;  // cut short
        const std::string_view line = bytes.substr(0, nl);
        bytes.remove_prefix(nl + 1);
        if (end) return std::nullopt;  // nothing follows the end
        if (!magic) {
            if (line != kMagic) return std::nullopt;
            magic = true;
            continue;
        }
        const auto w = Words(line);
        // The numbers after the key, for the keys that hold only numbers.
        std::vector<long long> n;
        // Serves as part of the branch conditions below: a known key with a wrong count or a bad
        // number matches no branch and ends in the final refusal. "RANGE 2" has two words where
        // want(2) needs three.
        const auto want = [&](std::size_t k) {
            if (w.size() != k + 1) return false;
            n.assign(k, 0);
            for (std::size_t i = 0; i < k; ++i)
                if (!ToInt(w[i + 1], n[i])) return false;
            return true;
        };
        if (w[0] == "END" && w.size() == 1) {
            end = true;
        } else if (w[0] == "DATE" && w.size() == 2) {
            a.cleaningDate = std::string(w[1]);
            date = true;
        } else if (w[0] == "RANGE" && want(2)) {
            a.firstPatient = static_cast<int>(n[0]);
            a.lastPatient = static_cast<int>(n[1]);
        } else if (w[0] == "DELETE" && want(1)) {
            a.deletionLimitDays = static_cast<int>(n[0]);
        } else if (w[0] == "CONSOLIDATE" && want(1)) {
            a.consolidationLimitDays = static_cast<int>(n[0]);
        } else if (w[0] == "ZEROALL" && want(1)) {
            a.consolidateZeroBalance = n[0] != 0;
        } else if (w[0] == "HARDDISK" && want(1)) {
            a.hardDisk = n[0] != 0;
        } else if (w[0] == "ROOM" && want(1)) {
            a.roomBytes = n[0];
        } else if (w[0] == "PATIENTDISK" && want(1)) {
            a.patientDisk = static_cast<int>(n[0]);
        } else if (w[0] == "DISK" && want(3)) {
            // DISK lines add up in the order read, which keeps the disk order Encode wrote. With
            // the other keys a repeated line replaces the earlier value.
            run.disks.push_back({static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])});
        } else if (w[0] == "BEGUN" && want(1)) {
            run.begun = static_cast<int>(n[0]);
            begun = true;
        } else if (w[0] == "PHASE" && w.size() == 3) {
            // PHASE cannot go through want, since its first word may be "3.1", which is not a
            // whole number.
            const auto p = PhaseFromText(w[1]);
            long long k = 0;
            if (!p || !ToInt(w[2], k)) return std::nullopt;
            run.phase = *p;
            run.disk = static_cast<int>(k);
            phase = true;
        } else {
            return std::nullopt;
        }
    }
    // Without the disks begun a run taken up could not tell its own disks
    // from another run's: such a file is refused like a damaged one.
    if (!magic || !end || !phase || !date || !begun) return std::nullopt;
    return run;
}

bool Exists() { return FileExists(FileName()); }

// Only a missing file gives nullopt. A file that cannot be opened, fails while being read or is
// refused by Decode ends in the same "DW".
std::optional<Run> Read(Loc loc)
{
    const std::string name = FileName();
    if (!FileExists(name)) return std::nullopt;
    const int fd = OpenRegularFile(HostPath(name), O_RDONLY);
    std::string bytes;
    if (fd >= 0) {
        char buf[4096];
        for (;;) {
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r <= 0) {
                // Replaces whatever was gathered so far with one byte that has no line break, so
                // Decode refuses it and the part read before the failure is never taken as a run.
                if (r < 0) bytes = "\x01";  // unreadable: not a run
                break;
            }
            bytes.append(buf, static_cast<std::size_t>(r));
        }
        ::close(fd);
    }
    auto run = fd >= 0 ? Decode(bytes) : std::nullopt;
    if (!run) RaiseWithDetail(Err::DW, 0, name + " cannot be read as a house-cleaning run", loc);
    return run;
}

void Write(const Run& run, Loc loc)
{
    const std::string name = FileName();
    const std::string path = HostPath(name);
    // Leftovers of an earlier stopped write go first, before ReplaceFile makes its own temporary
    // file. An empty path skips this and goes straight to the error.
    if (!path.empty()) RemoveStaleReplacements(path);
    if (path.empty() || !ReplaceFile(path, Encode(run)))
        RaiseWithDetail(Err::DW, 0, name + " could not be written", loc);
}

void Advance(Run& run, Phase phase, Loc loc)
{
    // The phase is set in memory before the write. If Write raises, the caller's run already names
    // the new phase while the file still holds the old one. The other fields, `disk` and `begun`
    // among them, are written as they stand.
    run.phase = phase;
    Write(run, loc);
}

void RemoveLeftovers()
{
    const std::string path = HostPath(FileName());
    if (!path.empty()) RemoveStaleReplacements(path);
}

void Remove(Loc loc)
{
    const std::string name = FileName();
    // A missing file counts as removed, so an ending that is repeated raises no error.
    if (!FileExists(name)) return;
    if (!DeleteFile(name)) RaiseWithDetail(Err::DW, 0, name + " could not be removed", loc);
}

}  // namespace qx::ledger::cleanrun
