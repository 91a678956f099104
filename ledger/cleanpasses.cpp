// House cleaning: the retired disks as the later passes read them, the age
// test, the terminals freed at the end, and pass 2, the rebuild of the
// transaction files from the retired disks.
#include "ledger/cleanpasses.h"

#include <optional>
#include <utility>
#include <variant>

#include "charges/billing.h"
#include "common/dates.h"
#include "common/drives.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "ledger/aging.h"
#include "ledger/cleanstream.h"
#include "ledger/patientledger.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"

namespace qx::ledger::clean {

namespace pt = qx::patients;

// Without a number in the name, every retired floppy carries the same file names. Only the header
// inside then tells one disk from another, which is what IsRetiredDiskOf checks.
std::string RetiredFile(std::string_view designator, int disk, bool hardDisk)
{
    std::string name(designator);
    if (hardDisk) name += std::to_string(disk);
    return OnDrive(Drive::Floppy, name);
}

// Answers false, rather than raising, for a missing file, a header that cannot be read, or a disk
// of another run or number.
bool IsRetiredDiskOf(std::string_view date, int disk, bool hardDisk, Loc loc)
{
    const std::string name = RetiredFile(":RETPMAS", disk, hardDisk);
    if (!FileExists(name)) return false;
    std::optional<RetiredHeader> h;
    // If opening or reading fails, h stays empty, so it is tested before its fields are used.
    const auto err = TrapAny([&] {
        ScopedRecordFile f(name, 87, loc);
        h = schema::ReadSchema<RetiredHeader>(f.no(), 1, loc);
    });
    return !err && h && h->date == date && h->disk == disk;
}

bool OlderThan(std::string_view itemDate, std::string_view cleaningDate, int limitDays)
{
    // An age equal to the limit is not older: with a limit of 90, an item of 90 days is within it
    // and one of 91 is beyond it.
    return DaysBetweenDates(AgingDate(itemDate), cleaningDate, cleaningDate) > limitDays;
}

void FreeTerminals(Loc loc)
{
    const std::string name = OnDrive(Drive::SystemFiles, kTerminalFile);
    if (!FileExists(name)) return;
    ScopedRecordFile f(name, 10, loc);
    const long n = RecordCount(f.no(), loc);
    for (long k = 1; k <= n; ++k) {
        int v = 0;
        // A record past the terminals (the lock reset ends them with ^Z)
        // holds no mark.
        if (TrapAny([&] { ReadRecord(f.no(), k, "i", {v}, loc); })) continue;
        // Only a record that holds a mark is written.
        if (v != 0) WriteRecord(f.no(), k, "i", {0}, loc);
    }
}

std::string BalanceForwardText(std::string_view date)
{
    return "BALANCE FORWARD  " + ReorderDate(date);
}

namespace {

// The retired transaction files of one disk, open while it is read.
class RetiredItems {
public:
    RetiredItems(int disk, bool hardDisk, Loc loc)
        : charges_(RetiredFile(pt::kTransrec, disk, hardDisk), pt::kTransrecLength, loc),
          items_(RetiredFile(pt::kTransrc2, disk, hardDisk), pt::kTransrc2Length, loc),
          payments_(RetiredFile(pt::kPayments, disk, hardDisk), pt::kPaymentsLength, loc),
          counts_{RecordCount(charges_.no(), loc), RecordCount(items_.no(), loc), RecordCount(payments_.no(), loc)},
          bound_(counts_[0] + counts_[1] + counts_[2])
    {
    }

