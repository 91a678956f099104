// Posting of a daily batch: see posting.h.
#include "ledger/posting.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "charges/batch.h"
#include "charges/billing.h"
#include "charges/cross.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/files.h"
#include "common/journal.h"
#include "common/money.h"
#include "common/recfile.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "reflists/proccodes.h"

namespace qx::posting {

namespace {

using charges::BatchHeader;
using charges::PostingRecord;
using patients::AccountItem;
using patients::ChargeItem;
using patients::LedgerFile;
using patients::PatientRecord;
using patients::PaymentItem;
using patients::PmasHeader;

// Most entries that ReadGroup puts in one group; kind 9 is exempt. A patient with 30 charges in a
// row is posted as a group of 25 and one of 5.
constexpr int kGroupLimit = 25;
// Writes gathered before a commit of the groups posted so far.
constexpr std::size_t kCommitWrites = 400;
using charges::kCrossLength;
constexpr int kCrossPtrLength = 31;
using patients::kDxListLength;
using patients::kOtodxLength;
constexpr long kOneTimeBase = 1000000;

// Master record of the group being posted. PostGroup sets it before any handler runs, and Append
// takes the owner of new items from it.
long g_currentPatient = 0;
long g_lastItemPatient = 0;

std::string CrossFile() { return charges::CrossFileName(); }
std::string CrossPtrFile() { return OnDrive(Drive::SystemFiles, ":CROSSPTR"); }
std::string DxListFile() { return patients::TransactionFile(patients::kDxList); }
std::string OtodxFile() { return patients::TransactionFile(patients::kOtodx); }

// ":CROSS" records 2 on: the layout of the charges library, which reversals share.
using charges::CrossEntry;
struct CrossDate {
    std::string date;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.date)}; }
};
struct Text {
    std::string text;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.text)}; }
};
struct Number {
    double value = 0;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::R(r.value)}; }
};
// ":CROSSPTR" records 2 on.
struct CrossPointer {
    long patient = 0;
    int disk = 1;
    std::string link;
    int zero = 0;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{R(r.patient), I(r.disk), S(r.link), I(r.zero)};
    }
};
// ":DXLIST": a diagnosis reference, its patient, the next record (0 = last).
struct DxEntry {
    long reference = 0;
    long patient = 0;
    long next = 0;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{R(r.reference), R(r.patient), R(r.next)};
    }
};
// ":OTODX": a one-time diagnosis.
struct OneTimeDx {
    std::string code, description;
    long patient = 0;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.code), S(r.description), R(r.patient)};
    }
};

// Reads through the group's journal: what the group wrote, else the file.
class Store {
public:
    explicit Store(Journal& j) : j_(j) {}
    ~Store()
    {
        for (const auto& [name, no] : open_) CloseQuietly(no);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Record k without its last two bytes.
    std::string Raw(const std::string& file, int len, long k, Loc loc = Loc::current())
    {
        // A pending record must win over the file: two groups of one patient can share a commit,
        // and the second would otherwise start from the old record and undo the first. The two
        // bytes cut off are the line end.
        if (const std::string* p = j_.PendingRecord(file, len, k)) return p->substr(0, p->size() - 2);
        std::string raw;
        ReadRawRecord(No(file, len, loc), k, raw, loc);
        return raw;
    }
    template <class Rec>
    Rec Read(const std::string& file, int len, long k, Loc loc = Loc::current())
    {
        if (const std::string* p = j_.PendingRecord(file, len, k)) {
            Rec r;
            schema::DecodeSchema(std::string_view(*p).substr(0, p->size() - 2), r, loc);
            return r;
        }
        return schema::ReadSchema<Rec>(No(file, len, loc), k, loc);
    }
    template <class Rec>
    void Put(const std::string& file, int len, long k, const Rec& r, Loc loc = Loc::current())
    {
        j_.WriteRecord(file, len, k, schema::WithValues(r, [&](std::span<const In> v) {
                           return EncodeRecord(schema::TypeOf<Rec>(), v, len, loc);
                       }));
    }
    // A record's text as it is to lie (padded here).
    void PutText(const std::string& file, int len, long k, std::string text, Loc loc = Loc::current())
    {
        // Two bytes are kept for the line end. A text too long is an error and is not cut, since a
        // cut record would lose fields.
        if (text.size() > static_cast<std::size_t>(len - 2)) Raise(Err::ER, 0, loc);
        text.resize(static_cast<std::size_t>(len - 2), ' ');
        j_.WriteRecord(file, len, k, text + "\r\n");
    }
    long Records(const std::string& file, int len, Loc loc = Loc::current())
    {
        // Counts what is in the file only; records still waiting in the journal are not included,
        // which is why the end of the cross file is counted separately.
        return RecordCount(No(file, len, loc), loc);
    }

private:
    int No(const std::string& file, int len, const Loc& loc)
    {
        // Found by name alone, so the record length of the first call holds for the file and
        // callers must pass the same one each time.
        auto it = open_.find(file);
        if (it != open_.end()) return it->second;
        const int no = FreeFileNumber(loc);
        OpenRecordFile(file, len, no, 1, 0, loc);
        open_.emplace(file, no);
        return no;
    }
    Journal& j_;
    std::map<std::string, int> open_;
};

std::string ItemFile(LedgerFile f)
{
    switch (f) {
    case LedgerFile::kCharges: return patients::TransactionFile(patients::kTransrec);
    case LedgerFile::kAccountItems: return patients::TransactionFile(patients::kTransrc2);
    case LedgerFile::kPayments: break;
    }
    return patients::TransactionFile(patients::kPayments);
}
int ItemLength(LedgerFile f)
{
    switch (f) {
    case LedgerFile::kCharges: return patients::kTransrecLength;
    case LedgerFile::kAccountItems: return patients::kTransrc2Length;
    case LedgerFile::kPayments: break;
    }
    return patients::kPaymentsLength;
}

// A date range "##/## - ##/##/##" in a payment's description, as date keys.
struct Range {
    long from = 0, to = 0;
};
std::optional<Range> FindRange(std::string_view text, std::string_view workDate)
{
    constexpr std::string_view kForm = "##/## - ##/##/##";
    // The first match in the text is taken. The form has 16 characters, with the first date's
    // month and day at 0 and 3, and the second's month, day and year at 8, 11 and 14.
    for (std::size_t i = 0; i + kForm.size() <= text.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < kForm.size() && match; ++j) {
            const char c = text[i + j];
            match = kForm[j] == '#' ? (c >= '0' && c <= '9') : c == kForm[j];
        }
        if (!match) continue;
        const std::string_view t = text.substr(i, kForm.size());
        const std::string to = std::string(t.substr(8, 2)) + std::string(t.substr(11, 2)) + std::string(t.substr(14, 2));
        std::string from = std::string(t.substr(0, 2)) + std::string(t.substr(3, 2)) + std::string(t.substr(14, 2));
        Range r{DateKey(from, workDate), DateKey(to, workDate)};
        if (r.from > r.to) {
            // Only the end date has a year, and the start borrows it. For "12/15 - 01/10/24" the
            // start would be 121524, after the end, so it becomes 121523. Adding 99 modulo 100
            // also takes year 00 back to 99.
            const int yy = (ValInt(from.substr(4, 2)) + 99) % 100;
            from = from.substr(0, 4) + (yy < 10 ? "0" : "") + std::to_string(yy);
            r.from = DateKey(from, workDate);
        }
        return r;
    }
    return std::nullopt;
}

