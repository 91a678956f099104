// The cross-posting report: per primary physician, what the other (treating)
// doctors billed, adjusted and collected for his patients since the totals
// were last cleared (":CROSS"), and the clearing of those totals. The doctor
// file's lock, which every writer of ":CROSS" holds, is held from before the
// read to after the clear (or the answer not to clear), so nothing posted in
// between is cleared unseen.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "charges/cross.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/locks.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"

namespace {

using namespace qx;
namespace dr = qx::doctors;
using charges::CrossEntry;

constexpr int kCrossPtrLength = 31;
constexpr std::size_t kNameWidth = 28;  // the treating doctor's name, before the first amount

std::string CrossPtrFileName() { return OnDrive(Drive::SystemFiles, ":CROSSPTR"); }

struct CrossDate {
    std::string date;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.date)}; }
};

// ":CROSS" record 1: the date of the last clearing ("" without the file).
std::string SinceDate()
{
    if (!FileExists(charges::CrossFileName())) return {};
    ScopedRecordFile f(charges::CrossFileName(), charges::kCrossLength);
    std::string date;
    if (RecordCount(f.no()) >= 1) date = schema::ReadSchema<CrossDate>(f.no(), 1).date;
    f.Close();
    return date;
}

std::string Today() { return ReorderDate(Block().WorkDate); }

// The two name lines of doctor n (trimmed), or nothing for a doctor the
// file does not hold.
bool DoctorNames(int n, std::string& name, std::string& group)
{
    dr::Address a;
    try {
        a = dr::ReadAddress(n);
    } catch (const RtError& e) {
        if (e.code() != Err::EF && e.code() != Err::RE) throw;
        NoteTrapped(e);
        return false;
    }
    name = Trim(a.name);
    group = Trim(a.group);
    return true;
}

void PrintAmounts(std::int64_t billed, std::int64_t adjustments, std::int64_t payments)
{
    Tab(37);
    PrintUsing("######.##", {CentsToReal(billed)});
    Tab(53);
    PrintUsing("######.##", {CentsToReal(adjustments)});
    Tab(69);
    PrintUsing("######.##", {CentsToReal(payments)});
    PrintLine();
}

void PrintPage(int primary, int count, const std::vector<CrossEntry>& entries, const std::string& since)
{
    std::string name, group;
    bool known = false;
    OnScreenWhilePrinting([&] {
        known = DoctorNames(primary, name, group);
        if (!known) {
            PositionCursorAtAndClearLine(16, 1);
            dr::ShowNoSuchDoctor(primary);
        }
    });
    PrintLine();
    Tab(21);
    PrintLine("C R O S S   P O S T I N G   R E P O R T");
    PrintLine();
    PrintLine("    PRIMARY PHYSICIAN:  #" + std::to_string(primary));
    Tab(5);
    PrintLine(known ? name : std::string());
    Tab(5);
    PrintLine(known ? group : std::string());
    Tab(5);
    PrintLine(since + " - " + Today());
    PrintLine(std::string(79, '-'));
    PrintLine("    TREATING PHYSICIAN                  BILLED       ADJUSTMENTS      PAYMENTS");
    PrintLine(std::string(79, '-'));
    std::int64_t billed = 0, adjustments = 0, payments = 0;
    for (const CrossEntry& e : entries) {
        std::string treating;
        std::string unused;
        if (!(e.treating >= 1 && e.treating <= count && DoctorNames(e.treating, treating, unused))) treating.clear();
        Print("    " + FormatUsing("##  &", {e.treating, Left(treating, kNameWidth)}));
        PrintAmounts(e.billed, e.adjustments, e.payments);
        billed += e.billed;
        adjustments += e.adjustments;
        payments += e.payments;
    }
    for (int col : {34, 50, 66}) {
        Tab(col);
        Print(std::string(12, '='));
    }
    PrintLine();
    Tab(34);
    PrintUsing("$$###,###.##", {CentsToReal(billed)});
    Tab(50);
    PrintUsing("$$###,###.##", {CentsToReal(adjustments)});
    Tab(66);
    PrintUsing("$$###,###.##", {CentsToReal(payments)});
    PrintLine();
    Print(FormFeed());
}

// Both files made anew through a temporary file each: ":CROSS" dated today
// with no entries, ":CROSSPTR" pointing at its record 2.
void Clear()
{
    PositionCursorAtAndClearLine(22, 10);
    Print("I'm clearing these totals now.  ");
    Flush();
    const std::string cross = EncodeRecord("s", {Today()}, charges::kCrossLength);
    if (!ReplaceFile(HostPath(charges::CrossFileName()), cross)) Raise(Err::DW);
    const std::string ptr = EncodeRecord("r", {2.0}, kCrossPtrLength);
    if (!ReplaceFile(HostPath(CrossPtrFileName()), ptr)) Raise(Err::DW);
}

void Report()
{
    HeldLock lock = AcquireLock(dr::kLockName, dr::kLockGroup);
    if (!lock) return;
    try {
        ClearScreen();
        PositionCursorAt(12, 10);
        Print("I ' m   r e a d i n g  t h e   c r o s s   p o s t i n g   t o t a l s");
        Flush();
        const int count = notes::ReadDoctorCount();
        const std::string since = SinceDate();
        std::map<int, std::vector<CrossEntry>> byPrimary;
        for (const CrossEntry& e : charges::ReadCross())
            if (e.primary >= 1 && e.primary <= count) byPrimary[e.primary].push_back(e);
        if (byPrimary.empty()) {
            PositionCursorAtAndClearLine(14, 5);
            Print("THERE ARE NO CROSS POSTED TRANSACTIONS SINCE  " + since);
        } else {
            PositionCursorAtAndClearLine(14, 27);
            Print("- -   P R I N T I N G   - -");
            Flush();
            PrinterOn();
            for (const auto& [primary, entries] : byPrimary) PrintPage(primary, count, entries, since);
            PrinterOff();
        }
        PositionCursorAtAndClearLine(20, 10);
        if (Confirm("Shall I CLEAR these cross posting totals? ")) Clear();
    } catch (...) {
        // Nothing is left half-done here (each file is replaced whole), so
        // posting may go on at once.
        lock.Release();
        throw;
    }
    lock.Release();
}

void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    ClearScreen();
    PositionCursorAt(22, 0);
    Print("UPD-3.4:10/10 ");
    PositionCursorAt(2, 20);
    Print("C r o s s   P o s t i n g   R e p o r t");
    PositionCursorAt(9, 19);
    Print("P l a c e   p a p e r   i n   p r i n t e r .");
    PositionCursorAt(11, 19);
    Print("      T u r n   p r i n t e r   o n .");
    PositionCursorAt(13, 16);
    if (Normalised(InputLine("P r e s s   R E T U R N   w h e n   r e a d y : ")) != "X") Report();
    Chain(":QXMSLT");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXCP", [] { Run(); }); }
