// The billing and collections report: each doctor's practice totals (billing,
// collections and adjustments for today, the month and the year, and each
// category's share) viewed or printed, for one doctor, a list, every doctor
// or their sum. Run unattended when the caller hands over which doctors to
// print. In the corrections mode ("CB") it goes on to the totals editor.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "reports/doctortotals.h"
#include "reports/practicetotals.h"
#include "shell/settings.h"

namespace {

using namespace qx;
namespace dr = qx::doctors;
namespace tt = qx::totals;

// A page: one doctor, or several summed.
struct Page {
    std::vector<int> doctors;
    std::string title;           // "DOCTOR #n" or "DOCTORS: " and the list
    std::string name, group;     // one doctor's name lines
    tt::DoctorTotals totals;
};

struct ReportState {
    int count = 0;               // doctors in ":NOTES" record 2
    bool corrections = false;    // "CB"
    std::string stateAid;        // "-cal" or ""
};
ReportState g_report;

// Doctor n's name lines; nothing for a doctor outside 1..count or one the
// file does not hold whole.
std::optional<dr::Address> Doctor(int n)
{
    if (n < 1 || n > g_report.count) return std::nullopt;
    try {
        dr::Address a = dr::ReadAddress(n);
        tt::ReadDoctorTotals(n);
        return a;
    } catch (const RtError& e) {
        if (e.code() != Err::EF && e.code() != Err::RE) throw;
        NoteTrapped(e);
        return std::nullopt;
    }
}

bool Deleted(const dr::Address& a) { return Trim(a.name) == "*"; }

std::string Centred(std::string_view s)
{
    const std::string t = ShownText(Trim(s));
    return std::string(t.size() < 80 ? (80 - t.size()) / 2 : 0, ' ') + t;
}

std::string Amount(std::int64_t cents) { return FormatUsing("######.##", {CentsToReal(cents)}); }

std::string Percent(double p)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, p < 0 ? "%5.1f" : "%6.1f", p);
    return buf;
}

void PrintTotalsPage(const Page& p)
{
    const std::string& w = Block().WorkDate;
    PrintLine();
    Tab(35);
    PrintLine(p.title);
    PrintLine(Centred(p.name));
    PrintLine(Centred(p.group));
    PrintLine();
    Tab(29);
    PrintLine("Practice Totals as of: " + ReorderDate(w));
    struct Row {
        const char* label;
        std::int64_t cents;
    };
    const tt::DoctorTotals& t = p.totals;
    const Row rows[] = {
        {"Today's Billing:", t.At(tt::kBilling, tt::kToday)},
        {"Month To Date Billing:", t.At(tt::kBilling, tt::kMonth)},
        {"Year To Date Billing:", t.At(tt::kBilling, tt::kYear)},
        {"Today's Collections:", tt::Collections(t, tt::kToday)},
        {"Month To Date Collections:", tt::Collections(t, tt::kMonth)},
        {"Year To Date Collections:", tt::Collections(t, tt::kYear)},
        {"Today's Adjustments:", tt::Adjustments(t, tt::kToday)},
        {"Month To Date Adjustments:", tt::Adjustments(t, tt::kMonth)},
        {"Year To Date Adjustments:", tt::Adjustments(t, tt::kYear)},
    };
    for (int i = 0; i < 9; ++i) {
        if (i % 3 == 0) PrintLine();
        Tab(21);
        Print(rows[i].label);
        Tab(54);
        PrintLine(FormatUsing("$$######.##", {CentsToReal(rows[i].cents)}));
    }
}

std::string Label(std::string_view text) { return Padded(text, 19); }

