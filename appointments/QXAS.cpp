// Appointment books: a doctor's day shown, appointments entered, changed
// and deleted, and the doctors' weekly schedules set up. A broken chain and
// the hidden "UP" lead to the rebuild program, which chains back here.
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appointments/book.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "patients/files.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"

namespace {

using namespace qx;
namespace ap = qx::appointments;
namespace pt = qx::patients;

// Indexed by Weekday's result, so Sunday must stay first. The same 0 to 6 index picks start, end
// and the day-off mark in a Schedule, and kDayShort goes by it too.
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kDayShort = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
// An hour typed without AM or PM below this one is an afternoon hour.
constexpr int kPmThreshold = 7;

// The doctor last accepted by AskDoctor, kept from one menu choice to the next. Load, View, Enter
// and Change read the number from here, so AskDoctor must have succeeded before they use it; 0
// means no doctor has been chosen yet.
struct Current {
    int doctor = 0;
} g_current;

// Times are whole numbers in hhmm form on the 24-hour clock, without leading zeros: 930 gives h =
// 9 and m = 30 and comes out as "09:30", 5 as "00:05".
std::string Clock(int hhmm)
{
    const int h = hhmm / 100, m = hhmm % 100;
    return (h < 10 ? "0" : "") + std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

// Sunday = 0, from the date's full year (the century window).
int Weekday(std::string_view date)
{
    // DateKey yields the date as the number yyyymmdd, which the divisions below take apart.
    const long key = DateKey(date);
    int y = static_cast<int>(key / 10000), m = static_cast<int>(key / 100 % 100);
    const int d = static_cast<int>(key % 100);
    // One month offset per entry, January first. January and February count as part of the year
    // before, so that a leap day falls at the year's end. For January 5, 2026, y becomes 2025 and
    // the sum is 2025 + 506 - 20 + 5 + 0 + 5 = 2521; the remainder by 7 is 1, a Monday.
    static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) --y;
    return (y + y / 4 - y / 100 + y / 400 + t[(m + 11) % 12] + d) % 7;
}

// The minutes need their own test because hhmm numbers have gaps: 1260 lies within the range but
// is no time. Midnight is 0, and 2400 is refused.
bool ValidHhmm(int t) { return t >= 0 && t <= 2359 && t % 100 < 60; }

// "930", "9:30", "0930", "2", "2:15PM", "11A": hhmm, or nothing.
std::optional<int> ParseTime(std::string_view typed)
{
    // The suffix is taken off first, then the digits are brought to hhmm, and last the hour is
    // moved by the half of the day. "2:15PM" loses M and P, becomes "215", and hour 2 plus 12
    // gives 1415.
    std::string s = UCase(Trim(typed));
    int half = 0;  // 1 AM, 2 PM
    if (!s.empty() && s.back() == 'M') s.pop_back();
    if (!s.empty() && (s.back() == 'A' || s.back() == 'P')) {
        half = s.back() == 'A' ? 1 : 2;
        s.pop_back();
    }
    // Trimmed again because a blank may stand between the hour and the suffix, as in "2 PM".
    s = Trim(s);
    std::string digits;
    const auto colon = s.find(':');
    if (colon != std::string::npos) {
        const std::string h = s.substr(0, colon), m = s.substr(colon + 1);
        // With a colon the minutes must have two digits: "9:5" is refused, since it could not be
        // told from 9:50 once the parts are joined.
        if (h.empty() || h.size() > 2 || m.size() != 2) return std::nullopt;
        digits = h + m;
    } else {
        // One or two digits are a bare hour, so "11" becomes "1100"; three or four digits are
        // already hhmm.
        digits = s.size() <= 2 ? s + "00" : s;
    }
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    // Checked before std::stoi, which would throw on text without a leading number and would
    // quietly stop at a letter further on.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int t = std::stoi(digits);
    int h = t / 100;
    // Noon and midnight are the exceptions: 12 PM stays 12, while 12 AM becomes hour 0.
    if (half == 2 && h < 12) h += 12;
    if (half == 1 && h == 12) h = 0;
    // Applies to hours 1 to 6 without a suffix: "2" is 1400 and "645" is 1845, but "7" stays 700.
    // An early morning time therefore needs its A, as in "645A". A leading zero makes no
    // difference, because the hour is compared as a number.
    if (half == 0 && h >= 1 && h < kPmThreshold) h += 12;
    t = h * 100 + t % 100;
    if (!ValidHhmm(t)) return std::nullopt;
    return t;
}

// The practice's number of doctors (":NOTES"), the block's when it cannot
// be read.
int DoctorsOfPractice()
{
    int n = 0;
    // A count below 1 is treated like a failed read, so a blank or zero entry does not refuse each
    // doctor number typed.
    if (TrapAny([&] { n = notes::ReadDoctorCount(); }) || n < 1) n = Block().DoctorCount;
    return n;
}

void Title()
{
    ClearScreen();
    PrintAt(2, 25, "A p p o i n t m e n t s");
}

// Hands the rebuild its request and chains it, the lock handed on; without
// the lock the menu comes back.
void ChainRebuild(const ap::RebuildRequest& r)
{
    std::error_code ec;
    // Looked for before the lock is taken, so a station without the program neither holds up the
    // others nor leaves a request behind.
    if (!std::filesystem::is_regular_file(ProgramPath(":QXASX"), ec)) {
        PositionCursorAtAndClearLine(24, 1);
        Print("QXASX is not installed: the appointment chains cannot be rebuilt. ");
        Pause(5);
        return;
    }
    HeldLock lock = AcquireLock(ap::kLockName, ap::kLockGroup);
    if (!lock) return;
    // Written once the lock is held and before it is handed on. A refused lock thus leaves no
    // request, and the rebuild finds its request ready when it starts.
    ap::PutRebuildRequest(r);
    lock.HandOn();
    Chain(":QXASX");
}

// The texts of a broken chain, then the rebuild.
void Recover(ap::Fault f, int doctor, int other, bool searching)
{
    // Whichever message is shown, the end is the same rebuild with an empty request, which names
    // no dates or doctors to clear. If the rebuild cannot be chained, control comes back and the
    // callers give up their operation.
    PositionCursorAtAndClearLine(22, 1);
    if (f == ap::Fault::Crossed) {
        PrintItems("cici", {"** ERROR  -  CROSSED SCHEDULE ", doctor, " WITH ", other});
        PositionCursorAtAndClearLine(23, 1);
        WaitForReturn("(Press return)");
    } else if (f == ap::Fault::FreeList) {
        Print("LAST.FRE% POINTS TO SOMEONE!");
        PositionCursorAtAndClearLine(23, 1);
        WaitForReturn();
    } else {
        Print(searching ? "ERROR  -  END OF FILE SEARCHING FOR APPOINTMENT "
                        : "ERROR  -  END OF FILE TRYING TO LOAD DAILY SCHEDULE ");
    }
    PositionCursorAtAndClearLine(23, 1);
    Print("Attempting to recover - ");
    ChainRebuild({});
}

// The doctor prompt: empty keeps the current doctor. The doctor's schedule,
// or nothing after its message.
std::optional<ap::Schedule> AskDoctor(ap::Book& book, int row)
{
    PositionCursorAtAndClearLine(row, 5);
    const std::string typed = Trim(InputLine("Enter doctor number: "));
    // An empty answer takes the remembered doctor, while a typed one that is no number or out of
    // range becomes -1. Both that and the 0 of a fresh start fall out at the test below without a
    // message.
    int d = g_current.doctor;
    if (!typed.empty()) {
        const auto n = WholeNumber(typed);
        d = n && *n >= 1 && *n <= ap::kMaxScheduleDoctors ? static_cast<int>(*n) : -1;
    }
    if (d < 1) return std::nullopt;
    ap::Schedule s = book.ReadSchedule(d);
    if (!s.HasSchedule()) {
        PositionCursorAtAndClearLine(row + 1, 5);
        PrintItems("cic", {"Sorry, Doctor # ", d, " has no schedule."});
        Pause(3);
        return std::nullopt;
    }
    // Remembered only after the schedule was found, so a refused number leaves the earlier doctor
    // current.
    g_current.doctor = d;
    return s;
}

// The day of the current doctor, or the recovery (which does not return
// unless the lock could not be had).
std::optional<ap::Book::Day> Load(ap::Book& book, std::string_view date)
{
    PositionCursorAtAndClearLine(23, 1);
    Print("Loading Schedule - ");
    // The fault is tested before the entries are used: a day whose chain broke is not shown or
    // booked on, and the caller gets nothing back.
    ap::Book::Day day = book.LoadDay(g_current.doctor, date);
    if (day.fault != ap::Fault::None) {
        Recover(day.fault, g_current.doctor, day.crossedWith, false);
        return std::nullopt;
    }
    return day;
}

std::string EntryText(const ap::Appointment& a)
{
    // Padded and then cut to 8 characters so that the names line up: "123" is followed by five
    // blanks, then the dividing one.
    return Left(a.number + "          ", 8) + " " + a.name;
}

// An empty answer stands for the work date, which passes the same check as a typed one. There is
// no way out of this prompt without a date; in a booking the "X" comes at the time prompt that
// follows.
std::string AskDate(int row, std::string_view prompt)
{
    for (;;) {
        PositionCursorAtAndClearLine(row, 5);
        std::string d = Trim(InputLine(prompt));
        if (d.empty()) d = Block().WorkDate;
        if (CheckDate(d, 1) == 0) return d;
        Pause(2);
    }
}

// Reads without the lock, since nothing is written. The morning and afternoon columns are filled
// side by side from one pass over the slots, each with its own row counter.
void View(ap::Book& book)
{
    Title();
    const auto s = AskDoctor(book, 5);
    if (!s) return;
    const std::string date = AskDate(7, "Enter date to view (mmddyy): ");
    const auto day = Load(book, date);
    if (!day) return;
    const int wd = Weekday(date);
    ClearScreen();
    PositionCursorAt(1, 5);
    PrintItems("cicscs", {"DOCTOR #", g_current.doctor, "  ", s->name, "   ", ReorderDate(date)});
    PrintAt(2, 5, "A M");
    PrintAt(2, 45, "P M");
    int rowAm = 3, rowPm = 3;
    // Hours that are no valid pair leave the page without slots, rather than running the loop over
    // meaningless minutes.
    if (s->start[wd] <= s->end[wd] && ValidHhmm(s->start[wd]) && ValidHhmm(s->end[wd])) {
        // Counts in minutes since midnight, because adding a slot length to hhmm would give times
        // like 960. From 900 with 15-minute slots, m runs 540, 555, 570 and t is 900, 915, 930.
        // The closing time itself is a slot too. The slot length must be above zero or the loop
        // would not end.
        for (int m = s->start[wd] / 100 * 60 + s->start[wd] % 100; m <= s->end[wd] / 100 * 60 + s->end[wd] % 100;
             m += s->slot) {
            const int t = m / 60 * 100 + m % 60;
            std::string line = Clock(t);
            // Several appointments in a double-booked slot follow one another on the same line.
            for (const auto& e : day->entries)
                if (e.a.time == t) line += " " + EntryText(e.a);
            const bool pm = t >= 1200;
            // A reference, so that the increment below moves on the counter of the column being
            // written.
            int& row = pm ? rowPm : rowAm;
            // Passes over the slot instead of ending the loop: when the morning column is full,
            // the afternoon column may still have all its rows free.
            if (row > 21) continue;
            PositionCursorAt(row++, pm ? 41 : 1);
            // Cut to 39 characters so that a long morning line ends before the afternoon column at
            // 41.
            PrintStored(Left(line, 39));
        }
    }
    PositionCursorAtAndClearLine(23, 1);
    WaitForReturn("Press RETURN to continue");
}

// Patient by number, name or "NP": the number text and name, or nothing.
std::optional<std::pair<std::string, std::string>> AskPatient()
{
    for (;;) {
        Title();
        PositionCursorAt(5, 5);
        const std::string typed = UCase(Trim(InputLine("Enter patient number, name or NP: ")));
        if (typed.empty() || typed == "X") return std::nullopt;
        if (typed == "NP") {
            PositionCursorAtAndClearLine(7, 5);
            const FieldAnswer a = EnterStoredField("Enter patient name: ", 20);
            if (a.esc || Trim(a.text).empty()) continue;
            // A patient not yet on file has no master record to read, so the typed name goes along
            // with the fixed number text.
            return std::pair{std::string(ap::kNewPatient), UCase(Trim(a.text))};
        }
        std::string number = typed;
        // Anything that is not a whole number is searched for as a name. An unsuccessful search or
        // a refused number asks again from a cleared screen.
        if (!WholeNumber(typed)) {
            number = pt::SearchPatientByName(typed);
            if (number.empty()) continue;
        } else if (!pt::CheckPatientNumber(typed)) {
            continue;
        }
        // Turned into a number and back so that leading zeros go: "00123" becomes "123". Enter
        // stores this text and Change searches by it, so both must get it in the same form.
        const long n = static_cast<long>(Val(number));
        pt::PatientMaster m;
        return std::pair{std::to_string(n), Trim(m.Read(pt::RecordOfPatient(n)).record.name)};
    }
}

// Steps 2 and its checks: the time, or nothing for "X".
std::optional<int> AskTime(const ap::Schedule& s, int wd, int row)
{
    for (;;) {
        PositionCursorAtAndClearLine(row, 5);
        const std::string typed = UCase(Trim(InputLine("Enter appointment time: ")));
        if (typed == "X") return std::nullopt;
        // Set anew on each round: an OVERRIDE counts for the one time typed after it and lifts the
        // checks of breaks and hours, not the test for a readable time.
        bool checks = true;
        std::string t = typed;
        if (typed == "OVERRIDE") {
            checks = false;
            PositionCursorAtAndClearLine(row, 5);
            t = UCase(Trim(InputLine("Enter appointment time: ")));
            if (t == "X") return std::nullopt;
        }
        const auto time = ParseTime(t);
        if (!time) continue;
        if (!checks) return time;
        std::string msg;
        for (int i = 0; i < 2 && msg.empty(); ++i) {
            const int b0 = s.BreakStart(i), b1 = s.BreakEnd(i);
            // The start of a break belongs to it and the end does not: with a break from 1200 to
            // 1300, 1200 is refused and 1300 accepted. Equal ends, such as the zeros of a new
            // schedule, mean no break.
            if (b0 < b1 && *time >= b0 && *time < b1)
                msg = std::string(i ? "Second break is" : "First break is") + " from " + Clock(b0) + "  to " +
                      Clock(b1) + ". ";
        }
        // Here both ends are allowed, so the closing time can be booked, in step with the slots
        // that View shows. Tested after the breaks, so a time gets one message at most.
        if (msg.empty() && (*time < s.start[wd] || *time > s.end[wd]))
            msg = "Appointments are from " + Clock(s.start[wd]) + "  to " + Clock(s.end[wd]) + ". ";
        if (msg.empty()) return time;
        PositionCursorAtAndClearLine(row + 1, 5);
        Print(msg);
        Pause(5);
        PositionCursorAtAndClearLine(row + 1, 5);
    }
}

// The record given as except is passed over, so that an appointment being changed does not clash
// with itself. The default 0 excludes nothing, as it stands for no record; an empty chain has 0 as
// its head.
bool Taken(const ap::Book::Day& day, int time, int except = 0)
{
    for (const auto& e : day.entries)
        if (e.a.time == time && e.record != except) return true;
    return false;
}

std::string AskPurpose(int row)
{
    PositionCursorAtAndClearLine(row, 5);
    const FieldAnswer a = EnterStoredField("Enter purpose of appointment: ", 20);
    // Esc gives an empty purpose, not the earlier one, and the callers store what comes back.
    return a.esc ? std::string() : Trim(a.text);
}

// Asks date and time until a day that is no day off and a slot the user
// accepts; false for "X".
bool AskWhen(ap::Book& book, const ap::Schedule& s, ap::Appointment& a, int except, bool* doubled = nullptr)
{
    for (;;) {
        std::string date;
        for (;;) {
            date = AskDate(9, "Enter appointment date (mmddyy): ");
            const int wd = Weekday(date);
            // Days off are refused before the time is asked, so OVERRIDE does not open them.
            if (!s.DayOff(wd)) break;
            PositionCursorAtAndClearLine(10, 5);
            Print(std::string(kDayNames[wd]) + " is a day off.  ");
            Pause(2);
            PositionCursorAtAndClearLine(10, 5);
        }
        const auto time = AskTime(s, Weekday(date), 11);
        if (!time) return false;
        const auto day = Load(book, date);
        if (!day) return false;
        if (Taken(*day, *time, except)) {
            PositionCursorAtAndClearLine(13, 5);
            // A refusal starts over at the date, not just the time.
            if (!Confirm("Do you wish to double book this time slot? ")) continue;
        }
        // Taken again rather than simply set to true: reaching this line with a taken slot means
        // the user agreed. If a second round picks a free slot, the flag drops back to false, so
        // consent for one slot does not carry over to another.
        if (doubled) *doubled = Taken(*day, *time, except);
        a.date = date;
        a.time = *time;
        return true;
    }
}

// The numbers shown are the ones Enter and Change act on. Items 1 and 2 lead to the same
// questions, because a new date needs its time checked against that weekday's hours. Change does
// not act on 4.
void ShowEntry(const ap::Appointment& a)
{
    Title();
    PrintAt(5, 5, "1) Date:     " + ReorderDate(a.date));
    PrintAt(6, 5, "2) Time:     " + Clock(a.time));
    PositionCursorAt(7, 5);
    Print("3) Purpose:  ");
    PrintStored(a.purpose);
    PositionCursorAt(8, 5);
    Print("4) Patient:  ");
    PrintStored(Trim(a.number) + "  " + a.name);
}

// A full book or day is no damage: the user is told and the chains are left alone. The other
// faults go to the rebuild. The caller must have given the lock back first, because ChainRebuild
// takes the same lock itself.
void ShowFault(ap::Fault f, int doctor, int other)
{
    if (f == ap::Fault::Full || f == ap::Fault::DayFull) {
        PositionCursorAtAndClearLine(22, 1);
        Print(f == ap::Fault::Full ? "The appointment book is full: nothing was recorded. "
                                   : "This day's schedule is full: nothing was recorded. ");
        Pause(5);
        return;
    }
    Recover(f, doctor, other, false);
}

// Collects the whole appointment first, then writes it in one short step under the lock. The book
// passed in serves the questions; the writing goes through a second one opened under the lock.
void Enter(ap::Book& book)
{
    Title();
    const auto s = AskDoctor(book, 5);
    if (!s) return;
    const auto patient = AskPatient();
    if (!patient) return;
    ap::Appointment a;
    a.doctor = g_current.doctor;
    a.number = patient->first;
    a.name = Left(patient->second, 20);
    Title();
    bool doubleBooked = false;  // the user agreed to share the slot
    if (!AskWhen(book, *s, a, 0, &doubleBooked)) return;
    a.purpose = AskPurpose(15);
    for (;;) {
        ShowEntry(a);
        PositionCursorAt(12, 5);
        const std::string n = Trim(InputLine("Enter number to be changed: "));
        if (n == "1" || n == "2") {
            if (!AskWhen(book, *s, a, 0, &doubleBooked)) return;
        } else if (n == "3") {
            a.purpose = AskPurpose(14);
        } else if (n == "4") {
            const auto p = AskPatient();
            if (p) {
                a.number = p->first;
                a.name = Left(p->second, 20);
            }
        } else if (n.empty()) {
            // An empty answer ends the changes; an unknown number just shows the entry again.
            break;
        }
    }
    PositionCursorAtAndClearLine(14, 5);
    // The last question before the lock is taken, so other stations do not wait while the user
    // thinks.
    if (!Confirm("Should a permanent record be made? ")) return;
    for (;;) {
        PositionCursorAtAndClearLine(16, 5);
        Print(" Recording information - ");
        HeldLock lock = AcquireLock(ap::kLockName, ap::kLockGroup);
        if (!lock) return;
        // Under the lock the book is opened anew (a rebuild at another
        // station replaces its files) and the day read again: a slot another
        // station took since asks the question again, the lock given back
        // meanwhile.
        ap::Book current;
        const ap::Book::Day day = current.LoadDay(a.doctor, a.date);
        if (day.fault == ap::Fault::None && !doubleBooked && Taken(day, a.time)) {
            lock.Release();
            PositionCursorAtAndClearLine(18, 5);
            if (!Confirm("Do you wish to double book this time slot? ")) return;
            // Remembered so that the next round, which opens and reads the book again, goes
            // straight to the insert. The loop therefore runs twice at most.
            doubleBooked = true;
            continue;
        }
        ap::Fault f = ap::Fault::None;
        int other = 0;
        current.Insert(a, f, other);
        lock.Release();
        if (f != ap::Fault::None) ShowFault(f, a.doctor, other);
        return;
    }
}

// Finds the patient's appointments with the current doctor, lets one be picked, edits a copy of it
// and then deletes, moves or rewrites the record. Nothing is written until the copy has been
// confirmed and the record compared again under the lock.
void Change(ap::Book& book)
{
    Title();
    const auto s = AskDoctor(book, 5);
    if (!s) return;
    const auto patient = AskPatient();
    if (!patient) return;
    PositionCursorAtAndClearLine(23, 1);
    const ap::Book::Day found = book.Find(g_current.doctor, patient->first);
    if (found.fault != ap::Fault::None) {
        Recover(found.fault, g_current.doctor, found.crossedWith, true);
        return;
    }
    Title();
    if (found.entries.empty()) {
        PrintAt(5, 5, "No appointments found. ");
        Pause(3);
        return;
    }
    int row = 4;
    for (std::size_t i = 0; i < found.entries.size() && row < 20; ++i, ++row) {
        const ap::Appointment& a = found.entries[i].a;
        PositionCursorAt(row, 2);
        PrintStored(Left(std::to_string(i + 1) + ")  ", 5) + Left(a.name + std::string(21, ' '), 21) +
                    Left(a.purpose + std::string(21, ' '), 21) + ReorderDate(a.date) + "  " + Clock(a.time));
    }
    PositionCursorAt(21, 2);
    const auto pick = WholeNumber(Trim(InputLine("Enter the Number of the correct appointment: ")));
    if (!pick || *pick < 1 || *pick > static_cast<long long>(found.entries.size())) return;
    // The record number is what the later steps work on; the copy beside it takes the user's
    // changes.
    const int k = found.entries[*pick - 1].record;
    ap::Appointment a = found.entries[*pick - 1].a;
    PositionCursorAt(22, 2);
    if (!Confirm("Is this the correct appointment? ")) return;
    // The state as picked. It serves twice: to see under the lock whether the record is still the
    // same, and to tell a move from a change of purpose.
    const ap::Appointment before = a;
    bool remove = false;
    bool doubled = false;  // the user agreed to share the new slot
    for (;;) {
        ShowEntry(a);
        PositionCursorAt(12, 5);
        const std::string n = UCase(Trim(InputLine("Enter number to be changed: ")));
        if (n == "DEL") {
            // Only noted here. The deletion waits for the same confirmation as any other change,
            // and "N" there leaves the appointment in place.
            remove = true;
            break;
        }
        if (n == "1" || n == "2") {
            // The appointment's own record is passed along, so typing its present date and time
            // again does not ask about double booking.
            if (!AskWhen(book, *s, a, k, &doubled)) return;
        } else if (n == "3") {
            a.purpose = AskPurpose(14);
        } else if (n.empty()) {
            break;
        }
    }
    PositionCursorAtAndClearLine(14, 5);
    if (!Confirm("Should a permanent record be made? ")) return;
    for (;;) {
        PositionCursorAtAndClearLine(16, 5);
        Print(" Recording information - ");
        HeldLock lock = AcquireLock(ap::kLockName, ap::kLockGroup);
        if (!lock) return;
        ap::Book current;  // opened anew under the lock, as for a booking
        ap::Fault f = ap::Fault::None;
        int other = 0;
        // The record was picked without the lock, so it is read afresh and must still have the
        // same doctor, date and time before anything is done to it.
        const ap::Appointment now = current.Read(k);
        if (now.doctor != before.doctor || now.date != before.date || now.time != before.time) {
            lock.Release();  // changed or deleted at another station meanwhile
            PositionCursorAtAndClearLine(22, 1);
            Print("This appointment was changed at another station: nothing was recorded. ");
            Pause(5);
            return;
        }
        // A deletion needs no free slot, and neither does an entry that keeps its date and time,
        // so the question is left out for both.
        const bool moved = !remove && (a.date != before.date || a.time != before.time);
        if (moved && !doubled) {
            // A slot another station took since asks the question again, the
            // lock given back meanwhile.
            const ap::Book::Day day = current.LoadDay(a.doctor, a.date);
            if (day.fault == ap::Fault::None && Taken(day, a.time, k)) {
                lock.Release();
                PositionCursorAtAndClearLine(18, 5);
                if (!Confirm("Do you wish to double book this time slot? ")) return;
                doubled = true;
                continue;
            }
        }
        if (remove) {
            // Delete and Move both return the fault and give the doctor of a crossed chain through
            // the last argument, which ShowFault needs for its message.
            f = current.Delete(k, other);
        } else if (a.date != before.date || a.time != before.time) {
            f = current.Move(k, a, other);
        } else {
            // Date and time are unchanged, so the record keeps its place in the chain and is
            // rewritten where it stands. The links come from the fresh read: those in the copy
            // date from before the lock, and a booking next to it since then would be cut out of
            // the chain.
            a.prev = now.prev;
            a.next = now.next;
            current.Write(k, a);
        }
        lock.Release();
        if (f != ap::Fault::None) ShowFault(f, a.doctor, other);
        return;
    }
}

// ---------------------------------------------------------------------------
// The print-out of doctors' days.

constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
// Counts the lines below the header; the header's own eight lines come on top of it.
constexpr int kPageLines = 50;

// "Monday, January 5, 2026".
std::string DateWrittenOut(std::string_view date)
{
    // The date must have passed CheckDate, because the month picks a name directly: 20260105 gives
    // index 0, day 5 and year 2026. A month of 0 would read outside the table.
    const long key = DateKey(date);
    return std::string(kDayNames[Weekday(date)]) + ", " + std::string(kMonthNames[key / 100 % 100 - 1]) + " " +
           std::to_string(key % 100) + ", " + std::to_string(key / 10000);
}

std::string Padded(std::string s, std::size_t width)
{
    // Cuts as well as pads, so a long text cannot push the next column to the right.
    s.resize(width, ' ');
    return s;
}

// The doctor list "1,5" as numbers: each a doctor of the practice with a
// schedule; nothing (after the message) when one is not.
std::optional<std::vector<int>> ParseDoctorList(ap::Book& book, std::string_view typed)
{
    std::vector<int> out;
    std::size_t at = 0;
    // With "1,5", at goes 0, 2, 4: the missing last comma counts as standing at the end of the
    // text, and 4 is past the length of 3. Running up to and including the length keeps substr
    // valid after a trailing comma, where the item is empty and skipped.
    while (at <= typed.size()) {
        const std::size_t comma = std::min(typed.find(',', at), typed.size());
        const std::string item = Trim(typed.substr(at, comma - at));
        at = comma + 1;
        if (item.empty()) continue;
        const auto n = WholeNumber(item);
        PositionCursorAtAndClearLine(7, 5);
        // One bad number rejects the whole list, and PrintSchedules asks for it again, so nothing
        // is printed for part of a request.
        if (!n || *n < 1 || *n > ap::kMaxScheduleDoctors || *n > DoctorsOfPractice()) {
            doctors::ShowNoSuchDoctor(n ? static_cast<int>(*n) : 0);
            Pause(3);
            return std::nullopt;
        }
        const int d = static_cast<int>(*n);
        doctors::Address addr;
        if (!doctors::LookUpDoctor(d, addr)) {
            Pause(3);
            return std::nullopt;
        }
        if (!book.ReadSchedule(d).HasSchedule()) {
            PrintItems("cic", {"Sorry, Doctor # ", d, " has no schedule."});
            Pause(3);
            return std::nullopt;
        }
        // A doctor typed twice is taken once, in the place first typed: "5,1,5" prints 5, then 1.
        if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// One date, or a range "mmddyy-mmddyy", first not after last; empty is the
// current date. Asked until it is one of them; nothing for "X".
std::optional<std::pair<std::string, std::string>> AskRange()
{
    for (;;) {
        PositionCursorAtAndClearLine(9, 5);
        const std::string typed = UCase(Trim(InputLine("Enter date or range of dates (mmddyy-mmddyy): ")));
        if (typed == "X") return std::nullopt;
        const std::size_t dash = typed.find('-');
        std::string first = Trim(typed.substr(0, dash));
        // Without a dash the single date is both ends of the range. A date typed with dashes of
        // its own, such as "01-05-26", splits at the first one and fails the length test below.
        std::string last = dash == std::string::npos ? first : Trim(typed.substr(dash + 1));
        if (first.empty() && dash == std::string::npos) first = last = Block().WorkDate;
        PositionCursorAtAndClearLine(10, 5);
        // The ends are compared by DateKey, as mmddyy text would sort by month: "123125-010126" is
        // a proper range over New Year although its first text is the greater. The length test
        // comes first, so that both parts are full six-digit forms.
        if (first.size() == 6 && last.size() == 6 && CheckDate(first, 1) == 0 && CheckDate(last, 1) == 0 &&
            DateKey(first) <= DateKey(last))
            return std::pair{first, last};
        Pause(2);
    }
}

// One doctor's day on the printer: the page header, then a line per slot
// (and one for each appointment booked off the slots), a new page after
// kPageLines lines, and a form feed at the end.
void PrintDay(int doctor, const ap::Schedule& s, std::string_view date, const ap::Book::Day& day)
{
    const int wd = Weekday(date);
    std::vector<int> times;
    // On a day off, or with unusable hours, no slots are listed, but the appointments added next
    // still get their lines.
    if (!s.DayOff(wd) && ValidHhmm(s.start[wd]) && ValidHhmm(s.end[wd]) && s.start[wd] <= s.end[wd])
        for (int m = s.start[wd] / 100 * 60 + s.start[wd] % 100; m <= s.end[wd] / 100 * 60 + s.end[wd] % 100;
             m += s.slot)
            times.push_back(m / 60 * 100 + m % 60);
    for (const auto& e : day.entries) times.push_back(e.a.time);
    // Merges slots and appointments into one list without repeats: slots 900 and 915 with an
    // appointment at 907 give 900, 907, 915. An appointment on a slot does not make a second line
    // for that time.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Leaves before the header, so a day with neither slots nor appointments uses no paper.
    if (times.empty()) return;

    const std::string rule(70, '=');
    auto header = [&] {
        PrintLine(std::string(24, ' ') + "A p p o i n t m e n t   S c h e d u l e");
        PrintLine();
        PrintLine(std::string(24, ' ') + DateWrittenOut(date));
        PrintLine();
        PrintLine("DOCTOR #" + std::to_string(doctor) + "  " + s.name);
        PrintLine(rule);
        PrintLine("        PT#         NAME                         PURPOSE");
        PrintLine(rule);
    };
    header();
    int lines = 0;
    auto line = [&](const std::string& text) {
        // Tested before a line is printed, not after: a day of exactly 50 lines ends on its page,
        // with no second page holding just a header.
        if (lines == kPageLines) {
            Print(FormFeed());
            header();
            lines = 0;
        }
        std::string t = text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        PrintLine(t);
        ++lines;
    };
    for (int t : times) {
        bool any = false;
        for (const auto& e : day.entries) {
            if (e.a.time != t) continue;
            // The time stands on the first appointment of a slot only; those sharing it have a
            // blank there. The widths 8, 12 and 29 put the fields under the headings printed by
            // the header and must change with them.
            line(Padded(any ? "" : Clock(t), 8) + Padded(Trim(e.a.number), 12) + Padded(e.a.name, 29) + e.a.purpose);
            any = true;
        }
        // A free slot is printed as its bare time.
        if (!any) line(Clock(t));
    }
    Print(FormFeed());
}

void PrintSchedules(ap::Book& book)
{
    Title();
    std::optional<std::vector<int>> list;
    while (!list) {
        PositionCursorAtAndClearLine(5, 5);
        const std::string typed = Trim(InputLine("Enter doctor number(s): "));
        if (typed.empty() || UCase(typed) == "X") return;
        list = ParseDoctorList(book, typed);
    }
    const auto range = AskRange();
    if (!range) return;
    Title();
    if (UCase(Trim(AskPrinterReady())) == "X") return;
    Title();
    PrintAt(10, 25, "- -   P R I N T I N G   - -");
    // Brings the notice to the screen before the work of printing begins.
    Flush();
    std::string doctorList;
    PrinterOn();
    for (int d : *list) {
        const ap::Schedule s = book.ReadSchedule(d);
        // The range is tested after the day is printed, so the last day is included and a single
        // date runs once.
        for (std::string date = range->first;; date = AdvanceDate(date, 2)) {
            const ap::Book::Day day = book.LoadDay(d, date);
            if (day.fault != ap::Fault::None) {
                // Printing is switched off before the recovery, whose messages and prompt are
                // meant for the screen.
                PrinterOff();
                Recover(day.fault, d, day.crossedWith, false);
                return;
            }
            PrintDay(d, s, date, day);
            if (DateKey(date) >= DateKey(range->second)) break;
        }
        // Each number stands between commas of its own: doctors 1 and 5 give ",1,,5,". A search
        // for ",1," then cannot hit doctor 11.
        doctorList += "," + std::to_string(d) + ",";
    }
    PrinterOff();
    Title();
    bool clear = false;
    for (;;) {
        PositionCursorAtAndClearLine(12, 10);
        const std::string a = UCase(Trim(InputLine(
            "D o   y o u   w i s h   t o   c l e a r   t h i s   s c h e d u l e ? ")));
        // Accepts nothing but Y or N, since an empty or stray answer must not decide whether
        // appointments are cleared.
        if (a == "Y" || a == "N") {
            clear = a == "Y";
            break;
        }
    }
    PositionCursorAtAndClearLine(14, 10);
    if (clear) {
        Print("-- Clearing Schedule -- ");
        // Both answers chain the rebuild. Only this one hands over the printed dates and doctors
        // to be cleared; the other sends an empty request.
        ChainRebuild({range->first, range->second, doctorList});
    } else {
        Print("-- Sorting Schedule --");
        ChainRebuild({});
    }
}

// ---------------------------------------------------------------------------
// Set-up of a doctor's schedule.

std::string HhmmText(int t)
{
    std::string s = std::to_string(t);
    // The number of zeros is limited by the min, because the subtraction is unsigned and would
    // wrap for a longer text. 900 gives "0900" and 0 gives "0000", the fixed width that the breaks
    // text relies on.
    return std::string(4 - std::min<std::size_t>(4, s.size()), '0') + s;
}

// The item numbers are those Initialize tests: 3 and 4 for the breaks, 5 to 11 for Sunday to
// Saturday. A star after the hours marks a day off.
void ShowSetup(int d, const ap::Schedule& s)
{
    ClearScreen();
    PositionCursorAt(2, 25);
    PrintItems("ci", {" DOCTOR ", d});
    PositionCursorAt(4, 5);
    Print("1) ");
    PrintStored(s.name);
    PositionCursorAt(5, 5);
    PrintItems("cic", {"2) APPOINTMENT LENGTH:    ", s.slot, " min "});
    for (int i = 0; i < 2; ++i)
        PrintAt(6 + i, 5, std::string(i ? "4) BREAK 2:  " : "3) BREAK 1:  ") + Clock(s.BreakStart(i)) + " - " +
                              Clock(s.BreakEnd(i)));
    for (int w = 0; w < 7; ++w)
        PrintAt(8 + w, 5, std::to_string(5 + w) + ") " + std::string(kDayShort[w]) + "  " + Clock(s.start[w]) +
                              " - " + Clock(s.end[w]) + (s.DayOff(w) ? " *" : ""));
}

// Takes plain 24-hour numbers, without the afternoon guess of ParseTime: 200 is two in the night
// here, and 1400 must be typed for the afternoon.
std::optional<int> AskHhmm(std::string_view prompt)
{
    for (;;) {
        PositionCursorAtAndClearLine(20, 5);
        const std::string typed = Trim(InputLine(prompt));
        if (typed.empty()) return std::nullopt;
        const auto n = WholeNumber(typed);
        if (n && ValidHhmm(static_cast<int>(*n))) return static_cast<int>(*n);
    }
}

// A pair start - end, start not after end; nothing keeps the old pair.
bool AskPair(int& start, int& end)
{
    const auto a = AskHhmm("Enter starting time (hhmm): ");
    if (!a) return false;
    const auto b = AskHhmm("Enter ending time (hhmm): ");
    if (!b || *b < *a) return false;
    start = *a;
    end = *b;
    return true;
}

// Edits a copy of the doctor's schedule and writes it at the end under the lock. The name is not
// an item to change: it is taken from the doctors' list each time the set-up is opened.
void Initialize(ap::Book& book)
{
    Title();
    PositionCursorAt(5, 5);
    const auto n = WholeNumber(Trim(InputLine("Enter doctor number: ")));
    if (!n || *n < 1 || *n > ap::kMaxScheduleDoctors || *n > DoctorsOfPractice()) {
        if (n) doctors::ShowNoSuchDoctor(static_cast<int>(*n));
        Pause(3);
        return;
    }
    const int d = static_cast<int>(*n);
    doctors::Address addr;
    PositionCursorAt(6, 5);
    if (!doctors::LookUpDoctor(d, addr)) {
        Pause(3);
        return;
    }
    PositionCursorAt(7, 5);
    PrintStored(addr.name);
    PositionCursorAt(9, 5);
    if (!Confirm("Is this the correct doctor? ")) return;
    ap::Schedule s = book.ReadSchedule(d);
    // A name of "*" is taken as a record not set up so far. It must be looked at before the name
    // is overwritten on the next line.
    const bool fresh = s.name == "*";
    s.name = Left(addr.name, 30);
    if (fresh) {
        s.slot = 15;
        s.breaks = "0000000000000000";
        s.daysOff = "       ";
    }
    bool remove = false;
    for (;;) {
        ShowSetup(d, s);
        PositionCursorAtAndClearLine(18, 5);
        const std::string c = UCase(Trim(InputLine("Enter number to be changed: ")));
        if (c.empty()) break;
        if (c == "DEL") {
            // A head other than 0 means appointments still hang on this schedule; deleting it
            // would leave them without their chain. Read anew from the book rather than from the
            // copy being edited.
            if (book.ReadSchedule(d).head != 0) {
                PositionCursorAtAndClearLine(20, 5);
                Print("You may not delete this doctor until all appointments are cleared.  ");
                Pause(5);
                continue;
            }
            remove = true;
            break;
        }
        const auto k = WholeNumber(c);
        if (!k) continue;
        if (*k == 2) {
            PositionCursorAtAndClearLine(20, 5);
            const auto m = WholeNumber(Trim(InputLine("Enter appointment length (minutes): ")));
            // Only lengths that divide the hour are taken, so that the slots fall on the same
            // minutes each hour: 15 and 20 are accepted, 25 and 45 are not. Another answer leaves
            // the old length.
            if (m && *m >= 1 && *m <= 60 && 60 % *m == 0) s.slot = static_cast<int>(*m);
        } else if (*k == 3 || *k == 4) {
            int a = 0, b = 0;
            if (AskPair(a, b)) {
                // The two breaks share one text of 16 digits, start and end of the first, then of
                // the second. A text of another length is replaced by zeros first, as the offset
                // used next could lie outside it.
                std::string br = s.breaks.size() == 16 ? s.breaks : "0000000000000000";
                // Item 3 replaces the digits from 0 on, item 4 those from 8 on. A second break
                // from 1200 to 1300 turns all zeros into "0000000012001300".
                br.replace((*k - 3) * 8, 8, HhmmText(a) + HhmmText(b));
                s.breaks = br;
            }
        } else if (*k >= 5 && *k <= 11) {
            const int w = static_cast<int>(*k - 5);
            // One character per weekday, Sunday first. The length is made sure of here because the
            // mark is set by index.
            std::string off = s.daysOff.size() == 7 ? s.daysOff : "       ";
            PositionCursorAtAndClearLine(20, 5);
            const bool dayOff = Confirm("Is this a day off? ");
            off[w] = dayOff ? '*' : ' ';
            s.daysOff = off;
            // Hours are asked for working days only; a day off keeps its old pair, which is there
            // again when the mark is taken away.
            if (!dayOff) AskPair(s.start[w], s.end[w]);
        }
    }
    PositionCursorAtAndClearLine(20, 5);
    if (!Confirm("Should a permanent record be made? ")) return;
    PositionCursorAtAndClearLine(21, 5);
    Print(" Initializing Schedule - ");
    HeldLock lock = AcquireLock(ap::kLockName, ap::kLockGroup);
    if (!lock) return;
    ap::Book current;  // opened anew under the lock, as for a booking
    // The head is read again under the lock, as bookings at other stations may have changed it
    // while the set-up was on the screen.
    const int head = current.ReadSchedule(d).head;
    if (remove) {
        // The earlier test was made without the lock. If an appointment has been entered since,
        // the head is no longer 0 and the schedule stays as it is.
        if (head == 0) current.WriteSchedule(d, ap::Schedule{});
    } else {
        // The edited copy still carries the head from when it was first read. Writing that back
        // would lose the appointments put at the front of the chain since.
        s.head = head;
        current.WriteSchedule(d, s);
    }
    lock.Release();
}

// The menu loop. Each choice runs to its end and comes back here, unless it chained the rebuild;
// an empty answer goes back to the selection list, and an unknown one draws the menu again.
void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    // A rebuild that did not finish is done first.
    if (FileExists(ap::RebuildMarkerName())) ChainRebuild({});
    for (;;) {
        Title();
        PrintAt(5, 20, "What Do You Wish To Do:");
        PrintAt(8, 25, "VU) View Daily Schedule");
        PrintAt(10, 25, "PR) Print Daily Schedule");
        PrintAt(12, 25, "EN) Enter Patient Appointment");
        PrintAt(14, 25, "CH) Change Patient Appointment");
        PrintAt(16, 25, "IN) Initialize Schedule");
        PositionCursorAt(19, 20);
        const std::string c = UCase(Trim(InputLine("    Please Enter Your Choice:")));
        if (c.empty()) break;
        // Opened for each choice: a rebuild at another station replaces
        // the files, and those opened before it are no longer the book.
        ap::Book book;
        if (c == "VU") View(book);
        else if (c == "PR") PrintSchedules(book);
        else if (c == "EN") Enter(book);
        else if (c == "CH") Change(book);
        else if (c == "IN") Initialize(book);
        else if (c == "UP") ChainRebuild({});
    }
    ClearScreen();
    PrintAt(11, 20, "R e t u r n i n g   t o   S e l e c t i o n   L i s t   - -");
    Chain(":QXMSLT");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXAS", [] { Run(); }); }
