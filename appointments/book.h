// The appointment books: ":APTDOC" (record n = doctor n's weekly hours,
// breaks, days off and the head of his chain) and ":APTMNT" (record 1 the
// header, records 2 on the appointments, one doubly linked chain per doctor
// in date and time order, and a list of free records).
//
// Links and the header are 16-bit numbers: the book holds records up to
// kLastRecord. Every change under "APTLOCK" is written so that a program
// stopped between two writes leaves every forward chain whole: the header
// (the allocation) first, then the record, then the link that makes it
// reachable; an unlink goes before a free. Whatever a stop leaves behind
// the rebuild mends: a record allocated but never written is freed, one
// written but not linked (a booking, a move) is linked in by its doctor.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"

namespace qx::appointments {

inline constexpr std::string_view kScheduleName = ":APTDOC";
inline constexpr int kScheduleLength = 160;
inline constexpr std::string_view kAppointmentName = ":APTMNT";
inline constexpr int kAppointmentLength = 90;
inline constexpr std::string_view kLockName = ":APTLOCK";
inline constexpr std::string_view kLockGroup = "PATIENT FILES";
inline constexpr int kMaxScheduleDoctors = 99;
inline constexpr long kLastRecord = 32000;
inline constexpr int kDayLimit = 200;
inline constexpr std::string_view kNewPatient = " -NP-";

// ClinicalFileDrive + the name.
std::string ScheduleFileName();
std::string AppointmentFileName();
// The marker a rebuild leaves while it runs ("APTREBLD" beside the book): a
// program that finds it rebuilds before anything else.
std::string RebuildMarkerName();

// A doctor's schedule, "siiiiiiiiiiiiiiissi".
struct Schedule {
    std::string name{"*"};
    std::array<int, 7> start{};  // hhmm, Sunday to Saturday
    std::array<int, 7> end{};
    int slot = 0;                // minutes
    std::string breaks;          // four hhmm: break 1 start, end, break 2 start, end
    std::string daysOff;         // 7 characters, "*" a day off
    int head = 0;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.name), I(r.start[0]), I(r.end[0]), I(r.start[1]), I(r.end[1]),
                          I(r.start[2]), I(r.end[2]), I(r.start[3]), I(r.end[3]), I(r.start[4]),
                          I(r.end[4]), I(r.start[5]), I(r.end[5]), I(r.start[6]), I(r.end[6]),
                          I(r.slot), S(r.breaks), S(r.daysOff), I(r.head)};
    }
    bool HasSchedule() const;  // a name other than "*" and a slot dividing 60
    // Break i (0, 1) as hhmm start and end; 0, 0 when not set.
    int BreakStart(int i) const;
    int BreakEnd(int i) const;
    bool DayOff(int weekday) const;  // 0 = Sunday
};

// Record 1 of ":APTMNT", "iii".
struct Header {
    int nextNew = 2;
    int freeHead = 0;
    int freeTail = 0;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::I(r.nextNew), schema::I(r.freeHead), schema::I(r.freeTail)}; }
};

// An appointment, "sisssiii"; a free record has date "*" and doctor 0,
// prev and next then being the free list's links.
struct Appointment {
    std::string date;    // mmddyy
    int time = 0;        // hhmm
    std::string purpose;
    std::string name;
    std::string number;  // the patient number as text, or " -NP-"
    int prev = 0;
    int next = 0;
    int doctor = 0;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.date), I(r.time), S(r.purpose), S(r.name), S(r.number),
                          I(r.prev), I(r.next), I(r.doctor)};
    }
    bool Free() const { return doctor == 0; }
};

// The chain's order: the date's sortable value (the one century window)
// times 10000 plus the time.
std::int64_t ChainKey(std::string_view date, int time);

// What a walk of a chain found wrong; the rebuild mends every one.
enum class Fault {
    None,
    EndOfFile,  // a link past the file's end, or a walk longer than the file
    Crossed,    // a record of another doctor in the chain
    FreeList,   // the free list's tail has a successor
    Full,       // no free record and none left below kLastRecord
    DayFull,    // the doctor's day holds kDayLimit appointments already
};

// The two files, open for the book's life (made when missing).
class Book {
public:
    Book(Loc loc = Loc::current());
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    int ScheduleCount() const;  // records of ":APTDOC"
    Schedule ReadSchedule(int doctor) const;
    // Writes doctor's record; a doctor beyond the last first fills the
    // records between with empty schedules.
    void WriteSchedule(int doctor, const Schedule& s);
    Header ReadHeader() const;
    void WriteHeader(const Header& h);
    long RecordCount() const;   // records of ":APTMNT", the header included
    Appointment Read(int k) const;
    void Write(int k, const Appointment& a);
    void WriteFree(int k, int prevFree, int nextFree);

    // The doctor's records of `date` in chain order (up to kDayLimit).
    struct Day {
        struct Entry {
            int record = 0;
            Appointment a;
        };
        std::vector<Entry> entries;
        Fault fault = Fault::None;
        int crossedWith = 0;  // the other doctor, for Fault::Crossed
    };
    Day LoadDay(int doctor, std::string_view date) const;
    // Every appointment of the doctor with the given patient number, in
    // chain order.
    Day Find(int doctor, std::string_view number) const;

    // The caller holds "APTLOCK". Books `a` for doctor a.doctor: a record
    // from the free list or the next new one, linked after the last record
    // whose key is not above its own. Returns the record, or 0 with `fault`.
    int Insert(Appointment a, Fault& fault, int& crossedWith);
    // Unlinks record k from its doctor's chain and frees it.
    Fault Delete(int k, int& crossedWith);
    // Moves record k to its new place after a change of date or time: the
    // same record unlinked, rewritten and linked again.
    Fault Move(int k, const Appointment& changed, int& crossedWith);

private:
    Fault Unlink(int k, const Appointment& a, int& crossedWith);
    Fault Link(int k, Appointment a, int& crossedWith);
    Fault FreeRecord(int k);
    int sched_ = 0;
    int appts_ = 0;
    Loc loc_;
};

// Rebuilds every chain from the doctor numbers in the records, never the
// links: records of doctor 0 (and of a doctor with a bad date, and of the
// listed doctors dated from `first` to `last` inclusive) are freed into a
// new free list, every other chain is sorted by key (ties by record
// number) and linked afresh, the heads and the header written. Both files
// are rewritten whole, each through a temporary file renamed into place.
// `first`, `last`: mmddyy, or empty for no clear; `doctors`: ",1,,5,".
// `progress` is told each doctor with records (doctor, count).
struct RebuildRequest {
    std::string first, last;
    std::string doctors;
};
void Rebuild(const RebuildRequest& r, void (*progress)(int doctor, long count) = nullptr,
             Loc loc = Loc::current());

// The hand-over to the rebuild program: the range to clear and the doctor
// list, in the block's transfer items (both emptied by Take).
void PutRebuildRequest(const RebuildRequest& r);
RebuildRequest TakeRebuildRequest();

}  // namespace qx::appointments
