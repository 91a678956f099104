// QXCR, the reversal of charges, refunds and payments of one patient. Charge
// entry chains it with "C" + the patient's record for charges; payment
// posting with "R" + the record for refunds and with the record alone (6
// characters) for payments. The patient files are locked only while the
// list is built and while one reversal is made, never while the user reads.
#include <optional>
#include <string>
#include <vector>

#include "charges/reversal.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "reflists/zipcodes.h"

namespace {

using namespace qx;
namespace ch = qx::charges;
namespace pt = qx::patients;

// The list fills rows 11 to 16. Row 20 takes messages and row 21 the question, so raising the
// number shown per screen past nine would run into them.
constexpr int kListRow = 11;

// Run overwrites TransferCode with the bare record number, so this copy is what RunPayment puts
// back before it chains to this program again.
std::string g_handOver;  // TransferCode as this start was given it
constexpr int kPerScreen = 6;

struct HandOver {
    ch::ReversalRun run = ch::ReversalRun::kPayment;
    long record = 0;  // 0: not a record number
};

// An empty string is refused too, so std::stol in ReadHandOver is never given text it would throw
// on.
bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "C000123" gives a charge run for record 123 and "000123" a payment run for the same record. Text
// that does not fit leaves record at 0, which Run turns away, while the run type still decides
// which program is chained to afterwards.
HandOver ReadHandOver(const std::string& tc)
{
    HandOver h;
    if (!tc.empty() && (tc[0] == 'C' || tc[0] == 'R')) {
        h.run = tc[0] == 'C' ? ch::ReversalRun::kCharge : ch::ReversalRun::kRefund;
        const std::string n = Mid(tc, 2, 6);
        if (AllDigits(n)) h.record = std::stol(n);
    } else {
        // A restarted payment run carries a list size behind the record: the
        // list holds the whole chain, so it is not needed.
        const std::string n = Left(tc, 6);
        // The whole text must be digits, but only the first six make the record: "00012345" gives
        // 123 and the trailing 45 is dropped.
        if (tc.size() >= 6 && tc.size() <= 11 && AllDigits(tc)) h.record = std::stol(n);
    }
    return h;
}

LockScheme PatientFilesScheme()
{
    LockScheme s = StandardLockScheme("PATIENT FILES", 20);
    s.waiting = "WAITING TO ACCESS PATIENT FILES -  ";
    s.unsuccessful = "UNSUCCESSFUL ACCESS TO PATIENT FILES ";
    return s;
}

// ":PMSLOCK" then ":DOCLOCK"; both or neither.
struct FilesLocks {
    HeldLock patients, doctors;
    // The order is fixed, patients before doctors. When the second lock fails the first is given
    // back, so a false result leaves nothing held and the caller can simply loop or leave.
    bool Take()
    {
        patients = AcquireLock(pt::kPatientLock, PatientFilesScheme());
        if (!patients) return false;
        doctors = AcquireLock(doctors::kLockName, PatientFilesScheme());
        if (!doctors) {
            patients.Release();
            return false;
        }
        return true;
    }
    // Releases in the reverse of the order taken, testing each lock first.
    void Release()
    {
        if (doctors) doctors.Release();
        if (patients) patients.Release();
    }
};

// Does not return, and callers rely on that: they use the list straight after the check that would
// have left. TransferCode is emptied because Run stored the record number in it, which the next
// program would otherwise receive.
[[noreturn]] void Leave(ch::ReversalRun run, bool toChargeEntry)
{
    PrintAt(23, 0, "A   M O M E N T   P L E A S E");
    Block().TransferCode.clear();
    (void)run;
    Chain(toChargeEntry ? ":QXAC" : ":QXPP");
}

// A charge run goes back to charge entry; refund and payment runs both go back to payment posting.
[[noreturn]] void LeaveAfter(ch::ReversalRun run) { Leave(run, run == ch::ReversalRun::kCharge); }

void Say(std::string_view text, double rounds)
{
    PositionCursorAtAndClearLine(20, 0);
    Print(text);
    Pause(rounds);
}

// A blank goes before each letter but the first, so "refund" becomes "r e f u n d" with no blank
// at the end to upset the centring.
std::string Spaced(std::string_view word)
{
    std::string out;
    for (char c : word) {
        if (!out.empty()) out += ' ';
        out += c;
    }
    return out;
}

// The capital is made by arithmetic on the first character, so the run's word must be non-empty
// and start with a lower-case letter.
std::string TitleWord(ch::ReversalRun run)
{
    std::string w(ch::RunWord(run));
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return Spaced(w);
}

void DrawTitles(ch::ReversalRun run)
{
    ClearScreen();
    const std::string title = TitleWord(run) + "   R e v e r s a l";
    // Centres on 80 columns: "C h a r g e   R e v e r s a l" is 29 characters, so it starts at
    // column 25. The subtraction is unsigned, so a title must not be longer than 80.
    const int col = static_cast<int>((80 - title.size()) / 2);
    PrintAt(8, col, title);
    PrintAt(9, col, std::string(title.size(), '-'));
    PrintAt(10, 0, std::string(79, '='));
}

// Cuts long text as well as filling short text, which keeps the amounts in one column whatever the
// code or description holds.
std::string PaddedRight(std::string_view s, std::size_t n)
{
    std::string t(s.substr(0, n));
    t.resize(n, ' ');
    return t;
}

std::string Line(int number, const ch::ReversalCandidate& c)
{
    return Cat(FormatUsing("###) ", {static_cast<double>(number)}), ReorderDate(c.date), "    ",
               PaddedRight(c.code, 8), "    ", PaddedRight(c.description, 30), "   ",
               FormatUsing("######.##", {CentsToReal(c.amount)}));
}

// Clears through row 21, so an old message and question go with the list while the titles on rows
// 8 to 10 stay.
void ClearList()
{
    for (int r = kListRow; r <= 21; ++r) PositionCursorAtAndClearLine(r, 0);
}

// The list, newest first, six a screen, items reversed in this run left
// out (the others keep their numbers); the choice's index into `list`
// (oldest first), or nothing for "X".
std::optional<std::size_t> Choose(ch::ReversalRun run, const std::vector<ch::ReversalCandidate>& list)
{
    const std::string word(ch::RunWord(run));
    const int count = static_cast<int>(list.size());
    // Numbers count from the newest, which is last in the list: with 8 items, number 1 is index 7
    // and number 8 is index 0. There is no range check here, so the number must already lie within
    // 1 to count.
    auto at = [&](int number) -> const ch::ReversalCandidate& { return list[list.size() - static_cast<std::size_t>(number)]; };
    std::vector<int> open;  // the numbers shown, newest first
    for (int n = 1; n <= count; ++n)
        if (!at(n).reversed) open.push_back(n);
    // An offset into `open`, not an item number; the two drift apart once items have been
    // reversed.
    std::size_t first = 0;
    for (;;) {
        ClearList();
        std::size_t shown = 0;
        for (; shown < kPerScreen && first + shown < open.size(); ++shown)
            PrintAt(kListRow + static_cast<int>(shown), 0, Line(open[first + shown], at(open[first + shown])));
        const bool atEnd = first + shown >= open.size();
        if (atEnd) PrintAt(20, 0, Cat("End of ", word, " list."));
        PositionCursorAtAndClearLine(21, 0);
        const FieldAnswer a =
            EnterField(Cat("Enter NUMBER of ", word, " , or press RETURN to continue (X to Exit): "), 3);
        const std::string t = UCase(Trim(a.text));
        if (t.empty()) {
            // With 8 open items the first screen shows six, RETURN moves to the remaining two, and
            // RETURN there goes back to the top. Because it advances only when more items follow,
            // `first` never passes the end of `open`.
            first = atEnd ? 0 : first + kPerScreen;
            continue;
        }
        if (t == "X") return std::nullopt;
        const auto n = WholeNumber(t);
        // Checked against the whole list rather than the screen, so a number that is not on view
        // can be chosen too.
        if (!n || *n < 1 || *n > count) {
            Say("INVALID CHOICE", 2);
            continue;
        }
        // A number already reversed in this run is within range but no longer listed; the question
        // is just asked again.
        if (at(static_cast<int>(*n)).reversed) continue;
        return list.size() - static_cast<std::size_t>(*n);
    }
}

bool ConfirmChoice(ch::ReversalRun run, const ch::ReversalCandidate& c, int number)
{
    ClearList();
    PrintAt(kListRow, 0, Line(number, c));
    PositionCursorAt(14, 0);
    return AskYesOrNoLine(Cat("Is this the ", ch::RunWord(run), " you wish to reverse? "));
}

// The doctor and disk number are read together with the items and handed on later in the
// ReversalContext.
struct Listing {
    std::vector<ch::ReversalCandidate> items;
    int patientDoctor = 1;
    int disk = 1;
    // Set when the patient is not live or the ledger chain is empty. A chain that merely has
    // nothing of the wanted kind leaves it false with an empty list, and gets a different message.
    bool noTransactions = false;
};

// Reads the patient's disk, doctor and ledger under the locks and lets
// `fill` take the items it lists from the walk; nothing when the locks
// cannot be had.
template <class Out, class Fill>
std::optional<Out> ReadListUnderLocks(long record, Fill fill)
{
    FilesLocks locks;
    if (!locks.Take()) return std::nullopt;
    Out out;
    {
        // The inner block ends the life of the master and ledger objects before the locks are
        // released below; keep that order.
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        out.disk = h.diskNo;
        if (!pt::IsLivePatient(m, h, record)) {
            out.noTransactions = true;
        } else {
            const pt::PatientRecord p = m.Read(record).record;
            out.patientDoctor = static_cast<int>(p.Number(&pt::PatientRecord::doctor));
            if (pt::EndsChain(p.ledgerHead)) {
                out.noTransactions = true;
            } else {
                const pt::LedgerFiles files;
                // The walk's result is a temporary that ends with this statement, so `fill` must
                // not keep references into it.
                fill(out, pt::WalkChain(files, h, p, record).items);
            }
        }
    }
    locks.Release();
    return out;
}

std::optional<Listing> BuildList(ch::ReversalRun run, long record)
{
    return ReadListUnderLocks<Listing>(record, [&](Listing& out, const auto& items) {
        out.items = ch::ChargeRunCandidates(items, run, ch::StandardFeeLookup());
    });
}

// One list serves several reversals: each success only marks its item, and the list is read again
// only after a kChanged refusal. The loop is left through LeaveAfter alone.
void RunChargeOrRefund(ch::ReversalRun run, long record)
{
    const ChainCommon& b = Block();
    const std::string word(ch::RunWord(run));
    std::optional<Listing> list;
    for (;;) {
        DrawTitles(run);
        if (!list) {
            PrintAt(12, 20, Cat("R e a d i n g   ", TitleWord(run), " s"));
            list = BuildList(run, record);
            if (!list) LeaveAfter(run);
            if (list->noTransactions) {
                Say("There are no transactions on file for this patient.", 4);
                LeaveAfter(run);
            }
            if (list->items.empty()) {
                Say(Cat("There are no ", run == ch::ReversalRun::kCharge ? "unpaid " : "", word,
                        "s on file for this patient."),
                    4);
                LeaveAfter(run);
            }
        }
        bool left = false;
        // Once the last item has been reversed the program leaves by itself, so Choose is never
        // called with nothing to show.
        for (const auto& c : list->items) left = left || !c.reversed;
        if (!left) LeaveAfter(run);
        const auto chosen = Choose(run, list->items);
        if (!chosen) LeaveAfter(run);
        ch::ReversalCandidate& c = list->items[*chosen];
        // Turns the index back into the number the user typed: 8 items and index 7 give 1.
        // Answering no starts the list again from its first screen.
        if (!ConfirmChoice(run, c, static_cast<int>(list->items.size() - *chosen))) continue;

        ClearList();
        PrintAt(12, 20, Cat("R e v e r s i n g   ", TitleWord(run)));
        FilesLocks locks;
        // Nothing has been changed yet, so a failed lock just returns to the list already held.
        if (!locks.Take()) continue;
        const ch::ReversalContext ctx{.patientRecord = record, .patientDoctor = list->patientDoctor,
                                      .diskNumber = list->disk, .workDate = b.WorkDate};
        const ch::ReversalRefusal r =
            ch::ReverseChargeOrRefund(run, c, ctx, b.DoctorCount, ch::StandardFeeLookup());
        // Released before any message, since the pauses below would otherwise keep other users out
        // of the files.
        locks.Release();
        if (r == ch::ReversalRefusal::kNone) {
            c.reversed = true;
        } else if (r == ch::ReversalRefusal::kChanged) {
            Say(Cat("This ", word, " has changed since it was listed: nothing was reversed."), 4);
            list.reset();  // the fresh list
        } else {
            // Remaining refusals are reported as a missing doctor, whose number is taken from the
            // first two characters of the item's code string. The item stays in the list.
            PositionCursorAtAndClearLine(20, 0);
            doctors::ShowNoSuchDoctor(ValInt(Left(ch::CodeStringOf(c.item.data), 2)));
            Pause(3);
        }
    }
}

// The payment-kind names with the practice's state-aid word.
std::string KindName(int kind)
{
    // Worked out on the first call and kept until the program ends, from the zip code of doctor 1.
    // PaymentLine builds its text before PrintAt starts, so moving the cursor here does not
    // displace the list line.
    static const std::string aid = [] {
        doctors::Address first;
        PositionCursorAt(20, 0);
        if (!doctors::LookUpDoctor(1, first)) Pause(3);
        return std::string(pt::StateAidWord(MediCalPractice(first.zip)));
    }();
    const std::string name = pt::PaymentLedgerName(kind, aid);
    // The first two characters of the ledger name are not shown. Shorter names are kept whole, as
    // substr would throw below two characters.
    return name.size() > 2 ? name.substr(2) : name;
}

std::string PaymentLine(int number, const ch::PaymentRunEntry& e)
{
    return Cat(FormatUsing("###) ", {static_cast<double>(number)}), ReorderDate(e.date), "    ",
               PaddedRight(KindName(e.kind), 30), "   ", FormatUsing("######.##", {CentsToReal(e.amount)}));
}

// All entries are kept, not just the payments, because ReversePayment is given the whole run of
// entries and an index into it.
struct PaymentListing {
    std::vector<ch::PaymentRunEntry> entries;
    std::vector<std::size_t> payments;  // indexes of the payment entries, oldest first
    int patientDoctor = 1;
    int disk = 1;
    bool noTransactions = false;
};

std::optional<PaymentListing> BuildPaymentList(long record)
{
    return ReadListUnderLocks<PaymentListing>(record, [](PaymentListing& out, const auto& items) {
        out.entries = ch::PaymentRunEntries(items, ch::StandardFeeLookup());
        for (std::size_t i = 0; i < out.entries.size(); ++i)
            if (out.entries[i].IsPayment()) out.payments.push_back(i);
    });
}

void PaymentTitles()
{
    ClearScreen();
    PrintAt(8, 23, " P a y m e n t   R e v e r s a l ");
    PrintAt(9, 23, std::string(34, '-'));
}

// Unlike the charge and refund run, each pass reads the list afresh, so answering no, a failed
// lock or a refusal all lead to a new reading. If the locks cannot be had for that reading, the
// program leaves.
void RunPayment(long record)
{
    const ChainCommon& b = Block();
    for (;;) {
        PaymentTitles();
        PrintAt(12, 23, "R e a d i n g   P a y m e n t s");
        const std::optional<PaymentListing> list = BuildPaymentList(record);
        if (!list) LeaveAfter(ch::ReversalRun::kPayment);
        if (list->noTransactions) {
            Say("There are no transactions on file for this patient.", 4);
            LeaveAfter(ch::ReversalRun::kPayment);
        }
        if (list->payments.empty()) {
            Say("There are no payments on file for this patient.", 4);
            LeaveAfter(ch::ReversalRun::kPayment);
        }
        const int count = static_cast<int>(list->payments.size());
        // Goes from the number shown to an index into `entries`: with payments at 0, 3 and 4,
        // number 1 gives 4 and number 3 gives 0.
        auto at = [&](int number) { return list->payments[list->payments.size() - static_cast<std::size_t>(number)]; };
        std::optional<int> chosen;
        for (int first = 0; !chosen;) {
            ClearList();
            int shown = 0;
            for (; shown < kPerScreen && first + shown < count; ++shown)
                PrintAt(kListRow + shown, 0, PaymentLine(first + shown + 1, list->entries[at(first + shown + 1)]));
            const bool atEnd = first + shown >= count;
            if (atEnd) PrintAt(20, 0, "End of payment list.");
            PositionCursorAtAndClearLine(21, 0);
            const std::string t =
                UCase(Trim(EnterField("Enter NUMBER of payment, or press RETURN to continue (X to Exit): ", 3).text));
            if (t.empty()) {
                first = atEnd ? 0 : first + kPerScreen;
                continue;
            }
            if (t == "X") LeaveAfter(ch::ReversalRun::kPayment);
            const auto n = WholeNumber(t);
            if (!n || *n < 1 || *n > count) {
                Say("INVALID CHOICE", 2);
                continue;
            }
            chosen = static_cast<int>(*n);
        }
        const std::size_t index = at(*chosen);
        ClearList();
        PrintAt(kListRow, 0, PaymentLine(*chosen, list->entries[index]));
        PositionCursorAt(14, 0);
        if (!AskYesOrNoLine("Is this the payment you wish to reverse? ")) continue;

        ClearList();
        PrintAt(12, 23, "R e v e r s i n g   P a y m e n t");
        FilesLocks locks;
        if (!locks.Take()) continue;
        const ch::ReversalContext ctx{.patientRecord = record, .patientDoctor = list->patientDoctor,
                                      .diskNumber = list->disk, .workDate = b.WorkDate};
        int badDoctor = 0;
        const ch::ReversalRefusal r =
            ch::ReversePayment(list->entries, index, ctx, b.DoctorCount, ch::StandardFeeLookup(), &badDoctor);
        locks.Release();
        if (r == ch::ReversalRefusal::kChanged) {
            Say("This payment has changed since it was listed: nothing was reversed.", 4);
            continue;
        }
        if (r == ch::ReversalRefusal::kNoSuchDoctor) {
            PositionCursorAtAndClearLine(20, 0);
            doctors::ShowNoSuchDoctor(badDoctor);
            Pause(3);
            continue;
        }
        // One payment a start: the program starts again while payments remain.
        if (count > 1) {
            // The count was taken before the reversal, so 2 means one payment remains and the
            // program restarts, while 1 means none is left.
            PrintAt(23, 0, "A   M O M E N T   P L E A S E");
            Block().TransferCode = g_handOver;
            Chain(":QXCR");
        }
        LeaveAfter(ch::ReversalRun::kPayment);
    }
}

void Run()
{
    RequireCommonBlock("the reversal that charge entry and payment posting start");
    ChainCommon& b = Block();
    const HandOver h = ReadHandOver(b.TransferCode);
    // Must be saved before TransferCode is overwritten below, or a restarted payment run would
    // lose its original hand-over.
    g_handOver = b.TransferCode;
    // What the error report is given: the patient's record, and the owner
    // of the items read (the walk stops at an item of another patient).
    b.TransferText1 = Str(static_cast<long long>(h.record));
    b.TransferCode = b.TransferText1;
    ArmProgramErrorHandler();

    ClearScreen();
    PrintAt(22, 0, "UPD-3.4:9/06  ");
    Pause(2);
    // Catches a hand-over that gave no record number (0) as well as record 1, before any lock is
    // taken or file read.
    if (h.record < 2) {
        ClearScreen();
        Say("There are no transactions on file for this patient.", 4);
        LeaveAfter(h.run);
    }
    // RunPayment does not come back, as each way out of it chains to another program, so the next
    // line is reached only for charges and refunds.
    if (h.run == ch::ReversalRun::kPayment) RunPayment(h.record);
    RunChargeOrRefund(h.run, h.record);
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXCR", Run); }