    // The chain from `link`, in order. A link that names no record ends it
    // (as does a loop: no chain holds more items than the files).
    std::vector<pt::ItemData> Chain(std::string link, Loc loc) const
    {
        std::vector<pt::ItemData> out;
        while (!pt::EndsChain(link) && static_cast<long>(out.size()) < bound_) {
            const auto t = pt::ParseLink(link);
            if (!t) break;
            pt::ItemData d;
            const int f = t->file == pt::LedgerFile::kCharges   ? charges_.no()
                          : t->file == pt::LedgerFile::kPayments ? payments_.no()
                                                                  : items_.no();
            if (t->record > counts_[static_cast<int>(t->file)]) break;
            switch (t->file) {
            case pt::LedgerFile::kCharges: d = schema::ReadSchema<pt::ChargeItem>(f, t->record, loc); break;
            case pt::LedgerFile::kAccountItems: d = schema::ReadSchema<pt::AccountItem>(f, t->record, loc); break;
            case pt::LedgerFile::kPayments: d = schema::ReadSchema<pt::PaymentItem>(f, t->record, loc); break;
            }
            // The link is taken before the item is moved into the list, and it decides the next
            // turn of the loop.
            link = std::visit([](const auto& i) { return i.next; }, d);
            out.push_back(std::move(d));
        }
        return out;
    }

private:
    ScopedRecordFile charges_, items_, payments_;
    // Indexed by the value of LedgerFile, so the order charges, account items, payments must match
    // the values of that enum.
    long counts_[3];
    // The sum of the three counts. With 100, 20 and 30 records a chain is cut off after 150 items,
    // which ends a loop among the links.
    long bound_;
};

// The lambda is compiled for each alternative of ItemData, so a new kind of item must have a date
// member too.
std::string ItemDate(const pt::ItemData& d)
{
    return std::visit([](const auto& i) { return i.date; }, d);
}

struct EmptyText {
    std::string text{};
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.text)}; }
};

// The live transaction files made anew, with their next-free numbers; in
// place at Commit.
class NewTransactionFiles {
public:
    explicit NewTransactionFiles(Loc loc)
        : charges_(pt::TransactionFile(pt::kTransrec), pt::kTransrecLength, loc),
          items_(pt::TransactionFile(pt::kTransrc2), pt::kTransrc2Length, loc),
          payments_(pt::TransactionFile(pt::kPayments), pt::kPaymentsLength, loc)
    {
        // Items start at record 2; record 1 holds an empty text rather than
        // a gap of the file system's zero bytes.
        for (RecordStream* f : {&charges_, &items_, &payments_}) f->Put(EmptyText{});
    }

    // Places `items` (in order) at the next free records, links them, the
    // last "END"; returns the links of the first and last ("0000000" for
    // none).
    std::pair<std::string, std::string> Write(std::vector<pt::ItemData>& items, Loc loc)
    {
        // Links are worked out in a first round because an item must hold the number of its
        // successor before it is written. If the next free charge is 5 and the next free payment
        // 3, then charge, payment, charge get charge 5, payment 3 and charge 6. The second round
        // must append in the same order, or the links would name the wrong records.
        std::vector<std::string> links;
        // Local counters in the order of LedgerFile's values; the streams themselves do not
        // advance until Put.
        long next[3] = {charges_.next(), items_.next(), payments_.next()};
        for (const auto& d : items) {
            const pt::LedgerFile file = pt::FileOf(d);
            links.push_back(pt::MakeLink(file, next[static_cast<int>(file)]++, loc));
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            pt::SetNext(items[i], i + 1 < items.size() ? links[i + 1] : std::string(pt::kEndOfChain));
            RecordStream& f = Stream(pt::FileOf(items[i]));
            std::visit([&](const auto& item) { f.Put(item); }, items[i]);
        }
        // Must come before the return below, since front and back of an empty vector are
        // undefined.
        if (items.empty()) return {std::string(pt::kEmptyChain), std::string(pt::kEmptyChain)};
        return {links.front(), links.back()};
    }

    void Commit()
    {
        for (RecordStream* f : {&charges_, &items_, &payments_}) f->Commit();
    }
    // This and the next two give the header its next-free numbers, so they are final only after
    // the last Write.
    long trans() const { return charges_.next(); }
    long trans2() const { return items_.next(); }
    long pay() const { return payments_.next(); }

private:
    RecordStream& Stream(pt::LedgerFile f)
    {
        return f == pt::LedgerFile::kCharges ? charges_ : f == pt::LedgerFile::kPayments ? payments_ : items_;
    }
    RecordStream charges_, items_, payments_;
};

