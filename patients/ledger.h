// The ledger chain: a patient's items spread over three record files,
//   ":TRANSREC" (65)  charges with a listed procedure   "sisrrsi"
//   ":TRANSRC2" (112) other account items                "sssrsrrsi"
//   ":PAYMENTS" (50)  payments                          "sriiiirs"
// linked by 7-character ledger links: a file digit ("0", "1", "2") and the
// record number as 6 digits. The patient record holds the chain's head and
// tail ("0000000" = empty); the last item's link is "END". The payment kinds
// and their names live here too.
//
// Items are appended only while "PMSLOCK" is held.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "common/errors.h"
#include "patients/master.h"
#include "common/schema.h"

namespace qx::patients {

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
enum class LedgerFile { kCharges = 0, kAccountItems = 1, kPayments = 2 };

inline constexpr std::string_view kEmptyChain = "0000000";
inline constexpr std::string_view kEndOfChain = "END";

// The designator and record length of each ledger file.
std::string LedgerFileName(LedgerFile file);
int LedgerRecordLength(LedgerFile file);

// "0" / "1" / "2" + the record as 6 digits; "ER" when it needs more.
std::string MakeLink(LedgerFile file, long record, Loc loc = Loc::current());

struct LinkTarget {
    LedgerFile file = LedgerFile::kCharges;
    long record = 0;
};
// The item a link names; nothing for "END", "0000000" or a link that is not
// a file digit followed by 6 digits naming a record from 1.
std::optional<LinkTarget> ParseLink(std::string_view link);
// True for the links that end a walk ("END", "0000000", blank).
bool EndsChain(std::string_view link);

// Open amounts: 0 = the whole item open, this = settled (paid in full).
inline constexpr std::int64_t kPaidInFull = -9999;

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

// ":TRANSREC": a charge with a procedure of the patient's procedure list.
struct ChargeItem {
    std::string date{};        // mmddyy, or 9 characters with a 3-digit day count
    int procedure = 0;       // index in the procedure-code list
    std::string code{};        // the charge line's code string (doctor in 1-2)
    std::int64_t open = 0;   // 0 whole charge open, kPaidInFull, else the open rest
    long owner = 0;          // ":PMAS" record
    std::string next{kEndOfChain};
    int units = 1;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.date), I(r.procedure), S(r.code), Cents(r.open), R(r.owner), S(r.next), I(r.units)};
    }
    bool operator==(const ChargeItem&) const = default;
};

// ":TRANSRC2": payments entered as items, balance forwards, one-time and
// finance charges.
struct AccountItem {
    std::string date{};          // mmddyy
    std::string kind{};          // "PMT", "00000" (balance forward), ...
    std::string description{};
    std::int64_t amount = 0;   // a "PMT" amount is positive and counts against the balance
    std::string code{};          // 9 characters: doctor 1-2; for "PMT" the payment kind at 3-4
    std::int64_t open = 0;     // as ChargeItem::open
    long owner = 0;
    std::string next{kEndOfChain};
    int units = 1;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.date),  S(r.kind),  S(r.description), Cents(r.amount), S(r.code),
                          Cents(r.open), R(r.owner), S(r.next),        I(r.units)};
    }
    // The payment kind of a "PMT" item (characters 3-4 of its code).
    int PaymentKind() const;
    bool operator==(const AccountItem&) const = default;
};

// ":PAYMENTS": a payment record.
struct PaymentItem {
    std::string date{};          // mmddyy
    std::int64_t amount = 0;   // amount paid
    int kind = 1;              // payment kind
    int reversed = 0;
    int status = 0;
    int doctor = 0;
    long owner = 0;
    std::string next{kEndOfChain};

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.date), Cents(r.amount), I(r.kind), I(r.reversed), I(r.status), I(r.doctor),
                          R(r.owner), S(r.next)};
    }
    bool operator==(const PaymentItem&) const = default;
};

using ItemData = std::variant<ChargeItem, AccountItem, PaymentItem>;

// An item with its place.
struct LedgerItem {
    LedgerFile file = LedgerFile::kCharges;
    long record = 0;
    ItemData data;

    std::string Link() const;
    long Owner() const;
    const std::string& Next() const;
    bool operator==(const LedgerItem&) const = default;
};

