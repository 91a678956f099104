// Pass 1 of house cleaning: the preconditions and the writing of the
// retired disks.
#include "ledger/cleanretire.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "charges/batch.h"
#include "common/dates.h"
#include "common/drives.h"
#include "common/faults.h"
#include "common/files.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/session.h"
#include "ledger/aging.h"
#include "ledger/patientledger.h"
#include "patients/alphalist.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "reflists/proccodes.h"
#include "reflists/zipcodes.h"

namespace qx::ledger::clean {

namespace pt = qx::patients;

namespace {

// Copies the patient master and its ledgers to numbered retired disks and builds the text that
// tells the next pass what to keep. Small helpers size the disks, claim the terminals and check or
// remove the stations' batches. RetirePatients then takes one disk at a time: it prepares each
// patient in memory, breaks off before one that does not fit, and writes the rest through buffered
// appenders with links renumbered for that disk. The run file is updated after the disk's files
// and the ":CLEAN" text are complete, so a stopped run resumes at a disk boundary.
constexpr long kMaxTerminalMarks = 100;
constexpr long long kDiskReserve = 4000 + 30000;

// A record file made anew (emptied) on a free number, open for the scope.
class NewFile {
public:
    NewFile(const std::string& name, int length, Loc loc) : no_(FreeFileNumber(loc))
    {
        CreateRecordFile(name, length, no_, 1, 0, loc);
    }
    // Covers the paths where an error leaves the scope before Close was called.
    ~NewFile() { CloseQuietly(no_); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    int no() const { return no_; }
    void Close(Loc loc) { CloseFile(no_, loc); }

private:
    int no_;
};

// A retired file written front to back from record `first` on: whole
// records gathered and written in large blocks, each block one write.
class Appender {
public:
    // Writing starts at byte (first - 1) * length: the master, opened at record 2 with length 87,
    // starts at byte 87 and leaves the header record alone. The file is opened with O_WRONLY and
    // no flag to create it, so RetirePatients makes each one with NewFile beforehand.
    Appender(const std::string& name, int length, long first, Loc loc)
        : name_(name), length_(length), offset_(static_cast<long long>(first - 1) * length)
    {
        fd_ = OpenRegularFile(HostPath(name), O_WRONLY);
        if (fd_ < 0) RaiseWithDetail(Err::OE, 0, name + " cannot be opened", loc);
    }
    // Does not flush: records still in the buffer are dropped unless Close ran. That happens when
    // an error unwinds the pass, and the unfinished disk is then made again from the start.
    ~Appender()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    template <class Rec>
    void Put(const Rec& r, Loc loc)
    {
        // No record number is passed along: a record's place follows from the order of the Put
        // calls and from each encoded record taking length_ bytes.
        buf_ += schema::WithValues(
            r, [&](std::span<const In> v) { return EncodeRecord(schema::TypeOf<Rec>(), v, length_, loc); });
        // The buffer is tested after a whole record was added, so a block may run a little over
        // 65536 bytes but never ends inside a record.
        if (buf_.size() >= kBlock) Flush(loc);
    }
    void PutText(const std::string& text, Loc loc)
    {
        buf_ += EncodeRecord("s", {text}, length_, loc);
        if (buf_.size() >= kBlock) Flush(loc);
    }
    void Flush(Loc loc)
    {
        if (buf_.empty()) return;
        const bool ok = FaultedWrite([&] {
            // pwrite may take fewer bytes than offered, so the loop goes on from `done` until the
            // whole block is out. A signal's interruption is retried; a result of 0 counts as
            // failure, since repeating it might never end.
            for (std::size_t done = 0; done < buf_.size();) {
                const ssize_t n = ::pwrite(fd_, buf_.data() + done, buf_.size() - done,
                                           static_cast<off_t>(offset_ + static_cast<long long>(done)));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                done += static_cast<std::size_t>(n);
            }
            return true;
        });
        if (!ok) RaiseWithDetail(Err::DW, 0, name_ + " could not be written", loc);
        // The position moves and the buffer empties only after the full block was written.
        offset_ += static_cast<long long>(buf_.size());
        buf_.clear();
    }
    // Must be called for a file that is to count: it writes the last partial block and checks the
    // result of close, where the system may report a late write error. fd_ is set to -1 before
    // raising, so the destructor does not close the same descriptor twice.
    void Close(Loc loc)
    {
        Flush(loc);
        if (::close(fd_) != 0) {
            fd_ = -1;
            RaiseWithDetail(Err::DW, 0, name_ + " could not be written", loc);
        }
        fd_ = -1;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::string name_;
    int length_;
    long long offset_;
    int fd_ = -1;
    std::string buf_;
};

// A ":RETRVS" record: the code, description and fee of a list record.
struct RetiredCode {
    std::string code;
    std::string description;
    std::int64_t charge = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        // The order of this tuple is the order of the fields in the record, so it cannot be
        // changed without changing the file's layout.
        return std::tuple{S(r.code), S(r.description), Cents(r.charge)};
    }
};

// The ":LKFILE" records that read as numbers, from 1, at most 100; the
// values in `marks`.
long ReadMarks(int f, std::vector<int>& marks, Loc loc)
{
    const long count = std::min(RecordCount(f, loc), kMaxTerminalMarks);
    for (long k = 1; k <= count; ++k) {
        int v = 0;
        // The first record that raises an error ends the row. With 12 records and number 9
        // unreadable, 8 marks are returned, and the callers leave records 9 to 12 untouched.
        if (TrapAny([&] { v = schema::ReadSchema<TerminalRecord>(f, k, loc).mark; })) break;
        marks.push_back(v);
    }
    return static_cast<long>(marks.size());
}

std::string Padded(std::string s, std::size_t width)
{
    // Cuts as well as pads: a longer string loses its tail, which keeps every field at its fixed
    // column.
    s.resize(width, ' ');
    return s;
}

const std::string& ItemDate(const pt::ItemData& d)
{
    // The reference points into the item passed in and is good only as long as that item lives.
    return std::visit([](const auto& i) -> const std::string& { return i.date; }, d);
}

// Uses the same lengths the retired files are made with, so the sum over a patient's items is what
// they take up on the disk.
int ItemBytes(pt::LedgerFile f)
{
    switch (f) {
    case pt::LedgerFile::kCharges: return pt::kTransrecLength;
    case pt::LedgerFile::kAccountItems: return pt::kTransrc2Length;
    case pt::LedgerFile::kPayments: return pt::kPaymentsLength;
    }
    return 0;
}

// The city line of a patient's zip pointer: a one-time line in ":RESPARTY"
// or the line of a ":ZIP" entry (looked up once per zip).
class CityLines {
public:
    // An unknown pointer or a failed lookup gives an empty line instead of an error, so one bad
    // zip does not stop the pass; the caller pads it to blanks.
    std::string Of(std::string_view pointer, Loc loc)
    {
        if (!pointer.empty() && pointer[0] == 'Z') {
            const long rec = pt::CityLineRecord(pointer);
            std::string line;
            if (rec > 0) TrapAny([&] { line = pt::ReadCityLine(rec, loc); });
            return line;
        }
        // The zip is the five characters after "00": "0012345" looks up "12345". Anything shorter
        // or with another start has no city line.
        if (pointer.size() < 7 || pointer.substr(0, 2) != "00") return "";
        const std::string zip(pointer.substr(2, 5));
        auto it = zips_.find(zip);
        if (it == zips_.end()) {
            std::string line;
            TrapAny([&] { FindZipCode(zip, &line, loc); });
            // A lookup that failed is stored too, as an empty line, so the same zip is not
            // searched again for the next patient.
            it = zips_.emplace(zip, line).first;
        }
        return it->second;
    }

private:
    std::map<std::string, std::string> zips_;
};

// One patient as pass 1 retires him.
struct Retiring {
    std::string entry;                 // the ":RETPMAS" string, the link still to set
    CleanLine line;
    std::vector<pt::LedgerItem> items;
    std::optional<DeletedLedger> printed;
    // Starts with the patient's own master record; prepare adds the length of each ledger item.
    long long bytes = kRetiredMasterLength;
};

// The lines of ":CLEAN" for the records before `first`: the finished disks'.
std::string CleanPrefix(long first, Loc loc)
{
    const long lines = first - 2;
    if (lines <= 0) return "";
    const std::string name = OnDrive(Drive::SystemFiles, kCleanFile);
    std::string text;
    const int fd = OpenRegularFile(HostPath(name), O_RDONLY);
    if (fd >= 0) {
        char buf[65536];
        for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(r));
        ::close(fd);
    }
    std::size_t pos = 0;
    for (long k = 0; k < lines; ++k) {
        const auto nl = text.find('\n', pos);
        // Too few lines would shift every later line to the wrong patient, and the next pass goes
        // by position, so the run stops here.
        if (nl == std::string::npos)
            RaiseWithDetail(Err::DC, 0, name + " holds fewer lines than the disks finished", loc);
        pos = nl + 1;
    }
    // Lines past the finished disks are cut off; their patients are prepared again and add their
    // lines anew.
    return text.substr(0, pos);
}

}  // namespace

// Choice 4 reads index 3 and gives 90 days. A choice outside 1 to 10 gives kNoDeletion, so a wrong
// number deletes nobody.
int DeletionLimitOfChoice(int choice)
{
    static constexpr std::array<int, 10> kLimits{0, 30, 60, 90, 120, 180, 365, 547, 730, kNoDeletion};
    return choice >= 1 && choice <= 10 ? kLimits[static_cast<std::size_t>(choice - 1)] : kNoDeletion;
}

// Choice 1 gives 30 days and choice 8 gives 730. Choice 9 and numbers outside the menu give 0,
// which turns consolidation off.
int ConsolidationLimitOfChoice(int choice)
{
    static constexpr std::array<int, 9> kLimits{30, 60, 90, 120, 180, 365, 547, 730, 0};
    return choice >= 1 && choice <= 9 ? kLimits[static_cast<std::size_t>(choice - 1)] : 0;
}

// 360 stays 360, while 362496 is taken as bytes and becomes 354.
long long CapacityInKilobytes(long long answer) { return answer > 100000 ? answer / 1024 : answer; }

// The list's size is rounded down to whole kilobytes before and after the 92 percent. For 360
// kilobytes and a list of 20480 bytes: 20 * 92 / 100 is 18, so the room is 368640 - 34000 - 18432
// = 316208 bytes. A small capacity can make the result negative, which DisksNeeded answers with 0.
long long DiskRoom(long long capacityKilobytes, long long procedureListBytes)
{
    const long long listKilobytes = std::max(0LL, procedureListBytes) / 1024;
    return capacityKilobytes * 1024 - kDiskReserve - (listKilobytes * 92 / 100) * 1024;
}

// An upper estimate, because the header's numbers also count records that no patient's chain uses;
// RetirePatients goes by the real size of each patient instead.
long long RetiredNeed(const pt::PmasHeader& h)
{
    return 87LL * h.pmas + 65LL * h.trans + 112LL * h.trans2 + 50LL * h.pay;
}

// 700000 bytes with a room of 316208 give 2 + 1 = 3 disks. An exact multiple also gets the extra
// disk. No room gives 0, which avoids a division by zero.
long long DisksNeeded(long long need, long long room) { return room > 0 ? need / room + 1 : 0; }

long ClaimEveryTerminal(bool ours, Loc loc)
{
    const std::string name = OnDrive(Drive::SystemFiles, kTerminalFile);
    if (!FileExists(name)) return 0;
    ScopedRecordFile f(name, kLockRecordLength, loc);
    FileOsLock os(name, false, loc, f.no());
    std::vector<int> marks;
    const long n = ReadMarks(f.no(), marks, loc);
    // With `ours` set, nonzero marks are expected and skipped here, but the sessions below are
    // still checked.
    if (!ours && std::any_of(marks.begin(), marks.end(), [](int v) { return v != 0; })) return -1;
    // All 100 station numbers are asked, however many records the file holds, so a live session
    // without a mark of its own also refuses the claim.
    for (int k = 1; k <= kMaxTerminalMarks; ++k)
        if (StationLive(k)) return -1;
    long marked = 0;
    try {
        // `marked` counts the records already written. When a write fails it tells the handler how
        // far to go back, and `marks` supplies the old values, which need not be 0 when `ours` is
        // set.
        for (; marked < n; ++marked) schema::WriteSchema(f.no(), marked + 1, TerminalRecord{1}, loc);
    } catch (const RtError&) {
        // A mark that cannot be written (a full disk): the marks made are
        // taken back, so a refusal leaves no terminal locked out.
        for (long k = 1; k <= marked; ++k)
            TrapAny([&] { schema::WriteSchema(f.no(), k, TerminalRecord{marks[static_cast<std::size_t>(k - 1)]}, loc); });
        throw;
    }
    f.Close(loc);
    return n;
}

void ReleaseEveryTerminal(Loc loc)
{
    const std::string name = OnDrive(Drive::SystemFiles, kTerminalFile);
    if (!FileExists(name)) return;
    ScopedRecordFile f(name, kLockRecordLength, loc);
    FileOsLock os(name, false, loc, f.no());
    std::vector<int> marks;
    const long n = ReadMarks(f.no(), marks, loc);
    // Writes only the records that are not already 0, and stops where ReadMarks stopped.
    for (long k = 1; k <= n; ++k)
        if (marks[static_cast<std::size_t>(k - 1)] != 0) schema::WriteSchema(f.no(), k, TerminalRecord{0}, loc);
    f.Close(loc);
}

namespace {

// Removes a file that exists; one that stays is an error, never passed over.
void Remove(const std::string& name, Loc loc)
{
    // A delete that fails because the file is already gone counts as done; only a file still
    // present raises the error.
    if (!DeleteFile(name) && FileExists(name)) RaiseWithDetail(Err::DW, 0, name + " could not be removed", loc);
}

// The header of a batch; nullopt when it cannot be read. An empty file
// holds no work: (2, 2).
std::optional<charges::BatchHeader> BatchHeaderOf(const std::string& name, Loc loc)
{
    // Tested by size first, because reading record 1 of an empty file could not give a header.
    if (FileSize(name) == 0) return charges::BatchHeader{};
    std::optional<charges::BatchHeader> h;
    TrapAny([&] {
        ScopedRecordFile f(name, charges::kBatchLength, loc);
        h = schema::ReadSchema<charges::BatchHeader>(f.no(), 1, loc);
    });
    return h;
}

}  // namespace

bool BatchesPosted(long stations, Loc loc)
{
    for (long n = 1; n <= stations; ++n) {
        const std::string name = charges::BatchName(std::to_string(n));
        if (!FileExists(name)) continue;
        const auto h = BatchHeaderOf(name, loc);
        // A header that cannot be read counts as unposted work, so a damaged batch holds up the
        // cleaning and its charges are not passed over.
        if (!h || !h->Empty()) return false;
    }
    return true;
}

void RemoveUnusedBatches(long stations, Loc loc)
{
    for (long n = 1; n <= stations; ++n) {
        const std::string name = charges::BatchName(std::to_string(n));
        if (!FileExists(name)) continue;
        const auto h = BatchHeaderOf(name, loc);
        // Here an unreadable header means the batch stays. Both numbers must be 2: a batch at (7,
        // 7) is fully posted but was used, and is kept.
        if (h && h->nextFree == 2 && h->firstNotPosted == 2) Remove(name, loc);
    }
}

void SweepAlphabetisedList(Loc loc)
{
    // The group files of the list, its index and control file, and the
    // group names of the older two-letter layout.
    std::vector<std::string> files = pt::AlphabetisedFiles();
    for (std::string_view old : {"AB", "CD", "GHI", "N", "OP", "QR", "ST"})
        files.push_back(OnDrive(Drive::AlphaFiles, ":" + std::string(old)));
    // The list holds names from two layouts, so many of them may be missing; only those present
    // are removed.
    for (const std::string& f : files)
        if (FileExists(f)) Remove(f, loc);
}

bool DiskDriveHoldsLedgers() { return DriveLetter(Drive::Floppy) == DriveLetter(Drive::TransactionFiles); }

bool DiskIsNew(const cleanrun::Run& run, int disk, Loc loc)
{
    const cleanrun::Answers& a = run.answers;
    // An empty ":RETPMAS" is one this run made and was stopped before its
    // header went in: nothing on the disk is lost by making it again.
    const std::string name = RetiredFile(kRetiredMaster, disk, a.hardDisk);
    if (!FileExists(name) || FileSize(name) == 0) return true;
    // Both tests are needed. The header must match the cleaning date and disk number, and the run
    // file must say this run began the disk. With begun = 2, a disk 3 left by an earlier run of
    // the same date is refused although its header would match.
    return disk <= run.begun && IsRetiredDiskOf(a.cleaningDate, disk, a.hardDisk, loc);
}

// Control runs in three layers: the loop over disks, the loop over patients that fills one disk,
// and `prepare`, which works out one patient without writing. `rec` runs on across disks, while
// file positions and links start afresh on each. `clean` gathers the lines of all disks, finished
// ones included, because the file is replaced as a whole.
void RetirePatients(cleanrun::Run& run, const RetireHooks& hooks, Loc loc)
{
    const cleanrun::Answers& a = run.answers;
    if (!a.hardDisk && DiskDriveHoldsLedgers())
        RaiseWithDetail(Err::OE, 0,
                        "the retired disks' drive " + DriveLetter(Drive::Floppy) +
                            " holds the transaction files: their files would take each other's place",
                        loc);
    LedgerSources src(loc);
    const pt::PmasHeader h = src.header;
    // The header holds the next free record number, so the last patient sits one below it.
    const long end = h.pmas - 1;  // the last patient record
    ScopedRecordFile accounts(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength, loc);
    const long accountRecords = RecordCount(accounts.no(), loc);
    CityLines cities;

    // Where the run stands: the disks before run.disk are finished.
    run.disks.resize(std::min<std::size_t>(run.disks.size(), static_cast<std::size_t>(std::max(0, run.disk - 1))));
    // Follows the list of finished disks, not the stored number: with two disks listed the run
    // goes on at disk 3, even if the file named a later one.
    run.disk = static_cast<int>(run.disks.size()) + 1;
    // Record 1 of the master is its header, so a fresh run starts at 2; a resumed one starts
    // behind the last finished disk's patients.
    long rec = run.disks.empty() ? 2 : run.disks.back().last + 1;
    std::string clean = CleanPrefix(rec, loc);

    // Reads the patient and decides his fate before anything of him is written, so the caller can
    // still leave him for the next disk.
    const auto prepare = [&](long r) {
        Retiring out;
        // Patients outside the chosen range are still copied to the disk; they only get limits
        // that delete and consolidate nothing.
        const bool inRange = r >= a.firstPatient && r <= a.lastPatient;
        const int deletion = inRange ? a.deletionLimitDays : kNoDeletion;
        const int consolidation = inRange ? a.consolidationLimitDays : 0;
        out.line.date = a.cleaningDate;
        const pt::PatientSlot slot = src.master().Read(r, loc);
        if (slot.deleted) {
            // 71 characters and "00" make 73, as long as a living patient's fields (20 + 25 + 26 +
            // 2). The link added later brings both kinds to 80.
            out.entry = Padded("*", 71) + "00";
            out.line.remove = 1;
            return out;
        }
        const pt::PatientRecord& p = slot.record;
        pt::ChainWalk walk = pt::WalkChain(src.files(), h, p, r, loc);
        if (walk.damaged())
            RaiseWithDetail(Err::DC, 0,
                            "the ledger of patient " + std::to_string(pt::PatientOfRecord(r)) + " is damaged: " +
                                walk.damage,
                            loc);
        std::int64_t balance = 0;
        // A patient without a record in the accounts file keeps the balance 0 set above.
        if (pt::PatientOfRecord(r) <= accountRecords)
            balance = schema::ReadSchema<pt::AccountRecord>(accounts.no(), pt::PatientOfRecord(r), loc).balance;
        out.line.balance = balance;
        out.entry = Padded(p.name, 20) + Padded(p.address, 25) + Padded(cities.Of(p.zip, loc), 26) +
                    Padded(p.doctor, 2);
        // Only a zero balance can be deleted: its items are dated against
        // the limit until one is within it.
        const bool candidate = deletion != kNoDeletion && balance == 0;
        bool recent = false;  // an item within the deletion limit
        std::string newest;   // the newest consolidated item's aging date
        for (const pt::LedgerItem& item : walk.items) {
            const std::string& date = ItemDate(item.data);
            out.bytes += ItemBytes(item.file);
            // With limit 90, one item not yet older than 90 days is enough to keep the patient.
            // With limit 0 the test is skipped, `recent` stays false and each zero balance in the
            // range goes, as does a candidate with no items at all.
            if (candidate && deletion > 0 && !recent && !OlderThan(date, a.cleaningDate, deletion)) recent = true;
            if (consolidation > 0 && OlderThan(date, a.cleaningDate, consolidation)) {
                // Sums the signed values of the items past the limit. The items themselves stay in
                // the list and go to the disk one by one; only the ":CLEAN" line carries the
                // total.
                out.line.consolidated += MakeShownItem(src, item.data, loc).value;
                const std::string aging = AgingDate(date);
                // Dates are compared by DateKey with the cleaning date as reference, not as text,
                // since a date with the month in front does not sort by year.
                if (newest.empty() || DateKey(aging, a.cleaningDate) > DateKey(newest, a.cleaningDate))
                    newest = aging;
            }
        }
        // With nothing consolidated, the line keeps the cleaning date set at the start.
        if (!newest.empty()) out.line.date = newest;
        if (candidate && !recent) {
            out.line.remove = 1;
            DeletedLedger d;
            d.record = r;
            d.name = p.name;
            for (const pt::LedgerItem& item : walk.items) {
                const ShownItem shown = MakeShownItem(src, item.data, loc);
                d.lines.push_back({ReorderDate(shown.date.substr(0, 6)), shown.description, shown.units, shown.value});
            }
            // Only the printed account is handed over here. The patient's items still go to the
            // retired disk below, so the disk holds the full ledger of someone who is deleted.
            out.printed = std::move(d);
        }
        // Moved out last, because both loops above still read walk.items.
        out.items = std::move(walk.items);
        return out;
    };

    // Has no end condition of its own: the loop is left by the return once the last patient is on
    // a disk.
    for (int disk = run.disk;; ++disk) {
        bool notNew = false;
        for (;;) {
            // Asks again until the disk passes DiskIsNew; from the second call on, notNew tells
            // the hook that its last disk was turned down.
            if (hooks.mount) hooks.mount(disk, notNew);
            if (DiskIsNew(run, disk, loc)) break;
            notNew = true;
        }
        // Must be saved before the first file is made. Otherwise a stop after the header was
        // written would leave a disk that DiskIsNew no longer takes for this run's own. A disk
        // being made again is already recorded and needs no second write.
        if (disk > run.begun) {
            run.begun = disk;
            cleanrun::Write(run, loc);
        }
        if (hooks.initialising) hooks.initialising(disk);
        const long first = rec;
        const std::string masterName = RetiredFile(kRetiredMaster, disk, a.hardDisk);
        // The last record is set to first - 1, an empty range: a disk starting at 42 says 41 until
        // it is complete.
        RetiredHeader header{a.cleaningDate, disk, h.diskNo, first, first - 1};
        {
            NewFile master(masterName, kRetiredMasterLength, loc);
            schema::WriteSchema(master.no(), 1, header, loc);
            master.Close(loc);
        }
        // All three files are emptied even if no item will go into them, which clears what an
        // unfinished attempt left behind.
        for (const auto& [file, length] : {std::pair{pt::kTransrec, pt::kTransrecLength},
                                           std::pair{pt::kTransrc2, pt::kTransrc2Length},
                                           std::pair{pt::kPayments, pt::kPaymentsLength}}) {
            NewFile made(RetiredFile(file, disk, a.hardDisk), length, loc);
            made.Close(loc);
        }
        {
            NewFile codes(RetiredFile(kRetiredCodes, disk, a.hardDisk), kRetiredCodesLength, loc);
            codes.Close(loc);
            Appender out(RetiredFile(kRetiredCodes, disk, a.hardDisk), kRetiredCodesLength, 1, loc);
            const std::string list = proccodes::FeeListFile(proccodes::kFeeLists[0]);
            // Without a fee list the copy stays an empty file, and the pass goes on.
            if (FileExists(list)) {
                ScopedRecordFile rvs(list, proccodes::kRecordLength, loc);
                const long n = RecordCount(rvs.no(), loc);
                for (long k = 1; k <= n; ++k) {
                    proccodes::ProcedureCode c;
                    proccodes::ReadCode(rvs.no(), k, c, loc);
                    out.Put(RetiredCode{c.Code, c.Description, c.Charge}, loc);
                }
            }
            out.Close(loc);
        }
        Appender master(masterName, kRetiredMasterLength, 2, loc);
        Appender charges(RetiredFile(pt::kTransrec, disk, a.hardDisk), pt::kTransrecLength, 1, loc);
        Appender items(RetiredFile(pt::kTransrc2, disk, a.hardDisk), pt::kTransrc2Length, 1, loc);
        Appender payments(RetiredFile(pt::kPayments, disk, a.hardDisk), pt::kPaymentsLength, 1, loc);
        // Indexed by the value of LedgerFile, so its three members must stay numbered 0 to 2. The
        // count restarts with each disk because links point into that disk's own files.
        std::array<long, 3> next{1, 1, 1};  // next free record of the three files
        const auto fileOf = [&](pt::LedgerFile f) -> Appender& {
            return f == pt::LedgerFile::kCharges ? charges : f == pt::LedgerFile::kAccountItems ? items : payments;
        };
        long long used = 0;
        for (; rec <= end; ++rec) {
            if (hooks.progress) hooks.progress(pt::PatientOfRecord(rec));
            Retiring r = prepare(rec);
            // The test on `used` lets a patient larger than a whole disk be written to an empty
            // one; without it the loop would ask for new disks forever. With room for 300000 bytes
            // and 299000 used, a patient of 1500 waits: `rec` is not advanced, and he is prepared
            // again for the next disk. Hard disk files are not split.
            if (!a.hardDisk && used > 0 && used + r.bytes > a.roomBytes) break;  // the next disk
            used += r.bytes;
            // The items at their places on this disk, linked in order; each
            // file's records are written in the order of their numbers.
            std::vector<std::string> links;
            // All links are assigned before any item is written, because each item stores the link
            // of the one after it. A charge, a payment and a charge on a fresh disk get charge 1,
            // payment 1 and charge 2.
            for (const pt::LedgerItem& item : r.items) {
                long& n = next[static_cast<std::size_t>(item.file)];
                links.push_back(pt::MakeLink(item.file, n++, loc));
            }
            for (std::size_t i = 0; i < r.items.size(); ++i) {
                pt::ItemData& d = r.items[i].data;
                // Replaces the link of the live file, which would point to the wrong record on
                // this disk; the last item gets the end mark.
                pt::SetNext(d, i + 1 < links.size() ? std::string_view(links[i + 1]) : pt::kEndOfChain);
                Appender& out = fileOf(r.items[i].file);
                std::visit([&](const auto& v) { out.Put(v, loc); }, d);
            }
            // The master entry points to the first item, or holds the empty chain's link when the
            // patient has none.
            r.entry += links.empty() ? std::string(pt::kEmptyChain) : links.front();
            master.PutText(r.entry, loc);
            // One line for each record, deleted ones included, keeps line numbers in step with the
            // master.
            clean += schema::EncodeSchema(r.line, loc) + "\r\n";
            if (r.printed && hooks.deleted) hooks.deleted(*r.printed);
        }
        // All four are closed, and their last blocks written, before the header states the range;
        // the header then never claims records that failed to reach the file.
        charges.Close(loc);
        items.Close(loc);
        payments.Close(loc);
        master.Close(loc);
        header.last = rec - 1;
        {
            ScopedRecordFile m(masterName, kRetiredMasterLength, loc);
            schema::WriteSchema(m.no(), 1, header, loc);
            m.Close(loc);
        }
        const std::string cleanName = OnDrive(Drive::SystemFiles, kCleanFile);
        RemoveStaleReplacements(HostPath(cleanName));
        // Comes before the run file lists the disk. If the run stops in between, the extra lines
        // do no harm, since CleanPrefix cuts them off; in the other order lines would be missing.
        if (!ReplaceFile(HostPath(cleanName), clean))
            RaiseWithDetail(Err::DW, 0, cleanName + " could not be written", loc);
        const cleanrun::DiskDone done{disk, static_cast<int>(first), static_cast<int>(rec - 1)};
        run.disks.push_back(done);
        run.disk = disk + 1;
        if (hooks.finished) hooks.finished(done);
        // After the last patient the phase moves on in place of the plain write below, so the
        // final disk and the due pass are recorded together.
        if (rec > end) {
            cleanrun::Advance(run, cleanrun::Phase::kPass2, loc);
            return;
        }
        cleanrun::Write(run, loc);
    }
}

}  // namespace qx::ledger::clean