// The kept chain of one patient: a balance forward for what is
// consolidated, then the items that stay.
std::vector<pt::ItemData> KeptItems(const RebuildPlan& plan, long rec, const CleanLine& line,
                                    std::string_view doctor, std::vector<pt::ItemData> old)
{
    // A patient outside the chosen range, or a plan without consolidation, keeps his chain whole.
    // It is still written to the new files, because the old record numbers end with the old files.
    const bool inRange = rec >= plan.first && rec <= plan.last;
    if (!inRange || plan.consolidationDays < 0) return old;
    const auto forward = [&](std::int64_t amount) {
        pt::AccountItem bf;
        // Two dates are used: the item carries the date from the patient's cleaning line, its
        // description the date of the cleaning.
        bf.date = line.date;
        bf.kind = "00000";
        bf.description = BalanceForwardText(plan.date);
        bf.amount = amount;
        bf.code = std::string(doctor) + "0310000";
        bf.open = pt::kPaidInFull;
        bf.owner = rec;
        bf.units = 1;
        return pt::ItemData(bf);
    };
    std::vector<pt::ItemData> kept;
    // Tested before the ages, so even recent items of a zero-balance patient give way to the
    // single forward of 0.
    if (line.balance == 0 && plan.consolidateZero) {
        kept.push_back(forward(0));
        return kept;
    }
    // The amount comes from the cleaning list and is not summed here. It stands for the items the
    // age test below drops, so the list must have been made with the same limit.
    if (line.consolidated != 0) kept.push_back(forward(line.consolidated));
    for (auto& d : old)
        if (!OlderThan(ItemDate(d), plan.date, plan.consolidationDays)) kept.push_back(std::move(d));
    return kept;
}

// ":CLEAN" read in step with the patient records (its line k is record k + 1).
class CleanReader {
public:
    explicit CleanReader(Loc loc) : file_(OnDrive(Drive::SystemFiles, kCleanFile), 0, loc) {}

    // Reads forward until the line of rec and returns that one. Starting at 2, a call for record 4
    // reads three lines and returns the third. There is no way back: calls must come with rising
    // record numbers, and a second call for the same record would return an empty line.
    CleanLine For(long rec, Loc loc)
    {
        CleanLine line;
        while (next_ <= rec) {
            if (!TrapFile(file_.no(), [&] { schema::ReadSchemaFields(file_.no(), line, loc); }))
                RaiseWithDetail(Err::DC, 0, "the cleaning list ends before patient " + std::to_string(rec - 1), loc);
            ++next_;
        }
        return line;
    }

private:
    ScopedRecordFile file_;
    long next_ = 2;
};

}  // namespace