std::string Num(long long v) { return Str(v); }

std::string Six(long v) { return patients::Digits(v, 6); }

// Posts one station's batch. Run cuts the batch into groups, PostGroup sends each to the handler
// of its kind, and the handlers write through the store, so these writes do not reach the files
// before Run commits. The batch header and the master header live in memory during the run; their
// counters last only once WriteBatchHeader or PutPatient has put them into the journal and a
// commit follows.
class Poster {
public:
    Poster(std::string station, const Progress& progress, Loc loc)
        : station_(std::move(station)), progress_(progress), journal_(LockJournal(patients::kPatientLock)),
          store_(journal_), loc_(loc)
    {
        batch_ = charges::BatchName(station_);
        pmas_ = patients::PatientFile(patients::kPmas);
        dates_ = patients::PatientFile(patients::kDates);
        accounts_ = patients::TransactionFile(patients::kAccounts);
        doctorsFile_ = doctors::FileName();
        rvs_ = OnDrive(Drive::SystemFiles, ":RVS");
    }

    // A limit of 0 or less posts everything. The first field of the result is set when the batch
    // file is missing, or when the batch is empty and this is not the final run.
    RunResult Run(long patients, bool final)
    {
        RunResult result;
        if (!FileExists(batch_)) return {true};
        bh_ = store_.Read<BatchHeader>(batch_, charges::kBatchLength, 1, loc_);
        if (bh_.Empty()) {
            if (final) return result;
            return {true};
        }
        Open();
        // Fixed before the loop, because posting appends audit records at bh_.nextFree and the
        // loop must not take them for entries.
        const long end = bh_.nextFree;
        long at = bh_.firstNotPosted;
        long remaining = patients > 0 ? patients : -1;
        long previous = -1;
        bool stopped = false;
        while (at < end) {
            const std::vector<PostingRecord> group = ReadGroup(at, end);
            const long next = at + static_cast<long>(group.size());
            const int kind = group.front().kind;
            const bool counted = kind == 4 || kind == 5 || kind == 8 || kind == 9;
            // Groups in a row for one patient count once, and kind 6 does not count, so it goes
            // along with the charges before it. With a limit of 2 and patients 5, 5, 8, 9 the run
            // stops before 9, and the next run starts there.
            if (counted && remaining >= 0 && group.front().patient != previous) {
                previous = group.front().patient;
                if (--remaining < 0) {
                    bh_.firstNotPosted = at;
                    stopped = true;
                    break;
                }
            }
            const PostingRecord* following = nullptr;
            PostingRecord after;
            if (kind == 4 && next < end) {
                after = store_.Read<PostingRecord>(batch_, charges::kBatchLength, next, loc_);
                if (after.kind == 6) following = &after;
            }
            PostGroup(group, following);
            // Groups are committed together, with the batch header that counts
            // them posted, once enough writes are gathered: each commit is one
            // synced journal file. An error while a group is gathered ends the
            // run before the next commit, so the groups since the last one are
            // posted by the next run, none of them in part.
            if (journal_.size() >= kCommitWrites) {
                // The new position goes into the same commit as the groups it covers. Written
                // apart, an interrupted run could post a group twice or lose it.
                bh_.firstNotPosted = next;
                WriteBatchHeader();
                journal_.Commit(loc_);
            }
            at = next;
        }
        // After a full run the mark moves past the audit records too, which lie between `end` and
        // bh_.nextFree.
        if (!stopped || final) bh_.firstNotPosted = bh_.nextFree;
        WriteBatchHeader();
        journal_.Commit(loc_);
        return result;
    }

private:
    void Open()
    {
        // The next free record numbers of the item files are taken from this copy during the run;
        // PutPatient writes it back.
        h_ = store_.Read<PmasHeader>(pmas_, patients::kPmasLength, 1, loc_);
        doctorCount_ = Block().DoctorCount;
        if (doctorCount_ < 1 || doctorCount_ > doctors::kMaxDoctors) doctorCount_ = notes::ReadDoctorCount(loc_);
        // The cross-posting entries, read once: a look-up does not search the file.
        const std::string cross = CrossFile();
        crossEnd_ = store_.Records(cross, kCrossLength, loc_);
        for (long k = 2; k <= crossEnd_; ++k) {
            CrossEntry e;
            // An entry that cannot be read is left out of the index but keeps its place, as
            // crossEnd_ still counts it. Of two entries with the same pair, the first is used.
            if (TrapAny([&] { e = store_.Read<CrossEntry>(cross, kCrossLength, k, loc_); })) continue;
            crossAt_.emplace(std::make_pair(e.primary, e.treating), k);
        }
        crossPtr_ = static_cast<long>(store_.Read<Number>(CrossPtrFile(), kCrossPtrLength, 1, loc_).value);
        queue_.emplace(loc_);
    }

