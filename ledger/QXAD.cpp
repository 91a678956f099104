// QXAD: prepares a new patient-data disk (the patient, transaction and
// clinical files made empty, a fresh patient-master header carrying the new
// disk number, the disk counted in ":NOTES" record 2), and holds the
// maintenance of the patient-master header and of the counts of doctors and
// disks. Chains ":QXMSLT" at the end.
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/authcodes.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/journal.h"
#include "common/locks.h"
#include "common/numfmt.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/schema.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "reflists/notes.h"
#include "shell/selection.h"

namespace {

using namespace qx;
namespace pt = qx::patients;

constexpr int kHeaderFields = 16;

// The header editor's names of the 16 fields, as listed.
constexpr std::array<std::string_view, kHeaderFields> kFieldNames = {
    " 1) DOC #    ", " 2) DISK #   ", " 3) PMAS     ", " 4) TRANS    ", " 5) TRANS2   ", " 6) PAY      ",
    " 7) RES      ", " 8) RES2     ", " 9) FREE     ", "10) DXLIST   ", "11) OTODX    ", "12) WORK     ",
    "13) WKFLG    ", "14) V1       ", "15) V2       ", "16) V3       "};

// The name of field i (0-based) without its number, for "ENTER NEW ".
std::string FieldName(int i) { return Trim(std::string(kFieldNames[static_cast<std::size_t>(i)].substr(4))); }

std::string Num(long long v) { return Str(v); }

void Title()
{
    ClearScreen();
    PrintAt(1, 25, "A d d i n g   N e w   D i s k");
    PrintAt(2, 25, std::string(29, '-'));
}

std::string Ask(int row, int col, std::string_view prompt)
{
    PositionCursorAtAndClearLine(row, col);
    return Normalised(InputLine(prompt));
}

// ---------------------------------------------------------------------------
// Adding a disk.
// ---------------------------------------------------------------------------

// The first file of the new disk's set that already lies where it would be
// made: a disk is new only when none of its files is on any of its drives.
// With `override` the files of the patient drive (and of any class that
// shares its drive) are not looked at: they are made anew.
const pt::NewDiskFile* FirstPresent(const std::vector<pt::NewDiskFile>& files, bool override)
{
    const std::string patientDrive = DriveLetter(Drive::PatientFiles);
    for (const pt::NewDiskFile& f : files) {
        if (override && DriveLetter(f.drive) == patientDrive) continue;
        if (FileExists(f.name)) return &f;
    }
    return nullptr;
}

// Makes every file of the disk and counts it in ":NOTES" record 2 as one
// unit of work in the patient-file lock's journal: a run stopped anywhere
// leaves the disk either not begun or whole and counted (the next take of
// the lock finishes a committed journal). Files the operator chose to make
// anew are removed first, so that they are made whole, not written over.
void MakeDisk(const std::vector<pt::NewDiskFile>& files, int diskNo, bool override)
{
    const std::string patientDrive = DriveLetter(Drive::PatientFiles);
    if (override)
        for (const pt::NewDiskFile& f : files)
            if (DriveLetter(f.drive) == patientDrive && FileExists(f.name) && !DeleteFile(f.name))
                RaiseWithDetail(Err::DW, 0, f.name + " cannot be removed to be made anew");
    Journal j(LockJournal(pt::kPatientLock));
    for (const pt::NewDiskFile& f : files) j.Write(f.name, 0, f.bytes);
    notes::Counts counts = notes::ReadCounts();
    counts.dataDisks = diskNo;
    j.WriteRecord(notes::FileName(), notes::kRecordLength, notes::kCounts,
                  schema::WithValues(counts, [](std::span<const In> v) {
                      return EncodeRecord(schema::TypeOf<notes::Counts>(), v, notes::kRecordLength);
                  }));
    j.Commit();
}

// Steps 3 to 5 for disk n + 1: false when the operator typed "X".
bool InsertAndInitialise(int disks)
{
    const ChainCommon& b = Block();
    for (;;) {
        PrintAt(12, 10, "I n s e r t   N e w   D i s k   I n   D r i v e   " + b.PatientFileDrive);
        const std::string answer = Ask(14, 10, "P r e s s   R E T U R N   W h e n   R e a d y :   ");
        if (answer == "X") return false;
        const bool override = answer == "OVERRIDE";
        HeldLock lock = AcquireLock(pt::kPatientLock, pt::kPatientLockGroup);
        if (!lock) continue;
        const std::vector<pt::NewDiskFile> files = pt::NewDataDiskFiles(disks + 1);
        if (const pt::NewDiskFile* present = FirstPresent(files, override)) {
            lock.Release();
            PositionCursorAtAndClearLine(16, 10);
            Print("   W R O N G   D I S K   I N   D R I V E   " + DriveLetter(present->drive));
            continue;
        }
        PositionCursorAtAndClearLine(16, 10);
        Print("I n i t i a l i z i n g   N e w   D i s k   N u m b e r  " + Num(disks + 1));
        MakeDisk(files, disks + 1, override);
        lock.Release();
        return true;
    }
}

[[noreturn]] void AddDisks()
{
    for (;;) {
        Title();
        const int disks = notes::ReadCounts().dataDisks;
        PrintAt(5, 10, "Currently, I show" + Num(disks) + " disk" + (disks == 1 ? "" : "s") + " on the system.");
        PositionCursorAt(7, 10);
        if (!AskYesOrNoLine("Is this correct?")) {
            PrintAt(9, 5, "WARNING - DO NOT CONTINUE, CALL YOUR LOCALDEALER FOR FURTHER INSTRUCTIONS.");
            Pause(6);
            ReturnToSelectionList();
        }
        if (!InsertAndInitialise(disks)) ReturnToSelectionList();
        if (Ask(18, 10, "A n o t h e r   D i s k ? ") != "Y") ReturnToSelectionList();
    }
}

// ---------------------------------------------------------------------------
// Maintenance: the patient-master header and the counts of ":NOTES" record 2.
// ---------------------------------------------------------------------------

using HeaderValues = std::array<double, kHeaderFields>;

HeaderValues ValuesOf(pt::PmasHeader h)
{
    HeaderValues v{};
    std::size_t i = 0;
    schema::ForEachField(h, [&](auto, auto& ref) { v[i++] = static_cast<double>(ref); });
    return v;
}

void SetField(pt::PmasHeader& h, int field, double value)
{
    int i = 0;
    schema::ForEachField(h, [&](auto, auto& ref) {
        if (i++ == field) ref = static_cast<std::remove_reference_t<decltype(ref)>>(value);
    });
}

// A number as typed: an optional sign, digits with at most one point, at
// least one digit; nothing else.
std::optional<double> NumberEntry(std::string_view text)
{
    std::size_t i = 0, digits = 0;
    bool point = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    return Val(text);
}

// What field i accepts: DOC # and DISK # are 16-bit integers; the next-free
// and FREE fields (3-11) are record numbers, kept whole by every reader;
// the work fields and the spare ones any number.
std::optional<double> FieldEntry(int field, std::string_view text)
{
    if (field < 2) {
        const auto n = WholeNumber(text);
        if (!n || *n < -32768 || *n > 32767) return std::nullopt;
        return static_cast<double>(*n);
    }
    const auto v = NumberEntry(text);
    if (!v) return std::nullopt;
    if (field <= 10 && (*v < 0 || *v > 2147483647.0 || *v != std::floor(*v))) return std::nullopt;
    return v;
}

void ShowHeader(const HeaderValues& v)
{
    ClearScreen();
    for (int i = 0; i < kHeaderFields; ++i)
        PrintAt(2 + i, 10, std::string(kFieldNames[static_cast<std::size_t>(i)]) + PrintNumber(v[static_cast<std::size_t>(i)]));
}

// Writes the edited fields into the header as it is now: read again under
// the patient-file lock, so that what posting or patient entry wrote since
// it was shown is kept. False when the lock could not be had.
bool WriteEditedHeader(const std::map<int, double>& edits)
{
    HeldLock lock = AcquireLock(pt::kPatientLock, pt::kPatientLockGroup);
    if (!lock) return false;
    pt::PatientMaster m;
    pt::PmasHeader h = m.ReadHeader();
    for (const auto& [field, value] : edits) SetField(h, field, value);
    m.WriteHeader(h);
    lock.Release();
    return true;
}

void HeaderEditor()
{
    ClearScreen();
    PositionCursorAt(10, 10);
    InputLine("PLACE B DISK IN DRIVE B, PRESS RETURN ");
    HeaderValues shown = ValuesOf(pt::PatientMaster().ReadHeader());
    std::map<int, double> edits;
    for (;;) {
        ShowHeader(shown);
        const std::string answer = Ask(20, 10, "ENTER THE NUMBER YOU WISH TO CHANGE");
        if (answer.empty()) return;
        if (answer == "PERM") {
            if (WriteEditedHeader(edits)) return;
            continue;
        }
        const auto n = WholeNumber(answer);
        if (!n || *n < 1 || *n > kHeaderFields) continue;
        const int field = static_cast<int>(*n) - 1;
        for (;;) {
            const std::string typed = Ask(21, 10, "ENTER NEW " + FieldName(field) + " ");
            if (typed.empty()) break;
            if (const auto v = FieldEntry(field, typed)) {
                shown[static_cast<std::size_t>(field)] = *v;
                edits[field] = *v;
                break;
            }
        }
    }
}

void CountsEditor(bool fresh)
{
    notes::Counts counts;
    if (!fresh) counts = notes::ReadCounts();
    bool doctorsChanged = fresh, disksChanged = fresh;
    for (;;) {
        ClearScreen();
        PrintAt(8, 10, "1) # DOCS   " + PrintNumber(static_cast<long long>(counts.doctors)));
        PrintAt(9, 10, "2) # DISKS  " + PrintNumber(static_cast<long long>(counts.dataDisks)));
        const std::string answer = Ask(12, 10, "ENTER NUMBER TO BE CHANGED: ");
        if (answer.empty()) return;
        if (answer == "PERM") {
            // Each writer reads record 2 again and replaces only its field.
            if (doctorsChanged) notes::WriteDoctorCount(counts.doctors);
            if (disksChanged) notes::WriteDataDiskCount(counts.dataDisks);
            return;
        }
        if (answer != "1" && answer != "2") continue;
        const bool doctors = answer == "1";
        for (;;) {
            const std::string typed =
                Ask(14, 10, doctors ? "ENTER NEW NUMBER OF DOCS: " : "ENTER NEW NUMBER OF DISKS: ");
            if (typed.empty()) break;
            const auto v = WholeNumber(typed);
            if (!v || *v < 0 || *v > 32767) continue;
            (doctors ? counts.doctors : counts.dataDisks) = static_cast<int>(*v);
            (doctors ? doctorsChanged : disksChanged) = true;
            break;
        }
    }
}

[[noreturn]] void Maintenance()
{
    for (;;) {
        ClearScreen();
        const std::string answer = Ask(0, 0, "");
        if (answer == "B") HeaderEditor();
        if (answer == "A" || answer == "NEW") CountsEditor(answer == "NEW");
        if (answer == "EXIT") ReturnToSelectionList();
    }
}

void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    ClearScreen();
    PrintAt(22, 0, "UPD-3.4:6/03  ");
    Pause(3);
    if (!HasAuthorizedCode(Block().AuthorizedCodes, "AD")) {
        ClearScreen();
        PrintAt(11, 20, kNotAuthorizedText);
        Pause(3);
        ReturnToSelectionList();
    }
    Title();
    const std::string answer = Ask(5, 10, "Do you have a new FORMATTED disk ready? ");
    if (answer == "N") {
        PrintAt(7, 10, "PLEASE FORMAT A NEW DISK NOW. ");
        Pause(2);
        ReturnToSelectionList();
    }
    if (answer == "MODIFY") Maintenance();
    if (answer != "Y") {
        Pause(2);
        ReturnToSelectionList();
    }
    AddDisks();
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXAD", [] { Run(); }); }