LedgerFile FileOf(const ItemData& d);
void SetNext(ItemData& d, std::string_view link);
void SetOwner(ItemData& d, long owner);

// ---------------------------------------------------------------------------
// Payment kinds 1-13
// ---------------------------------------------------------------------------
inline constexpr int kPaymentKinds = 13;

// The state-aid word: "-cal" where the programme is named Medi-cal, else "caid".
std::string_view StateAidWord(bool mediCal);
// The name the patient ledger prints ("  Personal CK", "  Medi" + word, ...),
// "" for a kind outside 1..13.
std::string PaymentLedgerName(int kind, std::string_view stateAid);
// The short name of the receivables report ("Per CK", "M" + word, ...).
std::string PaymentShortName(int kind, std::string_view stateAid);
// Kinds 6 and 9-12: adjustments, not payments for "last payment".
bool IsAdjustmentKind(int kind);

// The kinds a payment line may carry when it is credited to a doctor: 1-13
// and an unnamed 14.
inline constexpr int kCreditKinds = 14;
// Where a doctor's totals keep a payment kind: the record (0: 4n-2, 1:
// 4n-1, 2: 4n) and its first field of three (today, month to date, year to
// date). Kinds 1..kCreditKinds.
struct KindTotals {
    int record = 0;
    int field = 0;
};
KindTotals TotalsOfKind(int kind);
// The part of a credit that counts as adjustment in a doctor's and the
// cross-posting totals: the adjustment kinds and the unnamed 14.
inline bool AdjustmentPart(int kind) { return IsAdjustmentKind(kind) || kind == 14; }

// ---------------------------------------------------------------------------
// The three files, open for the object's life
// ---------------------------------------------------------------------------
class LedgerFiles {
public:
    explicit LedgerFiles(Loc loc = Loc::current());

    LedgerItem Read(LedgerFile f, long record, Loc loc = Loc::current()) const;
    void Write(const LedgerItem& item, Loc loc = Loc::current()) const;
    int no(LedgerFile f) const;

private:
    ScopedRecordFile charges_, items_, payments_;
};

// ---------------------------------------------------------------------------
// Walk and append
// ---------------------------------------------------------------------------
struct ChainWalk {
    std::vector<LedgerItem> items;
    // Why the walk stopped before "END" (empty when the chain is sound): a
    // link that names no record of its file, an item of another patient, or
    // more items than the three files hold (a loop).
    std::string damage{};
    bool damaged() const { return !damage.empty(); }
};

// Walks the chain of the patient at `owner` whose record is `p`. The
// header gives the files' next-free numbers (the bound of every link).
ChainWalk WalkChain(const LedgerFiles& files, const PmasHeader& h, const PatientRecord& p, long owner,
                    Loc loc = Loc::current());

struct Appended {
    std::string first{};  // link of the first new item
    std::string last{};   // link of the last new item
};

// Appends `items` (their owner and links are set here) to the chain of the
// patient at `owner`. In this order, so that a run broken off anywhere
// leaves every chain walkable and none running into another's items: the
// new items (linked among themselves, the last "END"); the header (re-read,
// only the files' next-free fields changed; `h` gets them too); the old
// last item (re-read, rewritten whole with its link to the first new item);
// the patient record (re-read, only head and tail changed). A tail that
// does not end the chain (an append broken off before the patient record
// was written) is followed to the item that does. Raises "DC" when the
// owner is no live patient or the chain is damaged at its end, "ER" when a record number needs more than 6
// digits; nothing is written then.
Appended AppendItems(PatientMaster& m, PmasHeader& h, const LedgerFiles& files, long owner,
                     std::vector<ItemData> items, Loc loc = Loc::current());

// Registration's balance forward: one ":TRANSRC2" item at TRANS2 ("00000",
// "BALANCE FORWARD", the amount, the 2-digit doctor + "0310000", open 0,
// the owner, "END", 1); TRANS2 is advanced in `h` (the caller writes the
// header). Returns its link, the new patient's head and tail.
std::string WriteBalanceForward(PmasHeader& h, const LedgerFiles& files, long owner, std::string_view date,
                                std::int64_t amount, int doctor, Loc loc = Loc::current());

}  // namespace qx::patients