    std::vector<PostingRecord> ReadGroup(long at, long end)
    {
        std::vector<PostingRecord> group;
        group.push_back(store_.Read<PostingRecord>(batch_, charges::kBatchLength, at, loc_));
        const PostingRecord first = group.front();  // the table grows below
        // True when the entry's f10 ends in "YNS". Payments looks at the first entry only, so
        // entries with and without it must not share a group.
        auto marker = [](const PostingRecord& r) {
            return r.f10.size() >= 3 && r.f10.compare(r.f10.size() - 3, 3, "YNS") == 0;
        };
        for (long k = at + 1; k < end; ++k) {
            // Kind 9 is not cut, because Diagnoses builds the whole list of a patient from a
            // single group.
            if (first.kind != 9 && static_cast<int>(group.size()) >= kGroupLimit) break;
            PostingRecord r = store_.Read<PostingRecord>(batch_, charges::kBatchLength, k, loc_);
            if (r.kind != first.kind || r.patient != first.patient) break;
            if (first.kind == 5 && marker(r) != marker(first)) break;
            group.push_back(std::move(r));
        }
        return group;
    }

    void WriteBatchHeader() { store_.Put(batch_, charges::kBatchLength, 1, bh_, loc_); }

    void Show(long rec, std::string_view counted, std::string_view running)
    {
        if (progress_.counts) {
            PrintAt(11, 35, Num(rec - 1) + std::string(counted));
        } else {
            PositionCursorAtAndClearLine(15, 20);
            Print(running);
        }
    }

    void Message(const std::string& text)
    {
        PositionCursorAtAndClearLine(13, 5);
        Print(text);
    }

    // The patient of a group: nothing when the record is deleted or outside the master.
    std::optional<PatientRecord> Patient(long rec)
    {
        // Record 1 is the file's header, and h_.pmas is the first number not in use.
        if (rec < 2 || rec >= h_.pmas) return std::nullopt;
        const std::string text = store_.Read<Text>(pmas_, patients::kPmasLength, rec, loc_).text;
        if (text == patients::kDeletedText) return std::nullopt;
        return PatientRecord::FromText(text);
    }
    bool ValidDoctor(long d) const { return d >= 1 && d <= doctorCount_; }

    void PostGroup(const std::vector<PostingRecord>& g, const PostingRecord* following)
    {
        const long rec = g.front().patient;
        g_currentPatient = rec;
        const int kind = g.front().kind;
        // Other kinds are passed over. Among them are the audit records 1, 2 and 7 that posting
        // itself adds, which a later run can meet in the batch.
        if (kind != 4 && kind != 5 && kind != 6 && kind != 8 && kind != 9) return;
        const std::optional<PatientRecord> p = Patient(rec);
        if (!p) return;
        switch (kind) {
        case 4: Charges(g, *p, following); break;
        case 5: Payments(g, *p); break;
        case 6: Billing(g); break;
        case 8: ClaimDates(g); break;
        case 9: Diagnoses(g, *p); break;
        }
    }

