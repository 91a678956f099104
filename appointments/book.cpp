/*
 * Keeps each doctor's appointments as a doubly linked chain, ordered by date and time, in one file
 * of fixed-length records. The chain's head is in the schedule file under the doctor's number;
 * record 1 of the appointment file is a header with the free list's ends and the next unused
 * record number. Lookups walk a chain from its head, while booking, moving and deleting patch the
 * neighbouring records one write at a time. Rebuild derives the chains and the free list anew from
 * the records' dates, times and doctors. The code here acquires no group lock, so a caller needs
 * one across a whole operation.
 */
#include "appointments/book.h"

#include <algorithm>
#include <span>

#include "common/chain.h"
#include "common/dates.h"
#include "common/drives.h"
#include "common/files.h"
#include "common/recfile.h"
#include "common/strings.h"

namespace qx::appointments {

namespace {

// Group i of four digits, as a number: from "12001300", i = 1 takes characters 4 to 7 and gives
// 1300. A string too short for the group, or a character that is no digit, gives 0.
int Hhmm(std::string_view breaks, int i)
{
    if (breaks.size() < static_cast<std::size_t>(4 * i + 4)) return 0;
    int v = 0;
    for (char c : breaks.substr(4 * i, 4)) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The bytes of one record without a file behind them, so that Rebuild can put together a whole
// file image in memory.
template <class Rec>
std::string EncodeWhole(const Rec& r, int length, Loc loc)
{
    return schema::WithValues(r, [&](std::span<const In> v) {
        return EncodeRecord(schema::TypeOf<Rec>(), v, length, loc);
    });
}

// Must stay the same layout as WriteFree, since one is used for file images and the other for
// single records.
std::string FreeRecordBytes(int prevFree, int nextFree, Loc loc)
{
    return EncodeRecord("ciccciii", {"*", 0, "", "", "", prevFree, nextFree, 0}, kAppointmentLength, loc);
}

}  // namespace

std::string ScheduleFileName() { return OnDrive(Drive::ClinicalFiles, kScheduleName); }
std::string AppointmentFileName() { return OnDrive(Drive::ClinicalFiles, kAppointmentName); }
std::string RebuildMarkerName() { return OnDrive(Drive::ClinicalFiles, ":APTREBLD"); }

bool Schedule::HasSchedule() const
{
    // The slot has to divide the hour evenly: 15 passes, 25 does not (60 % 25 is 10). The test for
    // at least 1 comes first and keeps a zero slot away from the division.
    return name != "*" && slot >= 1 && slot <= 60 && 60 % slot == 0;
}
// Starts and ends alternate in the string, so break 1 is groups 2 and 3, characters 8 to 15.
int Schedule::BreakStart(int i) const { return Hhmm(breaks, 2 * i); }
int Schedule::BreakEnd(int i) const { return Hhmm(breaks, 2 * i + 1); }
bool Schedule::DayOff(int weekday) const
{
    return weekday >= 0 && weekday < static_cast<int>(daysOff.size()) && daysOff[weekday] == '*';
}

std::int64_t ChainKey(std::string_view date, int time)
{
    // A time as hhmm stays below 10000, so the date decides first and the time within it: date key
    // 5 at 9:30 gives 50930, at 14:15 51415. The product is formed in 64 bits.
    return static_cast<std::int64_t>(DateKey(date)) * 10000 + time;
}

Book::Book(Loc loc) : loc_(loc)
{
    AtCallersLine(loc, [&] {
        sched_ = FreeFileNumber();
        if (!FileExists(ScheduleFileName())) {
            CreateRecordFile(ScheduleFileName(), kScheduleLength, sched_);
            // A new schedule file starts with one record named "*", which HasSchedule reports as
            // no schedule.
            WriteRecord(sched_, 1, "ciiiiiiiiiiiiiiiccii",
                        {"*", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        } else {
            OpenRecordFile(ScheduleFileName(), kScheduleLength, sched_);
        }
        appts_ = FreeFileNumber();
        if (!FileExists(AppointmentFileName())) {
            CreateRecordFile(AppointmentFileName(), kAppointmentLength, appts_);
            schema::WriteSchema(appts_, 1, Header{});
        } else {
            OpenRecordFile(AppointmentFileName(), kAppointmentLength, appts_);
        }
    });
}

Book::~Book()
{
    CloseQuietly(sched_);
    CloseQuietly(appts_);
}

int Book::ScheduleCount() const { return static_cast<int>(qx::RecordCount(sched_, loc_)); }

Schedule Book::ReadSchedule(int doctor) const
{
    Schedule s;
    // A doctor without a record is no error here: the caller gets a default Schedule.
    if (doctor < 1 || doctor > ScheduleCount()) return s;
    const auto err = TrapAny([&] { schema::ReadSchema(sched_, doctor, s, loc_); });
    if (err) {
        if (*err != Err::RE && *err != Err::EF) Raise(*err);
        // A fresh object is returned because the failed read may have filled part of s. Errors
        // other than these two go on to the caller.
        return Schedule{};
    }
    return s;
}

void Book::WriteSchedule(int doctor, const Schedule& s)
{
    // Fills the gap up to the doctor's number with default records: with 3 on file and doctor 6,
    // records 4 and 5 are written first.
    for (int k = ScheduleCount() + 1; k < doctor; ++k) schema::WriteSchema(sched_, k, Schedule{}, loc_);
    schema::WriteSchema(sched_, doctor, s, loc_);
}

Header Book::ReadHeader() const { return schema::ReadSchema<Header>(appts_, 1, loc_); }
void Book::WriteHeader(const Header& h) { schema::WriteSchema(appts_, 1, h, loc_); }
long Book::RecordCount() const { return qx::RecordCount(appts_, loc_); }

Appointment Book::Read(int k) const
{
    Appointment a;
    // No range check is made here; a link taken from a record has to be tested against 2 and
    // RecordCount before it is followed.
    schema::ReadSchema(appts_, k, a, loc_);
    return a;
}

void Book::Write(int k, const Appointment& a) { schema::WriteSchema(appts_, k, a, loc_); }

void Book::WriteFree(int k, int prevFree, int nextFree)
{
    // A free record reuses the two chain links for its neighbours in the free list.
    WriteRecord(appts_, k, "ciccciii", {"*", 0, "", "", "", prevFree, nextFree, 0}, loc_);
}

namespace {

// Walks doctor d's chain from its head, calling visit(record, appointment)
// until it returns false; a link outside the file, a walk longer than the
// file or another doctor's record ends it with the fault.
template <class F>
Fault Walk(const Book& b, int doctor, int& crossedWith, F&& visit)
{
    const long count = b.RecordCount();
    int k = b.ReadSchedule(doctor).head;
    for (long steps = 0; k != 0; ++steps) {
        // Record 1 is the header, so a link to it is as wrong as one past the end. The step count
        // ends a chain that runs in a circle, which would otherwise never reach 0.
        if (k < 2 || k > count || steps > count) return Fault::EndOfFile;
        const Appointment a = b.Read(k);
        if (a.doctor != doctor) {
            crossedWith = a.doctor;
            return Fault::Crossed;
        }
        // Stopping early counts as success; the rest of the chain is then not looked at.
        if (!visit(k, a)) return Fault::None;
        k = a.next;
    }
    return Fault::None;
}

}  // namespace

Book::Day Book::LoadDay(int doctor, std::string_view date) const
{
    Day day;
    const std::int64_t want = DateKey(date);
    day.fault = Walk(*this, doctor, day.crossedWith, [&](int k, const Appointment& a) {
        const std::int64_t v = DateKey(a.date);
        // The chain is in date order, so the first later date ends the search.
        if (v > want) return false;
        // Entries past the limit are left out, so a size equal to kDayLimit means the day is full.
        // After a fault, day holds what was found before it.
        if (v == want && day.entries.size() < static_cast<std::size_t>(kDayLimit))
            day.entries.push_back({k, a});
        return true;
    });
    return day;
}

Book::Day Book::Find(int doctor, std::string_view number) const
{
    Day day;
    // The number has no bearing on the chain's order, so the walk goes to the end. Matches come
    // out by date and time.
    day.fault = Walk(*this, doctor, day.crossedWith, [&](int k, const Appointment& a) {
        if (Trim(a.number) == Trim(number)) day.entries.push_back({k, a});
        return true;
    });
    return day;
}

// Puts record k, already allocated, into the chain of a's doctor; the links in a are overwritten.
// On a fault it returns before its first write.
Fault Book::Link(int k, Appointment a, int& crossedWith)
{
    // The insertion point: after the last record whose key is not above
    // the new one's, counting the day's appointments on the way.
    const std::int64_t key = ChainKey(a.date, a.time);
    const std::int64_t dayKey = DateKey(a.date);
    int p = 0;
    int sameDay = 0;
    Fault f = Walk(*this, a.doctor, crossedWith, [&](int r, const Appointment& x) {
        // An equal key does not stop the walk, so a second appointment at 10:00 goes behind the
        // first.
        if (ChainKey(x.date, x.time) > key) return false;
        if (r != k) p = r;
        if (DateKey(x.date) == dayKey && r != k) ++sameDay;
        return true;
    });
    if (f != Fault::None) return f;
    if (sameDay >= kDayLimit) return Fault::DayFull;
    Schedule s = ReadSchedule(a.doctor);
    // With no predecessor the new record becomes the head, and the old head, if there is one, its
    // successor.
    const int next = p ? Read(p).next : s.head;
    if (next) {
        const Appointment n = Read(next);
        if (n.doctor != a.doctor) {
            crossedWith = n.doctor;
            return Fault::Crossed;
        }
    }
    a.prev = p;
    a.next = next;
    // Record k is written before anything points to it. For a new record this also extends the
    // file, and Walk would refuse a link beyond its end.
    Write(k, a);
    if (p) {
        Appointment pr = Read(p);
        pr.next = k;
        Write(p, pr);
    } else {
        s.head = k;
        WriteSchedule(a.doctor, s);
    }
    if (next) {
        Appointment n = Read(next);
        n.prev = k;
        Write(next, n);
    }
    return Fault::None;
}

int Book::Insert(Appointment a, Fault& fault, int& crossedWith)
{
    // The day's limit and a broken chain are found before anything is
    // allocated, so a refused booking writes nothing.
    {
        const Day day = LoadDay(a.doctor, a.date);
        if (day.fault != Fault::None) {
            fault = day.fault;
            crossedWith = day.crossedWith;
            return 0;
        }
        if (day.entries.size() >= static_cast<std::size_t>(kDayLimit)) {
            fault = Fault::DayFull;
            return 0;
        }
    }
    Header h = ReadHeader();
    int k = 0;
    // Freed records are used up before the file grows.
    if (h.freeHead) {
        k = h.freeHead;
        if (k < 2 || k > RecordCount()) {
            fault = Fault::FreeList;
            return 0;
        }
        const Appointment f = Read(k);
        // Without this test a damaged free list could hand out a live appointment to be
        // overwritten.
        if (!f.Free()) {
            fault = Fault::FreeList;
            return 0;
        }
        h.freeHead = f.next;
        // Head and tail become 0 together, because FreeRecord goes by the tail to tell whether the
        // list is empty.
        if (h.freeHead == 0) h.freeTail = 0;
    } else {
        // kLastRecord itself can still be given out; numbers below 2 would hit the header.
        if (h.nextNew > kLastRecord || h.nextNew < 2) {
            fault = Fault::Full;
            return 0;
        }
        k = h.nextNew++;
    }
    // Written before the chain is touched, so k is no longer on offer once an appointment uses it.
    WriteHeader(h);
    fault = Link(k, std::move(a), crossedWith);
    return fault == Fault::None ? k : 0;
}

// Joins the neighbours of a to each other: with 5, 8, 11 in a chain, taking out 8 gives 5 the
// successor 11 and 11 the predecessor 5. Record k keeps its old links on disk until FreeRecord or
// Link rewrites it.
Fault Book::Unlink(int k, const Appointment& a, int& crossedWith)
{
    if (a.prev) {
        if (a.prev < 2 || a.prev > RecordCount()) return Fault::EndOfFile;
        Appointment p = Read(a.prev);
        if (p.doctor != a.doctor) {
            crossedWith = p.doctor;
            return Fault::Crossed;
        }
        p.next = a.next;
        Write(a.prev, p);
    } else {
        Schedule s = ReadSchedule(a.doctor);
        s.head = a.next;
        WriteSchedule(a.doctor, s);
    }
    if (a.next) {
        if (a.next < 2 || a.next > RecordCount()) return Fault::EndOfFile;
        Appointment n = Read(a.next);
        if (n.doctor != a.doctor) {
            crossedWith = n.doctor;
            return Fault::Crossed;
        }
        n.prev = a.prev;
        Write(a.next, n);
    }
    (void)k;
    return Fault::None;
}

// Appends at the tail while Insert takes from the head, so records are reused in the order they
// were freed. With 7 and 12 on the list, freeing 9 rewrites 12 with links 7 and 9, gives 9 the
// links 12 and 0, and makes 9 the tail.
Fault Book::FreeRecord(int k)
{
    Header h = ReadHeader();
    if (h.freeTail) {
        const Appointment t = Read(h.freeTail);
        if (t.next != 0) return Fault::FreeList;
        WriteFree(h.freeTail, t.prev, k);
    }
    WriteFree(k, h.freeTail, 0);
    if (h.freeHead == 0) h.freeHead = k;
    h.freeTail = k;
    WriteHeader(h);
    return Fault::None;
}

Fault Book::Delete(int k, int& crossedWith)
{
    const Appointment a = Read(k);
    // A second deletion of the same record ends here; otherwise it would be entered in the free
    // list twice.
    if (a.Free()) return Fault::None;
    // The free list is checked before the unlink: a tail with a successor
    // (or past the file) stops the deletion with nothing written.
    const Header h = ReadHeader();
    if (h.freeTail && (h.freeTail < 2 || h.freeTail > RecordCount() || Read(h.freeTail).next != 0))
        return Fault::FreeList;
    const Fault f = Unlink(k, a, crossedWith);
    if (f != Fault::None) return f;
    return FreeRecord(k);
}

Fault Book::Move(int k, const Appointment& changed, int& crossedWith)
{
    // Unlink needs the links as they stand on file, not those the caller carries in changed.
    const Appointment a = Read(k);
    // A new time on the same date adds nothing to that day's count. For another date the limit is
    // tested before Unlink, as a refusal by Link would come when the record has already left its
    // chain.
    if (DateKey(a.date) != DateKey(changed.date)) {
        const Day day = LoadDay(changed.doctor, changed.date);
        if (day.fault != Fault::None) return day.fault;
        if (day.entries.size() >= static_cast<std::size_t>(kDayLimit)) return Fault::DayFull;
    }
    const Fault f = Unlink(k, a, crossedWith);
    if (f != Fault::None) return f;
    return Link(k, changed, crossedWith);
}

void Rebuild(const RebuildRequest& r, void (*progress)(int, long), Loc loc)
{
    AtCallersLine(loc, [&] {
        std::vector<Schedule> schedules;
        std::vector<Appointment> recs(1);  // recs[k - 1]: record k; 0 is the header
        {
            // The inner block destroys the Book, closing both files before they are replaced
            // further down.
            Book b;
            const int n = std::min(b.ScheduleCount(), 1000);
            // One extra element, so that the index is the doctor's number and element 0 stays
            // unused.
            schedules.resize(n + 1);
            for (int d = 1; d <= n; ++d) schedules[d] = b.ReadSchedule(d);
            const long count = std::min(b.RecordCount(), kLastRecord);
            recs.resize(std::max(count, 1L));
            for (long k = 2; k <= count; ++k) {
                const auto err = TrapAny([&] { recs[k - 1] = b.Read(static_cast<int>(k)); });
                if (err && *err != Err::RE && *err != Err::EF) Raise(*err);
                // An unreadable record is marked "*" and goes to the free list in the scan below;
                // other errors end the rebuild before either file is replaced.
                if (err) recs[k - 1].date = "*";
            }
        }
        const long count = static_cast<long>(recs.size());
        // Appointments are cleared only for two valid dates in order. With any other request the
        // links are rebuilt and no date range is removed.
        const bool clear = r.first.size() == 6 && r.last.size() == 6 && CheckDate(r.first, 1) == 0 &&
                           CheckDate(r.last, 1) == 0 && DateKey(r.first) <= DateKey(r.last);
        const long firstKey = clear ? DateKey(r.first) : 0;
        const long lastKey = clear ? DateKey(r.last) : 0;
        auto listed = [&](int d) {
            // The list needs a comma before its first and after its last number: in ",3,12," a
            // search for ",1," rightly finds nothing.
            return r.doctors.find("," + std::to_string(d) + ",") != std::string::npos;
        };
        const int doctors = static_cast<int>(schedules.size()) - 1;

        // One scan: every record to its doctor's list with its key, or freed.
        std::vector<std::vector<std::pair<std::int64_t, int>>> chains(doctors + 1);
        std::vector<int> freed;
        for (long k = 2; k <= count; ++k) {
            const Appointment& a = recs[k - 1];
            const int d = a.doctor;
            if (d == 0 || (d <= doctors && d > 0 && a.date.size() != 6)) {
                freed.push_back(static_cast<int>(k));
                continue;
            }
            if (d < 0 || d > doctors) continue;  // no schedule record: left as it is
            const long v = DateKey(a.date);
            if (clear && listed(d) && v >= firstKey && v <= lastKey) {
                freed.push_back(static_cast<int>(k));
                continue;
            }
            chains[d].push_back({ChainKey(a.date, a.time), static_cast<int>(k)});
        }
        for (std::size_t i = 0; i < freed.size(); ++i) {
            Appointment& a = recs[freed[i] - 1];
            // Emptied first, so nothing of the old appointment remains. The list runs by record
            // number: of 4, 9 and 15 freed, 9 gets the links 4 and 15.
            a = Appointment{};
            a.date = "*";
            a.prev = i ? freed[i - 1] : 0;
            a.next = i + 1 < freed.size() ? freed[i + 1] : 0;
        }
        for (int d = 1; d <= doctors; ++d) {
            auto& c = chains[d];
            // Equal keys fall back on the record number, so appointments at the same time may
            // change places against the order Link gave them.
            std::sort(c.begin(), c.end());
            if (!c.empty() && progress) progress(d, static_cast<long>(c.size()));
            for (std::size_t i = 0; i < c.size(); ++i) {
                Appointment& a = recs[c[i].second - 1];
                a.prev = i ? c[i - 1].second : 0;
                a.next = i + 1 < c.size() ? c[i + 1].second : 0;
            }
            schedules[d].head = c.empty() ? 0 : c.front().second;
        }

        Header h;
        // count includes the header: a file of 40 records gives 41. At kLastRecord the result is
        // one too high for Insert, which then reports Full once the free list is used up.
        h.nextNew = static_cast<int>(count + 1);
        h.freeHead = freed.empty() ? 0 : freed.front();
        h.freeTail = freed.empty() ? 0 : freed.back();
        // A record's number is its position in this image, so the header comes first and no record
        // may be skipped.
        std::string appts = EncodeWhole(h, kAppointmentLength, loc);
        appts.reserve(static_cast<std::size_t>(count) * kAppointmentLength);
        for (long k = 2; k <= count; ++k) {
            const Appointment& a = recs[k - 1];
            appts += a.Free() && a.date == "*" ? FreeRecordBytes(a.prev, a.next, loc)
                                               : EncodeWhole(a, kAppointmentLength, loc);
        }
        std::string sched;
        for (int d = 1; d <= doctors; ++d) sched += EncodeWhole(schedules[d], kScheduleLength, loc);
        // Both images are complete before the first file is replaced, so an error in encoding
        // leaves the old files in place.
        if (!ReplaceFile(HostPath(AppointmentFileName()), appts)) Raise(Err::DW);
        // Without schedule records the image is empty, and the file on disk is kept.
        if (doctors > 0 && !ReplaceFile(HostPath(ScheduleFileName()), sched)) Raise(Err::DW);
    });
}

void PutRebuildRequest(const RebuildRequest& r)
{
    // The two dates travel as one text of 12 characters, which TakeRebuildRequest cuts in half
    // again.
    Block().TransferCode = r.first.empty() ? std::string() : r.first + r.last;
    Block().TransferText3 = r.doctors;
}

RebuildRequest TakeRebuildRequest()
{
    RebuildRequest r;
    const std::string code = Block().TransferCode;
    // Any other length leaves both dates empty, which Rebuild takes as nothing to clear.
    if (code.size() == 12) {
        r.first = code.substr(0, 6);
        r.last = code.substr(6, 6);
    }
    r.doctors = Block().TransferText3;
    // Cleared once read, so a later call does not find the same request again.
    Block().TransferCode.clear();
    Block().TransferText3.clear();
    return r;
}

}  // namespace qx::appointments