// For each patient on each disk, the retired patient record gives the start of the old chain, the
// cleaning line decides what becomes of it, and KeptItems and Write turn it into a new chain. The
// new ends then go into the live master, ":DATES" and ":UPS". The live master, not the retired
// copy, supplies the rest of the patient's text.
void RebuildTransactions(const RebuildPlan& plan, const std::function<void(const RetiredDisk&)>& mount,
                         const Progress& progress, Loc loc)
{
    pt::PatientMaster master(loc);
    pt::PmasHeader h = master.ReadHeader(loc);
    NewTransactionFiles live(loc);
    {
        CreatedRecordFile billing(billing::BillingFile(), billing::kBillingLength, loc);
    }
    ScopedRecordFile dates(pt::PatientFile(pt::kDates), pt::kDatesLength, loc);
    const long datesCount = RecordCount(dates.no(), loc);
    const std::string upsName = pt::TransactionFile(kStatementSentFile);
    std::optional<ScopedRecordFile> ups;
    long upsCount = 0;
    if (FileExists(upsName)) {
        ups.emplace(upsName, kStatementSentLength, loc);
        upsCount = RecordCount(ups->no(), loc);
    }
    CleanReader clean(loc);

    // The disks must be listed in rising order of patients, because CleanReader only moves
    // forward.
    for (const RetiredDisk& disk : plan.disks) {
        // Called before the retired files are opened, since the next floppy has the same file
        // names as the last.
        if (mount) mount(disk);
        ScopedRecordFile retired(RetiredFile(":RETPMAS", disk.number, plan.hardDisk), 87, loc);
        const RetiredItems items(disk.number, plan.hardDisk, loc);
        for (long rec = disk.first; rec <= disk.last; ++rec) {
            if (progress) progress(pt::PatientOfRecord(rec));
            const CleanLine line = clean.For(rec, loc);
            std::string patient;
            // Record 1 is the header, so the disk's first patient is record 2: on a disk that
            // starts at 51, patient record 53 is read from record 4.
            ReadRecord(retired.no(), rec - disk.first + 2, "s", {patient}, loc);
            // Padding makes sure the doctor at offset 71 and the chain link at offset 73 can be
            // cut out of a short record.
            patient.resize(80, ' ');
            std::string text = master.ReadText(rec, loc);
            const bool deleted = text == pt::kDeletedText;
            // Both conditions are needed: a patient marked for removal who still has a balance is
            // kept and gets a new chain.
            if (line.balance == 0 && line.remove == 1) {
                if (!deleted) master.WriteDeleted(rec, loc);
                // The cleared record drops the old ledger link along with the statement date. The
                // patient's items are not copied, as the loop goes on before Write.
                if (ups && rec <= upsCount) schema::WriteSchema(ups->no(), rec, StatementSent{}, loc);
                continue;
            }
            // A patient deleted earlier gets no chain, and his mark must not be overwritten by the
            // text built below.
            if (deleted) continue;
            std::vector<pt::ItemData> kept =
                KeptItems(plan, rec, line, patient.substr(71, 2), items.Chain(patient.substr(73, 7), loc));
            const auto [head, tail] = live.Write(kept, loc);

            // Positions 162-168 head, 169-175 tail, 188-194 the posting's link.
            text.resize(pt::PatientRecord::kLength, ' ');
            text.replace(161, 7, head);
            text.replace(168, 7, tail);
            // Reset rather than translated, as items get new numbers and no map from old to new is
            // kept.
            text.replace(187, 7, pt::kEmptyChain);
            WriteRecord(master.no(), rec, "s", {text}, loc);

            // ":DATES" is addressed by patient number, whereas the master and ":UPS" go by master
            // record.
            const long dn = pt::PatientOfRecord(rec);
            if (dn >= 1 && dn <= datesCount) {
                auto d = schema::ReadSchema<pt::DatesRecord>(dates.no(), dn, loc);
                std::string claim = d.claim;
                claim.resize(129, ' ');
                // Puts the empty link in the seven characters from offset 121 and keeps the one
                // after it: 121 + 7 + 1 = 129.
                d.claim = claim.substr(0, 121) + std::string(pt::kEmptyChain) + claim.substr(128, 1);
                schema::WriteSchema(dates.no(), dn, d, loc);
            }
            if (ups && rec <= upsCount) {
                auto u = schema::ReadSchema<StatementSent>(ups->no(), rec, loc);
                // Only the link changes; the statement date and the number stay as read.
                u.link = head;
                schema::WriteSchema(ups->no(), rec, u, loc);
            }
        }
    }
    // The new files are put in place before the header is changed, so the header does not announce
    // numbers of files that are not there yet.
    live.Commit();
    // Read afresh so that the write below keeps whatever the header holds now and replaces only
    // the three next-free numbers.
    h = master.ReadHeader(loc);
    h.trans = live.trans();
    h.trans2 = live.trans2();
    h.pay = live.pay();
    master.WriteHeader(h, loc);
}

}  // namespace qx::ledger::clean