    // --- the chain ---------------------------------------------------------
    std::string NewLink(LedgerFile f)
    {
        // A reference, so that taking a number also moves the counter in h_. With h_.trans at 120,
        // the charge gets record 120 and the counter stands at 121; PutPatient must follow to
        // record that.
        long& next = f == LedgerFile::kCharges ? h_.trans : f == LedgerFile::kAccountItems ? h_.trans2 : h_.pay;
        return patients::MakeLink(f, next++, loc_);
    }
    void PutItem(const std::string& link, const patients::ItemData& d)
    {
        const auto t = *patients::ParseLink(link);
        std::visit([&](const auto& item) { store_.Put(ItemFile(t.file), ItemLength(t.file), t.record, item, loc_); },
                   d);
    }
    patients::ItemData ReadItem(const patients::LinkTarget& t)
    {
        switch (t.file) {
        case LedgerFile::kCharges:
            return store_.Read<ChargeItem>(ItemFile(t.file), ItemLength(t.file), t.record, loc_);
        case LedgerFile::kAccountItems:
            return store_.Read<AccountItem>(ItemFile(t.file), ItemLength(t.file), t.record, loc_);
        case LedgerFile::kPayments: break;
        }
        return store_.Read<PaymentItem>(ItemFile(t.file), ItemLength(t.file), t.record, loc_);
    }
    // Writes the items (linked among themselves, the last "END") and links
    // them behind the patient's chain. Returns (first, last).
    std::pair<std::string, std::string> Append(PatientRecord& p, const std::vector<std::string>& links,
                                               std::vector<patients::ItemData> items)
    {
        const long rec = g_currentPatient;
        for (std::size_t i = 0; i < items.size(); ++i) {
            patients::SetOwner(items[i], rec);
            patients::SetNext(items[i], i + 1 < links.size() ? links[i + 1] : std::string(patients::kEndOfChain));
            PutItem(links[i], items[i]);
        }
        // An empty chain gets its head only; otherwise the old tail is read, pointed at the first
        // new item and written back. The read goes through the store, so a tail added by an
        // earlier group of the same commit is found.
        if (p.ledgerHead == patients::kEmptyChain || patients::EndsChain(p.ledgerHead)) {
            p.ledgerHead = links.front();
        } else if (const auto t = patients::ParseLink(p.ledgerTail)) {
            patients::ItemData tail = ReadItem(*t);
            patients::SetNext(tail, links.front());
            PutItem(p.ledgerTail, tail);
        } else {
            RaiseWithDetail(Err::DC, 0, "the ledger of patient " + Num(rec - 1) + " has no tail to append to", loc_);
        }
        p.ledgerTail = links.back();
        return {links.front(), links.back()};
    }
    void PutPatient(long rec, const PatientRecord& p)
    {
        store_.Put(pmas_, patients::kPmasLength, rec, Text{p.Text()}, loc_);
        // The header goes with the patient, so that the numbers taken for new items and the links
        // to them are recorded in one commit. Otherwise the next run could give out the same
        // numbers again.
        store_.Put(pmas_, patients::kPmasLength, 1, h_, loc_);
    }
    void AddBalance(long rec, std::int64_t cents)
    {
        // Accounts and dates are numbered by patient number, one less than the master record:
        // record 101 has account 100.
        auto a = store_.Read<patients::AccountRecord>(accounts_, patients::kAccountsLength, rec - 1, loc_);
        a.balance += cents;
        store_.Put(accounts_, patients::kAccountsLength, rec - 1, a, loc_);
    }
    template <class Rec>
    void Audit(const Rec& r)
    {
        store_.Put(batch_, charges::kBatchLength, bh_.nextFree++, r, loc_);
    }
    void LedgerAudit(int kind, long rec, int doctor, const std::string& first, const std::string& last)
    {
        charges::LedgerAuditRecord a;
        a.kind = kind;
        a.patient = rec;
        a.disk = h_.diskNo;
        a.doctor = doctor;
        a.workDate = Block().WorkDate;
        a.firstLink = first;
        a.lastLink = last;
        Audit(a);
    }

    // --- doctors' totals and cross-posting -----------------------------------
    void AddToDoctor(long record, std::initializer_list<int> fields, std::int64_t cents)
    {
        const std::string raw = store_.Raw(doctorsFile_, doctors::kRecordLength, record, loc_);
        store_.PutText(doctorsFile_, doctors::kRecordLength, record,
                       doctors::AddedToTotals(raw, fields, cents, loc_), loc_);
    }
    // The cross entry (primary, doctor); made at the end when missing, with
    // the ":CROSSPTR" value of now. True when it was made.
    bool Cross(int primary, int doctor, std::int64_t billed, std::int64_t payments, std::int64_t adjustments)
    {
        const std::string file = CrossFile();
        const auto key = std::make_pair(primary, doctor);
        auto it = crossAt_.find(key);
        if (it == crossAt_.end()) {
            if (crossEnd_ < 1) crossEnd_ = 1;
            // New entries go behind the last one known, at 2 or later since record 1 holds the
            // date. The index is updated at once, so the next group with this pair adds to the
            // pending entry and does not make another.
            const long k = ++crossEnd_;
            crossAt_.emplace(key, k);
            store_.Put(file, kCrossLength, k,
                       CrossEntry{primary, doctor, billed, payments, adjustments, static_cast<double>(crossPtr_)}, loc_);
            return true;
        }
        CrossEntry e = store_.Read<CrossEntry>(file, kCrossLength, it->second, loc_);
        e.billed += billed;
        e.payments += payments;
        e.adjustments += adjustments;
        store_.Put(file, kCrossLength, it->second, e, loc_);
        return false;
    }

