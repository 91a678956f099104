// Finding a patient by number or by the start of the name.
//
// The alphabetised lists: 17 letter-group files on the alpha-file drive
// (record files of length 41, one quoted line per record, read as
// sequential text) and ":CONTROL" with their counts. A name search reads
// the group of the key's first letter for the patients the lists cover and
// scans the patient master for the patients added since.
//
// Every hit is checked against the patient master: a deleted record, a
// record past the next-free one, or a name that no longer starts with the
// key (a number reused since the lists were made) is no match, and no
// patient is listed twice. Names match regardless of case.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/recfile.h"
#include "patients/master.h"

namespace qx::patients {

inline constexpr int kGroupCount = 17;
inline constexpr std::array<std::string_view, kGroupCount> kLetterGroups = {
    "A", "B", "C", "D", "EF", "G", "HI", "JK", "L", "M", "NO", "PQ", "R", "S", "T", "UV", "WXYZ"};
inline constexpr int kGroupLineLength = 41;

// The group (0-16) of a name's first letter, upper-cased; -1 for a
// character that is not a letter (no group: only the master is scanned).
int GroupOfName(std::string_view name);
// AlphaFileDrive + ":" + the group's letters.
std::string GroupFileName(int group);

// ":CONTROL": the groups' next-line counters (1 = empty), the deleted
// patients met by the last alphabetising, its flag line and date.
struct ControlFile {
    std::array<long, kGroupCount> counters{};
    long deleted = 0;
    std::string flag{"NEW"};
    std::string date{};

    ControlFile() { counters.fill(1); }
    // Patients the lists cover: the sum of (counter - 1) and the deleted.
    long Covered() const;
};
std::string ControlFileName();
// Nothing when the file is missing (or cannot be read whole).
std::optional<ControlFile> ReadControl(Loc loc = Loc::current());
// Written whole (flag line as two items, the flag and an empty text), to
// ":CONTROL" or to the file named.
void WriteControl(const ControlFile& c, Loc loc = Loc::current());
void WriteControl(const ControlFile& c, std::string_view file, Loc loc = Loc::current());

// A letter-group line: the name (20), two blanks, the birth date as
// mm/dd/yy, the doctor's 2 digits and the patient number blank-padded to 5
// (37 characters).
std::string GroupLine(const PatientRecord& r, long patient);
// Appends the patient's line at the end of its group file (a name in no
// group: nothing). For a patient recorded at a number the lists cover.
void AppendGroupLine(const PatientRecord& r, long patient, Loc loc = Loc::current());
// The step a registration takes after writing the patient at `rec`: its
// group line when the lists cover that number (a reused number, or a
// special number into an old slot); nothing without ":CONTROL". Above the
// covered count the master scan finds the patient.
void AddGroupLineIfCovered(const PatientRecord& r, long rec, Loc loc = Loc::current());

// A match: the patient number, the display text (name, two blanks, birth
// date as mm/dd/yy: 30 characters) and the doctor.
struct NameMatch {
    long patient = 0;
    std::string display{};
    int doctor = 0;
    bool operator==(const NameMatch&) const = default;
};

// A name search in pages: the group file from its start, then the patient
// master from the first record the lists do not cover, each read once;
// a page ends when it is full.
class NameSearch {
public:
    // `key`: the letters typed (up to 20); `exclude`: a ":PMAS" record
    // never matched (0 = none).
    NameSearch(std::string_view key, int pageSize, long exclude = 0, Loc loc = Loc::current());
    ~NameSearch();
    NameSearch(const NameSearch&) = delete;
    NameSearch& operator=(const NameSearch&) = delete;

    // The next page (empty when the search is done).
    std::vector<NameMatch> NextPage(Loc loc = Loc::current());
    bool Done() const;
    // Leaves out the master scan (the group file alone).
    void GroupOnly();
    long Covered() const;
    int Disk() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The group scan alone: the covered count and the group's matches (pages
// of `limit`, 0 = all).
struct NameGroupScan {
    long covered = 0;
    std::vector<NameMatch> matches;
};
NameGroupScan SelectNameGroup(std::string_view key, int limit = 0, Loc loc = Loc::current());

// The duplicate check of new-patient entry: patients whose name (20
// characters) equals `name`, pages of 5, `exclude` left out.
inline constexpr int kDuplicatePage = 5;
std::unique_ptr<NameSearch> DuplicateSearch(std::string_view name, long exclude, Loc loc = Loc::current());

// "Sorry, Patient " + key + " does not exist" on the message row, then a
// pause of 3 rounds.
void PatientNotFoundMessage(std::string_view keyOrNumber);

// The patient number check: `n` names a live patient (its record below the
// next-free one and not "*").
bool PatientNumberExists(long n, Loc loc = Loc::current());
// A typed number checked: the patient number, or nothing after the
// not-found message.
std::optional<long> CheckPatientNumber(std::string_view typed, Loc loc = Loc::current());

// Doctor - disk - patient ("1-1-523"), and "Patient # " + that form.
std::string PatientDisplayNumber(int doctor, int disk, long patient);
std::string PatientNumberText(int doctor, int disk, long patient);

// The interactive search: "- -   S E A R C H I N G   - -", the matches in
// pages of 13, "Enter the Number of the correct patient: ". Returns the
// patient number as text, or "" (no match, "X", Esc).
inline constexpr int kSearchPage = 13;
std::string SearchPatientByName(std::string_view key, Loc loc = Loc::current());

}  // namespace qx::patients
