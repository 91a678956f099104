// The ledger chain: links, the three item layouts, payment kinds, walk and
// append.
#include "patients/ledger.h"

#include <array>

#include "common/strings.h"

namespace qx::patients {

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

std::string LedgerFileName(LedgerFile f)
{
    switch (f) {
    case LedgerFile::kCharges: return TransactionFile(kTransrec);
    case LedgerFile::kAccountItems: return TransactionFile(kTransrc2);
    // Falls to the return below, so that every path gives a value.
    case LedgerFile::kPayments: break;
    }
    return TransactionFile(kPayments);
}

int LedgerRecordLength(LedgerFile f)
{
    switch (f) {
    case LedgerFile::kCharges: return kTransrecLength;
    case LedgerFile::kAccountItems: return kTransrc2Length;
    case LedgerFile::kPayments: break;
    }
    return kPaymentsLength;
}

std::string MakeLink(LedgerFile file, long record, Loc loc)
{
    // The enumerator's value is stored as the link's first digit, so renumbering LedgerFile would
    // send existing links to other files.
    return std::string(1, static_cast<char>('0' + static_cast<int>(file))) + Digits(record, 6, loc);
}

std::optional<LinkTarget> ParseLink(std::string_view link)
{
    // Parsed strictly by hand: a blank or letter anywhere rejects the link instead of giving part
    // of a number. Six digits cannot overflow a long, and record 0 is refused below.
    if (link.size() != 7 || link[0] < '0' || link[0] > '2') return std::nullopt;
    long rec = 0;
    for (char c : link.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        rec = rec * 10 + (c - '0');
    }
    if (rec < 1) return std::nullopt;
    return LinkTarget{static_cast<LedgerFile>(link[0] - '0'), rec};
}

bool EndsChain(std::string_view link)
{
    // A blank link also counts as an end. Test this before ParseLink, which would report such a
    // link as unusable.
    return link == kEndOfChain || link == kEmptyChain || Trim(link).empty();
}

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

int AccountItem::PaymentKind() const { return ValInt(Mid(code, 3, 2)); }

// The alternatives of ItemData must stand in the order of LedgerFile's values, since the index is
// cast straight to the file.
LedgerFile FileOf(const ItemData& d) { return static_cast<LedgerFile>(d.index()); }

void SetNext(ItemData& d, std::string_view link)
{
    std::visit([&](auto& i) { i.next = std::string(link); }, d);
}

void SetOwner(ItemData& d, long owner)
{
    std::visit([&](auto& i) { i.owner = owner; }, d);
}

// Built from where the item lies, not from its contents: this is the link another item needs to
// point here. Next() is the one stored in it.
std::string LedgerItem::Link() const { return MakeLink(file, record); }

long LedgerItem::Owner() const
{
    return std::visit([](const auto& i) { return i.owner; }, data);
}

const std::string& LedgerItem::Next() const
{
    // The return type has to be spelled out: without it the lambda would return a copy, and the
    // caller would get a reference to a destroyed string.
    return std::visit([](const auto& i) -> const std::string& { return i.next; }, data);
}

// ---------------------------------------------------------------------------
// Payment kinds
// ---------------------------------------------------------------------------

namespace {

struct KindNames {
    std::string_view ledger;       // before the state-aid word when `aid`
    std::string_view ledgerTail;   // after it
    std::string_view shortName;
    std::string_view shortTail;
    bool aid;
};

// An entry's position is its kind minus 1, so entries cannot be reordered or removed without
// renaming kinds already posted.
constexpr std::array<KindNames, kPaymentKinds> kKinds{{
    {"  Personal CK", "", "Per CK", "", false},
    {"  Insurance", "", "Ins", "", false},
    {"  Medicare", "", "Mcare", "", false},
    {"  Medi", "", "M", "", true},
    {"  Coll. Agency", "", "Col", "", false},
    {"  Adj. Cat. #1", "", "Adj #1", "", false},
    {"  Cash", "", "Cash", "", false},
    {"  Industrial", "", "Indus", "", false},
    {"  Medicare Adj", "", "Mcar Adj", "", false},
    {"  Medi", " Adj", "M", " Aj", true},
    {"  Coll. Adjust", "", "Col Adj", "", false},
    {"  Adj. Cat. #2", "", "Adj #2", "", false},
    {"  Charge Card", "", "Chg Crd", "", false},
}};

}  // namespace

// Follows "Medi" or "M" directly, hence the hyphen in one word and none in the other.
std::string_view StateAidWord(bool mediCal) { return mediCal ? "-cal" : "caid"; }

std::string PaymentLedgerName(int kind, std::string_view aid)
{
    if (kind < 1 || kind > kPaymentKinds) return {};
    const KindNames& k = kKinds[static_cast<std::size_t>(kind - 1)];
    // Kind 10 with "caid" gives "  Medicaid Adj"; the aid word is ignored for kinds that do not
    // use it.
    return std::string(k.ledger) + std::string(k.aid ? aid : "") + std::string(k.ledgerTail);
}

std::string PaymentShortName(int kind, std::string_view aid)
{
    if (kind < 1 || kind > kPaymentKinds) return {};
    const KindNames& k = kKinds[static_cast<std::size_t>(kind - 1)];
    return std::string(k.shortName) + std::string(k.aid ? aid : "") + std::string(k.shortTail);
}

KindTotals TotalsOfKind(int kind)
{
    // Looked up by kind minus 1, as the pairs follow no regular step: kind 7 gives {1, 4}, between
    // {1, 19} and {0, 10}. A kind outside the table gives a default KindTotals.
    static constexpr KindTotals kTable[kCreditKinds] = {
        {0, 4}, {0, 7}, {0, 13}, {1, 1}, {1, 7}, {1, 19}, {1, 4},
        {0, 10}, {1, 10}, {1, 13}, {1, 16}, {1, 22}, {2, 2}, {2, 5}};
    return kind >= 1 && kind <= kCreditKinds ? kTable[kind - 1] : KindTotals{};
}

bool IsAdjustmentKind(int kind) { return kind == 6 || (kind >= 9 && kind <= 12); }

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

LedgerFiles::LedgerFiles(Loc loc)
    : charges_(TransactionFile(kTransrec), kTransrecLength, loc),
      items_(TransactionFile(kTransrc2), kTransrc2Length, loc),
      payments_(TransactionFile(kPayments), kPaymentsLength, loc)
{
}

int LedgerFiles::no(LedgerFile f) const
{
    switch (f) {
    case LedgerFile::kCharges: return charges_.no();
    case LedgerFile::kAccountItems: return items_.no();
    case LedgerFile::kPayments: break;
    }
    return payments_.no();
}

LedgerItem LedgerFiles::Read(LedgerFile f, long record, Loc loc) const
{
    // The data starts as the variant's first alternative and is replaced by the layout of `f`, so
    // file and layout agree in the item returned.
    LedgerItem item{f, record, {}};
    switch (f) {
    case LedgerFile::kCharges: item.data = schema::ReadSchema<ChargeItem>(no(f), record, loc); break;
    case LedgerFile::kAccountItems: item.data = schema::ReadSchema<AccountItem>(no(f), record, loc); break;
    case LedgerFile::kPayments: item.data = schema::ReadSchema<PaymentItem>(no(f), record, loc); break;
    }
    return item;
}

void LedgerFiles::Write(const LedgerItem& item, Loc loc) const
{
    // The file comes from item.file but the layout from the data held; whoever builds an item must
    // keep the two in step.
    std::visit([&](const auto& d) { schema::WriteSchema(no(item.file), item.record, d, loc); }, item.data);
}

// ---------------------------------------------------------------------------
// Walk and append
// ---------------------------------------------------------------------------

namespace {

long NextFree(const PmasHeader& h, LedgerFile f)
{
    switch (f) {
    case LedgerFile::kCharges: return h.trans;
    case LedgerFile::kAccountItems: return h.trans2;
    case LedgerFile::kPayments: break;
    }
    return h.pay;
}

// Returns a reference so that AppendItems can take a number and advance the counter in one step.
long& NextFree(PmasHeader& h, LedgerFile f)
{
    switch (f) {
    case LedgerFile::kCharges: return h.trans;
    case LedgerFile::kAccountItems: return h.trans2;
    case LedgerFile::kPayments: break;
    }
    return h.pay;
}

// Items the three files hold: no sound chain is longer.
long ItemCapacity(const PmasHeader& h)
{
    // A counter names the next free record, so one less is in use: counters of 5, 1 and 3 give 4 +
    // 0 + 2 = 6 items. The max keeps a counter of 0 from lowering the sum.
    long n = 0;
    for (LedgerFile f : {LedgerFile::kCharges, LedgerFile::kAccountItems, LedgerFile::kPayments})
        n += std::max(NextFree(h, f) - 1, 0L);
    return n;
}

// Reads the item a link names, or says why it cannot be part of the chain.
std::optional<LedgerItem> ReadLinked(const LedgerFiles& files, const PmasHeader& h, std::string_view link,
                                     long owner, std::string& damage, Loc loc)
{
    const auto t = ParseLink(link);
    // A record at or above the counter is not in use yet, whatever the file may hold there.
    if (!t || t->record >= NextFree(h, t->file)) {
        damage = "the link \"" + std::string(link) + "\" names no item";
        return std::nullopt;
    }
    std::optional<LedgerItem> item;
    // A read error becomes damage text, so a walk can still hand over the items before it.
    if (const auto code = TrapAny([&] { item = files.Read(t->file, t->record, loc); })) {
        damage = "the item " + std::string(link) + " cannot be read (" + std::string(Letters(*code)) + ")";
        return std::nullopt;
    }
    // Catches a link that strays into another patient's chain, which would otherwise read as
    // sound.
    if (item->Owner() != owner) {
        damage = "the item " + std::string(link) + " belongs to record " + std::to_string(item->Owner());
        return std::nullopt;
    }
    return item;
}

}  // namespace

ChainWalk WalkChain(const LedgerFiles& files, const PmasHeader& h, const PatientRecord& p, long owner, Loc loc)
{
    ChainWalk w;
    const long limit = ItemCapacity(h);
    std::string link = p.ledgerHead;
    while (!EndsChain(link)) {
        // Checked before each read: if the files hold 6 items and 6 were already walked, one more
        // link can only lead back into the chain.
        if (static_cast<long>(w.items.size()) >= limit) {
            w.damage = "the chain holds more items than the files (a loop)";
            break;
        }
        auto item = ReadLinked(files, h, link, owner, w.damage, loc);
        // The items read so far are kept and `damage` says why the walk stopped. Callers have to
        // look at it before they take the list as complete.
        if (!item) break;
        link = item->Next();
        w.items.push_back(std::move(*item));
    }
    return w;
}

Appended AppendItems(PatientMaster& m, PmasHeader& h, const LedgerFiles& files, long owner,
                     std::vector<ItemData> items, Loc loc)
{
    Appended out;
    if (items.empty()) return out;

    // Places and links first: a number too long is refused before any write.
    PmasHeader next = h;
    // Numbers are taken from the copy `next`, so a refusal in this loop leaves the caller's header
    // as it was.
    std::vector<LedgerItem> placed;
    for (ItemData& d : items) {
        const LedgerFile f = FileOf(d);
        placed.push_back({f, NextFree(next, f)++, std::move(d)});
        // The link is not kept; the call is made for its check of the number's length.
        MakeLink(f, placed.back().record, loc);
    }
    for (std::size_t k = 0; k < placed.size(); ++k) {
        SetOwner(placed[k].data, owner);
        // The new items are chained to each other first, the last one getting the end mark. Only
        // the old tail and the patient record then need to point at them.
        SetNext(placed[k].data, k + 1 < placed.size() ? placed[k + 1].Link() : std::string(kEndOfChain));
    }
    out.first = placed.front().Link();
    out.last = placed.back().Link();

    // The owner and the chain's real end, before anything is written.
    if (owner < 2 || owner >= h.pmas) Raise(Err::DC, m.no(), loc);
    const PatientSlot slot = m.Read(owner, loc);
    if (slot.deleted) Raise(Err::DC, m.no(), loc);
    PatientRecord patient = slot.record;
    std::optional<LedgerItem> last;
    if (!EndsChain(patient.ledgerTail)) {
        std::string damage;
        last = ReadLinked(files, h, patient.ledgerTail, owner, damage, loc);
        // The stored tail may lag behind: a stop after the old tail was linked but before the
        // patient record was written leaves items beyond it. Following the links finds the real
        // end, where the new items must go.
        for (long steps = 0; last && !EndsChain(last->Next()); ++steps) {
            // More steps than there are items means a loop; the reset ends the search and leads to
            // "DC" below.
            if (steps > ItemCapacity(h)) last.reset();
            else last = ReadLinked(files, h, last->Next(), owner, damage, loc);
        }
        if (!last) Raise(Err::DC, m.no(), loc);
    }

    // Nothing points at the new records yet, so a stop during these writes leaves the chain as it
    // was, and the next append takes the same numbers again.
    for (const LedgerItem& item : placed) files.Write(item, loc);

    // Read afresh and changed in the three ledger counters only, so other values the caller
    // altered in `h` are not written out early. It goes before the links: a link to a record the
    // counters still call free would count as damage, and the record could be overwritten.
    PmasHeader disk = m.ReadHeader(loc);
    disk.trans = next.trans;
    disk.trans2 = next.trans2;
    disk.pay = next.pay;
    m.WriteHeader(disk, loc);
    // The caller's header follows only after the write went through.
    h.trans = next.trans;
    h.trans2 = next.trans2;
    h.pay = next.pay;

    if (last) {
        // Read again just before the change, so only the link of the old last item is replaced.
        LedgerItem tail = files.Read(last->file, last->record, loc);
        SetNext(tail.data, out.first);
        files.Write(tail, loc);
    }

    patient = m.Read(owner, loc).record;
    // An existing head stays; only an empty chain starts at the first new item. The tail moves in
    // either case.
    if (EndsChain(patient.ledgerHead)) patient.ledgerHead = out.first;
    patient.ledgerTail = out.last;
    m.Write(owner, patient, loc);
    return out;
}

std::string WriteBalanceForward(PmasHeader& h, const LedgerFiles& files, long owner, std::string_view date,
                                std::int64_t amount, int doctor, Loc loc)
{
    AccountItem b;
    b.date = std::string(date);
    b.kind = "00000";
    b.description = "BALANCE FORWARD";
    b.amount = amount;
    b.code = Digits(doctor, 2, loc) + "0310000";
    b.open = 0;
    b.owner = owner;
    // The item is a complete chain of one, so the link returned can serve as both head and tail.
    b.next = std::string(kEndOfChain);
    b.units = 1;
    const LedgerItem item{LedgerFile::kAccountItems, h.trans2, b};
    // Made before the write, so a record number too long for a link is refused while the file is
    // still untouched.
    const std::string link = item.Link();
    files.Write(item, loc);
    // Advances the header in memory only. Unlike AppendItems, this writes neither header nor
    // patient record: the caller has to store both, with the returned link in the patient's chain
    // fields.
    ++h.trans2;
    return link;
}

}  // namespace qx::patients