    // --- kind 4 -------------------------------------------------------------
    void Charges(const std::vector<PostingRecord>& g, PatientRecord p, const PostingRecord* following)
    {
        const long rec = g.front().patient;
        Show(rec, " CHARGES  ", "R e c o r d i n g   C h a r g e s   - -");
        std::vector<std::string> links;
        std::vector<patients::ItemData> items;
        std::int64_t sum = 0;
        for (const PostingRecord& l : g) {
            // The first nine characters of f6 are the date and the rest the units, 1 when there is
            // no rest. "010524   3" gives 010524 and 3 units; "0105240102" keeps the
            // nine-character date 010524010 and gives 2.
            std::string date = l.f6.substr(0, std::min<std::size_t>(9, l.f6.size()));
            const int units = l.f6.size() > 9 ? ValInt(l.f6.substr(9)) : 1;
            if (date.size() > 6 && Trim(date.substr(6)).empty()) date.resize(6);
            // f5 chooses the file: with 1, f7 is read as a procedure number; otherwise it is the
            // text of an account item's kind and f9 is its amount. Both add f9 to the sum.
            if (l.f5 == 1) {
                links.push_back(NewLink(LedgerFile::kCharges));
                items.push_back(ChargeItem{date, ValInt(l.f7), l.f10, l.f11, rec, "", units});
            } else {
                links.push_back(NewLink(LedgerFile::kAccountItems));
                items.push_back(AccountItem{date, l.f7, l.f8, l.f9, l.f10, l.f11, rec, "", units});
            }
            sum += l.f9;
        }
        const auto [first, last] = Append(p, links, std::move(items));
        auto d = store_.Read<patients::DatesRecord>(dates_, patients::kDatesLength, rec - 1, loc_);
        std::string claim = d.claim;
        // Padding to 129 makes the cuts below valid: 121 characters, a link of 7, and one more. A
        // link already there is kept, so it goes on naming the first item of an earlier group;
        // only an empty one takes the new link.
        claim.resize(129, ' ');
        const std::string link = claim.substr(121, 7) == patients::kEmptyChain ? first : claim.substr(121, 7);
        d.claim = claim.substr(0, 121) + link + claim.substr(128, 1);
        store_.Put(dates_, patients::kDatesLength, rec - 1, d, loc_);
        if (p.postingLink == patients::kEmptyChain) p.postingLink = first;
        PutPatient(rec, p);
        AddBalance(rec, sum);
        LedgerAudit(1, rec, static_cast<int>(p.Number(&PatientRecord::doctor)), first, last);
        if (following && following->f6 == "Y") {
            if (const long k = queue_->Reserve(rec))
                store_.Put(billing::BillingFile(), billing::kBillingLength, k,
                           billing::QueueEntry{static_cast<double>(rec)}, loc_);
        }
    }

    // --- kind 6 -------------------------------------------------------------
    void Billing(const std::vector<PostingRecord>& g)
    {
        const long rec = g.front().patient;
        Show(rec, " BILLING  ", "R e c o r d i n g   C h a r g e s   - -");
        const int primary = static_cast<int>(g.front().f4);
        std::map<int, std::int64_t> per;
        for (const PostingRecord& l : g) {
            if (l.f6 == "X") continue;  // a reversal's total: the reversal took it back itself
            // The sums are gathered and every doctor checked before the first write, so a refused
            // group leaves no doctor's totals half changed.
            if (!ValidDoctor(l.f5)) {
                Message("PATIENT # " + Num(rec - 1) + ": DOCTOR " + Num(l.f5) + " IS NOT ON FILE - NOT POSTED");
                return;
            }
            per[static_cast<int>(l.f5)] += l.f11;
        }
        // With primary doctor 1 and lines of 5000 for doctor 1 and 3000 and 2000 for doctor 2,
        // each total grows by 5000, and the cross entry of 1 and 2 is billed 5000.
        for (const auto& [d, sum] : per) {
            AddToDoctor(doctors::TotalsRecord1(d), {1, 2, 3, doctors::kReceivableField}, sum);
            if (d != primary) Cross(primary, d, sum, 0, 0);
        }
    }

    // --- kind 8 -------------------------------------------------------------
    void ClaimDates(const std::vector<PostingRecord>& g)
    {
        const long rec = g.front().patient;
        Show(rec, " DATES     ", "R e c o r d i n g   D a t e s   - -");
        // The claim dates come as a pair of entries. Of a longer group the last two count, so
        // later input replaces earlier.
        if (g.size() < 2) return;
        const PostingRecord& a = g[g.size() - 2];
        const PostingRecord& b = g.back();
        auto d = store_.Read<patients::DatesRecord>(dates_, patients::kDatesLength, rec - 1, loc_);
        std::string old = d.claim;
        old.resize(128, ' ');
        std::string second = b.f6;
        second.resize(68, ' ');
        // The old link of 7 characters is carried over between the first 67 characters of the
        // second entry and its 68th. It lands at 121 again, where Charges looks for it, when a.f6
        // is 54 characters long: 54 + 67 = 121.
        d.claim = a.f6 + second.substr(0, 67) + old.substr(121, 7) + second.substr(67, 1);
        d.referrer = static_cast<int>(a.f5);
        d.laboratory = static_cast<int>(PostingRecord::Whole(a.f9));
        d.facility = static_cast<int>(PostingRecord::Whole(a.f11));
        store_.Put(dates_, patients::kDatesLength, rec - 1, d, loc_);
    }