void PrintBreakdown(const tt::DoctorTotals& t)
{
    const std::string medi = "Medi" + g_report.stateAid;
    struct Row {
        std::string label;
        tt::Category category;
    };
    const Row rows[] = {
        {"Personal Checks    ", tt::kPersonalChecks}, {"Insurance          ", tt::kInsurance},
        {"Medicare           ", tt::kMedicare},       {Label(medi), tt::kStateAid},
        {"Cash               ", tt::kCash},           {"Indus. Insur.      ", tt::kIndustrial},
        {"Agency Collec.     ", tt::kAgency},         {"Charge Cards       ", tt::kChargeCards},
        {Label("Adjust: " + medi), tt::kAdjustStateAid}, {"Adjust: Medicare   ", tt::kAdjustMedicare},
        {"Adjust: Col. Agcy  ", tt::kAdjustAgency},   {"Adjust: Cat. #1    ", tt::kAdjust1},
        {"Adjust: Cat. #2    ", tt::kAdjust2},
    };
    PrintLine(Centred("Breakdown of Collections and Adjustments"));
    PrintLine();
    Print("Category");
    Tab(28);
    Print("Today");
    Tab(49);
    Print("MTD");
    Tab(70);
    PrintLine("YTD");
    PrintLine();
    for (const Row& r : rows) {
        Print(r.label);
        int col = 20;
        for (int period = 0; period < tt::kPeriodCount; ++period, col += 21) {
            const auto p = static_cast<tt::Period>(period);
            Tab(col);
            Print(Amount(t.At(r.category, p)) + "(" + Percent(tt::Share(t, r.category, p)) + "%)");
        }
        PrintLine();
    }
}

void PrintPage(const Page& p)
{
    PrintTotalsPage(p);
    PrintLine();
    PrintBreakdown(p.totals);
    PrintLine();
    PrintLine("NOTE:  COLLECTION TOTALS ASSUME ALL CROSS PAYMENTS");
    PrintLine("       BETWEEN TREATING PHYSICIANS HAVE BEEN MADE.");
    Print(FormFeed());
}

// ":NOTES" record 1 after a printed run: the working date and the next-free
// counts of the patient master's transaction and payment files.
void RecordPrintedRun()
{
    const patients::PmasHeader h = patients::PatientMaster().ReadHeader();
    notes::WriteBillingRun(Block().WorkDate, static_cast<double>(h.trans + h.trans2 + h.pay));
}

Page OneDoctor(int n, const dr::Address& a)
{
    Page p;
    p.doctors = {n};
    p.title = "DOCTOR #" + std::to_string(n);
    p.name = a.name;
    p.group = a.group;
    p.totals = tt::ReadDoctorTotals(n);
    return p;
}

void ShowNoSuchDoctor(int n)
{
    PositionCursorAtAndClearLine(20, 5);
    tt::ShowMissingDoctor(n);
}

std::string Joined(const std::vector<int>& v)
{
    std::string s;
    for (int n : v) s += (s.empty() ? "" : ",") + std::to_string(n);
    return s;
}

// The doctors of a typed comma list; nothing (the message shown) when one is
// no doctor of the practice.
std::optional<std::vector<int>> DoctorList(const std::string& list)
{
    std::vector<int> v;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string item = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const auto n = WholeNumber(item);
        const int number = n && *n >= 0 && *n <= 9999 ? static_cast<int>(*n) : 0;
        if (!n || !Doctor(number)) {
            ShowNoSuchDoctor(number);
            return std::nullopt;
        }
        v.push_back(number);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return v;
}

std::vector<int> EveryDoctor()
{
    std::vector<int> v;
    for (int n = 1; n <= g_report.count; ++n)
        if (const auto a = Doctor(n); a && !Deleted(*a)) v.push_back(n);
    return v;
}

Page Sum(const std::vector<int>& doctors, const std::string& list)
{
    Page p;
    p.doctors = doctors;
    p.title = "DOCTORS: " + list;
    for (int n : doctors) p.totals += tt::ReadDoctorTotals(n);
    return p;
}

// The pages of a typed answer; nothing when it names no doctor.
std::optional<std::vector<Page>> Pages(const std::string& typed)
{
    const std::string t = UCase(Trim(typed));
    std::vector<Page> pages;
    if (t == "ALL") {
        for (int n : EveryDoctor()) pages.push_back(OneDoctor(n, *Doctor(n)));
    } else if (t == "TOTAL") {
        const std::vector<int> v = EveryDoctor();
        pages.push_back(Sum(v, Joined(v)));
    } else if (t.rfind("TOTAL ", 0) == 0) {
        const std::string list = Trim(t.substr(6));
        const auto v = DoctorList(list);
        if (!v) return std::nullopt;
        pages.push_back(Sum(*v, list));
    } else {
        const auto v = DoctorList(t);
        if (!v) return std::nullopt;
        for (int n : *v) pages.push_back(OneDoctor(n, *Doctor(n)));
    }
    if (pages.empty()) return std::nullopt;
    return pages;
}