    // --- kind 9 -------------------------------------------------------------
    void Diagnoses(const std::vector<PostingRecord>& g, PatientRecord p)
    {
        const long rec = g.front().patient;
        Show(rec, " DIAGNOSIS", "R e c o r d i n g   D i a g n o s e s   - -");
        if (g.front().f9 == 0) return;
        // The size of the group stands for no header found. The loop runs on after a match, so the
        // last entry marked "X" is used and the ones before it are ignored.
        std::size_t header = g.size();
        for (std::size_t i = 0; i < g.size(); ++i)
            if (g[i].f8 == "X") header = i;
        if (header == g.size()) {
            PositionCursorAtAndClearLine(12, 15);
            Print("CAN NOT APPEND COMPLETE LIST FOR THIS PATIENT NUMBER");
            PositionCursorAtAndClearLine(13, 15);
            Print("PLEASE MAKE A NOTE OF THIS AND RE-ENTER ALL DIAGNOSIS");
            WaitForReturn("Press RETURN to continue:");
            return;
        }
        std::vector<long> refs;
        // A 0 here leaves `refs` empty, which clears the patient's list: the pointer becomes
        // 000000.
        if (g[header].f5 != 0) {
            for (std::size_t i = header + 1; i < g.size(); ++i) {
                const PostingRecord& l = g[i];
                // A 0 in f5 is a one-time diagnosis, which gets a new record of its own; else f9
                // already holds the reference.
                if (l.f5 == 0) {
                    const long k = h_.otodx++;
                    store_.Put(OtodxFile(), kOtodxLength, k, OneTimeDx{l.f6, l.f7, rec}, loc_);
                    refs.push_back(kOneTimeBase + k);
                } else {
                    refs.push_back(PostingRecord::Whole(l.f9));
                }
            }
        }
        // The old list is overwritten from its first record along its links;
        // where it ends, new records follow at the next free.
        const std::string file = DxListFile();
        std::vector<long> places;
        // An old list at 40 and 41 with three new references and 50 as the next free record gives
        // places 40, 41 and 50. The places are all read before any is written, since writing
        // changes the links followed here.
        for (long at = ValInt(p.dxList); places.size() < refs.size();) {
            if (at > 0 && at < h_.dxlist) {
                places.push_back(at);
                at = store_.Read<DxEntry>(file, kDxListLength, at, loc_).next;
            } else {
                places.push_back(h_.dxlist++);
                at = 0;
            }
        }
        for (std::size_t i = 0; i < places.size(); ++i)
            store_.Put(file, kDxListLength, places[i],
                       DxEntry{refs[i], rec, i + 1 < places.size() ? places[i + 1] : 0}, loc_);
        const long first = places.empty() ? 0 : places.front();
        p.dxList = Six(first);
        PutPatient(rec, p);
    }

    // --- kind 5 -------------------------------------------------------------
    struct ChainItem {
        patients::LinkTarget at;
        patients::ItemData item;
    };
    // The open value of a charge: what is still owed on it; 0 for what is
    // no charge (a payment item, a "PMT" item, a credit) or is paid.
    std::int64_t OpenValue(const patients::ItemData& d)
    {
        if (const auto* c = std::get_if<ChargeItem>(&d)) {
            if (c->open == patients::kPaidInFull) return 0;
            // An open value of 0 means untouched and falls through to the full fee: 4500 times 2
            // units is 9000. A negative one counts as nothing owed.
            if (c->open != 0) return std::max<std::int64_t>(c->open, 0);
            proccodes::ProcedureCode code;
            // A procedure that cannot be read owes nothing here, so no payment is put on it and
            // the money stays for other items.
            if (TrapAny([&] {
                    schema::DecodeSchema(store_.Raw(rvs_, proccodes::kRecordLength, c->procedure, loc_), code, loc_);
                }))
                return 0;
            return std::max<std::int64_t>(code.Charge * c->units, 0);
        }
        if (const auto* a = std::get_if<AccountItem>(&d)) {
            if (a->kind == "PMT" || a->open == patients::kPaidInFull) return 0;
            return std::max<std::int64_t>(a->open != 0 ? a->open : a->amount, 0);
        }
        return 0;
    }
    static std::string& CodeOf(patients::ItemData& d)
    {
        if (auto* c = std::get_if<ChargeItem>(&d)) return c->code;
        return std::get<AccountItem>(d).code;
    }
    // Holds for charges and account items. `pay` calls it only after OpenValue was above 0, which
    // it never is for a payment item.
    static std::int64_t& OpenOf(patients::ItemData& d)
    {
        if (auto* c = std::get_if<ChargeItem>(&d)) return c->open;
        return std::get<AccountItem>(d).open;
    }
    // Whether the charge's dates meet the range.
    bool InRange(const patients::ItemData& d, const Range& r)
    {
        std::string date = std::holds_alternative<ChargeItem>(d) ? std::get<ChargeItem>(d).date
                                                                 : std::get<AccountItem>(d).date;
        const std::string& work = Block().WorkDate;
        const std::string day = date.substr(0, 6);
        if (CheckDate(day, 1) != 0) return false;
        const long from = DateKey(day, work);
        long to = from;
        if (date.size() >= 9 && ValInt(date.substr(6, 3)) > 1)
            to = DateKey(AdvanceDate(day, ValInt(date.substr(6, 3))), work);
        // Two spans meet when each begins before the other ends, ends included: January 10 to 15
        // meets January 12 to 20.
        return from <= r.to && to >= r.from;
    }