void Title()
{
    ClearScreen();
    PositionCursorAt(2, 12);
    Print("B i l l i n g   &   C o l l e c t i o n s   R e p o r t");
}

void PrintRun(const std::vector<Page>& pages)
{
    Title();
    PositionCursorAt(9, 19);
    Print("P l a c e   p a p e r   i n   p r i n t e r .");
    PositionCursorAt(11, 19);
    Print("T u r n   p r i n t e r   o n .");
    // The answer may be the access word, so it is never shown; Esc does not
    // answer.
    FieldAnswer typed;
    do {
        PositionCursorAtAndClearLine(13, 8);
        typed = EnterMaskedField("P r e s s   E N T E R   w h e n   r e a d y   (X to Exit):  ");
    } while (typed.esc);
    const std::string& answer = typed.text;
    if (!g_report.corrections && Normalised(answer) == "X") return;
    const std::string& word = LoadInstallationSettings().accessWord;
    if (word.empty() || answer != word) {
        PrinterOn();
        for (const Page& p : pages) PrintPage(p);
        PrinterOff();
    }
    RecordPrintedRun();
}

void ViewRun(const std::vector<Page>& pages)
{
    for (const Page& p : pages) {
        ClearScreen();
        PrintTotalsPage(p);
        PositionCursorAt(22, 10);
        WaitForReturn("Press ENTER for Breakdown of Collections and Adjustments:");
        ClearScreen();
        PrintLine();
        PrintBreakdown(p.totals);
        PositionCursorAt(22, 10);
        WaitForReturn("Press ENTER to continue:");
    }
}

// PR or VU for the pages; an empty answer goes back to the doctor prompt.
void Choose(const std::vector<Page>& pages)
{
    for (;;) {
        Title();
        PositionCursorAt(7, 20);
        Print("What Do You Wish To Do: ");
        PositionCursorAt(10, 25);
        Print("PR)  Print-Out Practice Totals");
        PositionCursorAt(12, 25);
        Print("VU)  View Practice Totals");
        PositionCursorAt(16, 20);
        const std::string choice = UCase(Trim(EnterFieldWithHelp("Please enter your choice:", 2)));
        if (choice.empty()) return;
        if (choice == "PR") return PrintRun(pages);
        if (choice == "VU") return ViewRun(pages);
    }
}

// The unattended hand-over: character i "1" prints doctor i. Taken only as
// "0"s and "1"s, at most one a doctor, naming at least one; anything else is
// a left-over (an error report leaves "0").
std::optional<std::vector<int>> Unattended(const std::string& text)
{
    if (text.empty() || static_cast<int>(text.size()) > g_report.count) return std::nullopt;
    std::vector<int> v;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '0' && text[i] != '1') return std::nullopt;
        if (text[i] == '1') v.push_back(static_cast<int>(i) + 1);
    }
    if (v.empty()) return std::nullopt;
    return v;
}

void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    ChainCommon& b = Block();
    g_report.corrections = TakePracticeTotalsMode().corrections;
    g_report.count = notes::ReadDoctorCount();
    if (g_report.count > dr::kMaxDoctors) g_report.count = dr::kMaxDoctors;
    g_report.stateAid = tt::StateAidSuffix();
    const auto unattended = Unattended(b.TransferText1);
    b.TransferText1.clear();
    if (unattended) {
        PrinterOn();
        for (int n : *unattended)
            if (const auto a = Doctor(n)) PrintPage(OneDoctor(n, *a));
        PrinterOff();
        RecordPrintedRun();
        Chain(":QXSTART");
    }
    for (;;) {
        Title();
        PositionCursorAt(22, 0);
        Print("UPD-3.4:4/16 ");
        PositionCursorAt(8, 20);
        const std::string typed = InputLine("Enter Doctor Number: ");
        if (Trim(typed).empty()) break;
        if (const auto pages = Pages(typed)) Choose(*pages);
    }
    if (g_report.corrections) {
        b.ErrorLine = 0;
        Chain(":QXCHBR");
    }
    Chain(":QXMSLT");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXBR", [] { Run(); }); }