    void Payments(const std::vector<PostingRecord>& g, PatientRecord p)
    {
        // Works in this order: refuse the group if doctor or kind is unknown, load the chain,
        // spread the money over open items, write the touched items, append the payments, then
        // credit the doctors. The checks come before the first write, so a refused group leaves
        // nothing behind.
        const long rec = g.front().patient;
        Show(rec, " PAYMENTS ", "R e c o r d i n g   C h a r g e s   - -");
        const int own = static_cast<int>(p.Number(&PatientRecord::doctor));
        if (!ValidDoctor(own)) {
            Message("PATIENT # " + Num(rec - 1) + ": DOCTOR " + Num(own) + " IS NOT ON FILE - NOT POSTED");
            return;
        }
        for (const PostingRecord& l : g)
            if (l.f4 < 1 || l.f4 > patients::kCreditKinds) {
                Message("PATIENT # " + Num(rec - 1) + ": PAYMENT TYPE " + Num(l.f4) + " IS NOT KNOWN - NOT POSTED");
                return;
            }
        const bool yns = g.front().f10.size() >= 3 && g.front().f10.compare(g.front().f10.size() - 3, 3, "YNS") == 0;

        // The charges of the chain as it stands, in chain order.
        std::vector<ChainItem> chain;
        // No chain can be longer than the three files together, so this ends the walk if links run
        // in a circle.
        const long bound = h_.trans + h_.trans2 + h_.pay;
        for (std::string link = p.ledgerHead; !patients::EndsChain(link) && static_cast<long>(chain.size()) < bound;) {
            const auto t = patients::ParseLink(link);
            if (!t) break;
            ChainItem o{*t, ReadItem(*t)};
            g_lastItemPatient = std::visit([](const auto& i) { return i.owner; }, o.item);
            link = std::visit([](const auto& i) { return i.next; }, o.item);
            chain.push_back(std::move(o));
        }
        std::set<std::size_t> touched;
        std::map<std::pair<int, int>, std::int64_t> credit;  // (doctor, kind)
        auto pay = [&](std::size_t i, std::int64_t& left, int kind) {
            // Puts as much of a line's money on an item as both allow. With 9000 open, a line of
            // 5000 leaves 4000 open and is used up; a second of 6000 pays the 4000 and keeps 2000.
            const std::int64_t value = OpenValue(chain[i].item);
            if (value <= 0 || left <= 0) return;
            const std::int64_t paid = std::min(value, left);
            left -= paid;
            // A fully paid item needs the mark, because 0 would be read as untouched and owed in
            // full again.
            OpenOf(chain[i].item) = value - paid == 0 ? patients::kPaidInFull : value - paid;
            std::string& code = CodeOf(chain[i].item);
            // A part payment in a "YNS" group leaves the ninth character as it is; in other cases
            // a '2' there becomes '0'.
            if ((value == paid || !yns) && code.size() >= 9 && code[8] == '2') code[8] = '0';
            touched.insert(i);
            int d = ValInt(code.substr(0, 2));
            // The credit goes to the doctor named in the item's code, or to the patient's own when
            // that number is not on file.
            if (!ValidDoctor(d)) d = own;
            credit[{d, kind}] += paid;
        };

        std::vector<std::int64_t> left(g.size());
        std::vector<std::optional<Range>> ranges(g.size());
        for (std::size_t n = 0; n < g.size(); ++n) {
            left[n] = g[n].f9;
            ranges[n] = FindRange(g[n].f8, Block().WorkDate);
            // A named item first.
            if (const auto t = patients::ParseLink(Trim(g[n].f7))) {
                for (std::size_t i = 0; i < chain.size(); ++i)
                    if (chain[i].at.file == t->file && chain[i].at.record == t->record)
                        pay(i, left[n], static_cast<int>(g[n].f4));
            }
        }
        // By date range, then in chain order for what a range line or a
        // line asking for distribution has left.
        for (std::size_t n = 0; n < g.size(); ++n)
            if (ranges[n])
                for (std::size_t i = 0; i < chain.size() && left[n] > 0; ++i)
                    if (InRange(chain[i].item, *ranges[n])) pay(i, left[n], static_cast<int>(g[n].f4));
        for (std::size_t n = 0; n < g.size(); ++n)
            if (ranges[n] || g[n].f11 > 0)
                for (std::size_t i = 0; i < chain.size() && left[n] > 0; ++i) pay(i, left[n], static_cast<int>(g[n].f4));
        std::int64_t total = 0;
        for (std::size_t n = 0; n < g.size(); ++n) {
            total += g[n].f9;
            // The rest is credited to the patient's own doctor under the same kind, including the
            // whole of a negative line, which `pay` does not touch. The credits therefore add up
            // to `total`.
            if (left[n] != 0) credit[{own, static_cast<int>(g[n].f4)}] += left[n];
        }
        // Must come before Append: if the chain's last item was paid, writing it later would put
        // back its old end mark and cut off the new items.
        for (std::size_t i : touched) PutItem(patients::MakeLink(chain[i].at.file, chain[i].at.record, loc_), chain[i].item);

        // The new items.
        std::vector<std::string> links;
        std::vector<patients::ItemData> items;
        for (const PostingRecord& l : g) {
            const int kind = static_cast<int>(l.f4);
            // Without a code, or with only the marker in its place, the line becomes a payment
            // item. Otherwise it is an account item of kind "PMT", whose code is the first nine
            // characters, so a marker behind them is dropped.
            if (l.f10.empty() || l.f10 == "YNS") {
                links.push_back(NewLink(LedgerFile::kPayments));
                items.push_back(PaymentItem{l.f6, l.f9, kind, 0, 0, own, rec, ""});
            } else {
                links.push_back(NewLink(LedgerFile::kAccountItems));
                items.push_back(AccountItem{l.f6, "PMT", l.f8, l.f9, l.f10.substr(0, std::min<std::size_t>(9, l.f10.size())), 0, rec, "", 1});
            }
        }
        const auto [first, last] = Append(p, links, std::move(items));
        AddBalance(rec, -total);
        PutPatient(rec, p);
        LedgerAudit(2, rec, own, first, last);

        // The credits: type fields, receivable, cross-posting, audits.
        std::map<int, std::pair<std::int64_t, std::int64_t>> perDoctor;  // total, adjustment part
        for (const auto& [key, cents] : credit) {
            const auto [d, kind] = key;
            if (cents == 0) continue;
            const patients::KindTotals t = patients::TotalsOfKind(kind);
            const long record = t.record == 0 ? doctors::TotalsRecord1(d) : t.record == 1 ? doctors::TotalsRecord2(d)
                                                                                          : doctors::TotalsRecord3(d);
            AddToDoctor(record, {t.field, t.field + 1, t.field + 2}, cents);
            perDoctor[d].first += cents;
            if (patients::AdjustmentPart(kind)) perDoctor[d].second += cents;
            if (d != own) {
                charges::DoctorAmountRecord a;
                a.kind = 7;
                a.patient = rec;
                a.disk = h_.diskNo;
                a.doctor = own;
                a.doctor5 = d;
                a.text6 = Block().WorkDate;
                a.number9 = kind;
                a.amount = cents;
                Audit(a);
            }
        }
        for (const auto& [d, sums] : perDoctor) {
            // A credit of 7000 with 2000 of it adjustment lowers the doctor's receivable by 7000,
            // and for a doctor other than the patient's own adds 5000 to payments and 2000 to
            // adjustments of the cross entry.
            AddToDoctor(doctors::TotalsRecord1(d), {doctors::kReceivableField}, -sums.first);
            if (d == own) continue;
            // Cross stored the value of crossPtr_ in the new entry, so the pointer record must be
            // written at that number before the counter moves on.
            if (Cross(own, d, 0, sums.first - sums.second, sums.second)) {
                store_.Put(CrossPtrFile(), kCrossPtrLength, crossPtr_, CrossPointer{rec, h_.diskNo, first, 0}, loc_);
                ++crossPtr_;
                store_.Put(CrossPtrFile(), kCrossPtrLength, 1, Number{static_cast<double>(crossPtr_)}, loc_);
            }
        }
    }

    std::string station_;
    Progress progress_;
    // Declared before the store, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    Journal journal_;
    Store store_;
    Loc loc_;
    std::string batch_, pmas_, dates_, accounts_, doctorsFile_, rvs_;
    BatchHeader bh_;
    PmasHeader h_;
    int doctorCount_ = 0;
    std::map<std::pair<int, int>, long> crossAt_;
    long crossEnd_ = 1;
    long crossPtr_ = 2;
    std::optional<billing::BillingQueue> queue_;
};

// Creates `name` with `first` as record 1 when it is missing, whole or not
// at all (a file renamed into place): a run stopped here leaves no file
// without its first record.
template <class Rec>
void CreateWith(const std::string& name, int len, const std::optional<Rec>& first, Loc loc)
{
    if (FileExists(name)) return;
    // Without a first record this stays empty, and an empty file is made.
    std::string bytes;
    if (first)
        bytes = schema::WithValues(*first, [&](std::span<const In> v) {
            return EncodeRecord(schema::TypeOf<Rec>(), v, len, loc);
        });
    if (!ReplaceFile(HostPath(name), bytes))
        RaiseWithDetail(Err::ME, 0, name + " cannot be made", loc);
}

}  // namespace

void CreateMissingPostingFiles(Loc loc)
{
    const std::string& w = Block().WorkDate;
    // 010524 becomes 01/05/24; a work date of another length is used as it is.
    const std::string date = w.size() == 6 ? w.substr(0, 2) + "/" + w.substr(2, 2) + "/" + w.substr(4, 2) : w;
    CreateWith<CrossDate>(CrossFile(), kCrossLength, CrossDate{date}, loc);
    // 2 is the first free pointer record, since record 1 is this counter.
    CreateWith<Number>(CrossPtrFile(), kCrossPtrLength, Number{2}, loc);
    CreateWith<Number>(billing::BillingFile(), billing::kBillingLength, std::nullopt, loc);
    CreateWith<Number>(DxListFile(), kDxListLength, std::nullopt, loc);
    CreateWith<Number>(OtodxFile(), kOtodxLength, std::nullopt, loc);
}

std::vector<std::string> PostingFiles()
{
    return {CrossFile(), CrossPtrFile(), billing::BillingFile(), DxListFile(), OtodxFile()};
}

RunResult PostBatch(const std::string& station, long patients, bool final, const Progress& progress, Loc loc)
{
    // A new Poster for each run, so headers, counters and the cross index are read anew from the
    // files.
    Poster poster(station, progress, loc);
    return poster.Run(patients, final);
}

// The value outlives the run, so it can still be asked for after an error ended PostBatch.
long CurrentPatientRecord() { return g_currentPatient; }
long LastItemPatient() { return g_lastItemPatient; }

}  // namespace qx::posting
