// QXDRLBL: the practice's short list of drugs with their dosage instructions
// ("LABEL.FIL" in the installation directory), and sheets of prescription
// labels for a drug and a doctor. Run from the shell in the installation
// directory; it reads the terminal and printer settings from SYSPAR itself
// and takes no group lock. Two terminals may share the file: an addition or
// a deletion reads the file again under an OS lock on it before it writes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/fieldedit.h"
#include "common/files.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "common/schema.h"
#include "reflists/codelist.h"
#include "reflists/listpage.h"
#include "shell/sysparam.h"

namespace {

using namespace qx;

constexpr std::string_view kLabelFile = "LABEL.FIL";
constexpr int kRecordLength = 60;
// Both Load and FreeRecord stop at this number: records past 400 are neither read nor handed out.
constexpr int kMaxRecords = 400;
// Limits the drug name and the instructions in AskText and is the entry width for the doctor's
// name, so that the three texts of a label fit the label columns.
constexpr std::size_t kFieldWidth = 25;
constexpr int kScreenLines = 18;
constexpr int kPrintedLines = 50;
constexpr std::string_view kMoment = "A   M O M E N T   P L E A S E   ";
// Where each of the four labels of a row starts.
constexpr std::size_t kLabelColumns[] = {0, 33, 70, 106};

// A record of "LABEL.FIL", "ss" (both "*" when deleted), with its number.
struct Drug {
    // This is the index number the user types. It stays the same when the list is sorted, so
    // numbers on the screen need not ascend.
    int record = 0;            // not stored: the record's number
    std::string name;          // up to 25
    std::string instructions;  // up to 25

    // The type is deduced so that one field list serves both a Drug being filled by a read and a
    // constant one being written. The record number is left out, which is why Load sets it after
    // each read.
    template <class Self>
    static auto Fields(Self& d)
    {
        return std::tuple{schema::S(d.name), schema::S(d.instructions)};
    }
};

// An OS lock on "LABEL.FIL" for one addition or deletion.
class FileGate {
public:
    // The lock sits on a descriptor of its own, apart from the record file number the program
    // reads and writes through.
    FileGate() : fd_(OpenRegularFile(HostPath(kLabelFile), O_RDONLY))
    {
        // Waits until another terminal has released its lock; there is no time limit.
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    // Releasing here means every return from Add or Delete gives the lock up, the early one for a
    // full list included.
    ~FileGate()
    {
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    // A copy would unlock and close the same descriptor a second time.
    FileGate(const FileGate&) = delete;
    FileGate& operator=(const FileGate&) = delete;

private:
    int fd_;
};

// Runs the menu over one open record file. The file is the authority and the two vectors are only
// a picture of it: Load rebuilds them after each menu answer, and again around each write.
// Pointers that Find returns lead into the live list, so they must not be used after a Load.
class Program {
public:
    // Never returns to its caller: each way out goes through End, with 1 when the settings are
    // incomplete and 0 after the menu.
    [[noreturn]] void Run();

private:
    void Load();
    int FreeRecord() const;
    // Takes the wide type WholeNumber yields, so a huge typed number is compared as it is instead
    // of being cut down to some valid index. Null when no live record has that number, deleted
    // ones included.
    const Drug* Find(long long record) const;
    void Title(std::string_view title);
    void ShowList(bool pauseAtEnd);
    void PrintList();
    void Add();
    void Delete();
    void Labels();
    std::string AskText(std::string_view prompt);

    int file_ = 0;
    // Counts live and deleted records together, as it is the number of the last record read.
    int records_ = 0;          // records in the file
    std::vector<Drug> live_;   // sorted by name
    std::vector<int> deleted_; // records holding "*", ascending
};

// Reads every record (up to 400) again; the live ones sorted by name.
void Program::Load()
{
    live_.clear();
    deleted_.clear();
    records_ = 0;
    for (int r = 1; r <= kMaxRecords; ++r) {
        Drug d;
        // The first read that fails ends the list, so a file of 12 records leaves the count at 12.
        if (!TrapFile(file_, [&] { schema::ReadSchema(file_, r, d); })) break;
        records_ = r;
        d.record = r;
        // A deleted record keeps its place in the file; only its number is remembered, for reuse.
        if (d.name == kDeletedField)
            deleted_.push_back(r);
        else
            live_.push_back(d);
    }
    // Names compare by character code, capitals before small letters. Drugs of equal name stay in
    // record order.
    std::stable_sort(live_.begin(), live_.end(),
                     [](const Drug& a, const Drug& b) { return a.name < b.name; });
}

// The lowest deleted record, else the record after the last; 0 when full.
int Program::FreeRecord() const
{
    // With records 5 and 9 deleted out of 12 the answer is 5; with none deleted it is 13; with 400
    // live records it is 0. The first element is the lowest because Load collects the numbers in
    // ascending order.
    if (!deleted_.empty()) return deleted_.front();
    return records_ < kMaxRecords ? records_ + 1 : 0;
}

const Drug* Program::Find(long long record) const
{
    for (const Drug& d : live_)
        if (d.record == record) return &d;
    return nullptr;
}

void Program::Title(std::string_view title)
{
    ClearScreen();
    // Centres the title on column 40: the 21 characters of the main menu's title start at column
    // 30.
    PositionCursorAt(2, 40 - static_cast<int>(title.size()) / 2);
    Print(title);
}

std::string Line(const Drug& d) { return FormatUsing("   ###\\)  &       & ", {d.record, d.name, d.instructions}); }

// The sorted list, a screen at a time.
void Program::ShowList(bool pauseAtEnd)
{
    ClearScreen();
    if (live_.empty()) {
        PositionCursorAt(10, 25);
        Print("THERE ARE NO DRUGS LISTED");
    }
    int lines = 0;
    for (const Drug& d : live_) {
        // Tested before a line is printed, so exactly 18 drugs cause no pause, while 40 pause
        // after the 18th and the 36th.
        if (lines == kScreenLines) {
            EnterField("Press RETURN to continue: ", 0);
            ClearScreen();
            lines = 0;
        }
        PrintStored(Line(d));
        NewLine();
        ++lines;
    }
    if (!live_.empty()) PrintLine("End of List");
    // Delete and Labels pass false because their own question for an index number follows the
    // list.
    if (pauseAtEnd) {
        PositionCursorAt(22, 1);
        EnterField("Press RETURN to continue: ", 0);
    }
}

void Program::PrintList()
{
    ClearScreen();
    PositionCursorAt(8, 28);
    Print("Place Paper In Printer");
    PositionCursorAt(10, 29);
    Print("Turn Printer On");
    PositionCursorAt(12, 27);
    InputLine("Press RETURN When Ready");
    PositionCursorAt(16, 16);
    Print("---   P R I N T I N G   D R U G   L I S T   ---");
    Flush();
    const std::string formFeed = FormFeed();
    const std::string rule(70, '=');
    // Starting with a full page makes the first drug print the first heading.
    int page = 0, lines = kPrintedLines;
    PrinterOn();
    auto header = [&] {
        // The feed goes out before every page but the first; the last page is ejected after the
        // loop. 120 drugs give pages of 50, 50 and 20.
        if (page > 0) Print(formFeed);
        ++page;
        Tab(25);
        PrintLine("D r u g   L a b e l   L i s t");
        Tab(64);
        PrintLine("P a g e   " + PrintNumber(static_cast<long long>(page)));
        PrintLine(rule);
        PrintLine("  INDEX  DRUG                            INSTRUCTIONS");
        PrintLine(rule);
        lines = 0;
    };
    // An empty list never enters the loop, so its single page gets its heading here.
    if (live_.empty()) header();
    for (const Drug& d : live_) {
        if (lines == kPrintedLines) header();
        // Padding the name to 32 characters keeps the instructions in one column under their
        // heading.
        PrintLine("  " + FormatUsing("#####", {d.record}) + "  " +
                  Left(d.name + std::string(32, ' '), 32) + d.instructions);
        ++lines;
    }
    Print(formFeed);
    PrinterOff();
}

// A stored text of at most 25 characters; the longer is refused.
std::string Program::AskText(std::string_view prompt)
{
    for (;;) {
        FieldAnswer a = EnterOpenField(prompt, 0);
        if (RefuseQuotes(a.text)) continue;
        if (a.PickList()) continue;
        // An overlong text is asked for again, not cut. An empty one is returned, and Add decides
        // what it means.
        if (a.text.size() > kFieldWidth) {
            Print("SORRY, ONLY 25 CHARACTERS ALLOWED - ");
            NewLine();
            continue;
        }
        return a.text;
    }
}

void Program::Add()
{
    for (;;) {
        Title("A d d   D r u g");
        // Spares the user typing an entry that cannot be stored. It settles nothing for the write,
        // since the test is made again under the lock.
        if (FreeRecord() == 0) {
            PositionCursorAt(10, 20);
            Print("The List of Drugs is FULL ");
            Pause(4);
            return;
        }
        PositionCursorAt(6, 10);
        const std::string name = AskText("Enter Drug Name:  ");
        // A blank name is the way out; blank instructions are accepted.
        if (Trim(name).empty()) return;
        PositionCursorAt(Cursor().row + 1, 10);
        const std::string instructions = AskText("Enter Instructions: ");
        PositionCursorAt(14, 10);
        PrintStored(name + "    " + instructions);
        PositionCursorAt(16, 10);
        if (!IsYes(EnterField("Is this correct?", 1).text)) continue;
        PositionCursorAt(18, 10);
        Print("MAKING A PERMANENT RECORD -- ");
        {
            // The lock covers the reload, the choice of the record and the write as one step. If
            // two terminals both see record 13 as free, the second waits, reloads, finds 13 taken
            // and gets 14.
            FileGate gate;
            Load();  // what another terminal wrote meanwhile
            const int r = FreeRecord();
            if (r == 0) {
                PositionCursorAt(20, 10);
                Print("The List of Drugs is FULL ");
                Pause(4);
                return;
            }
            schema::WriteSchema(file_, r, Drug{r, name, instructions});
            Load();
        }
        return;
    }
}

void Program::Delete()
{
    for (;;) {
        ShowList(false);
        if (live_.empty()) {
            PositionCursorAt(22, 1);
            EnterField("Press RETURN to continue: ", 0);
            return;
        }
        long long n = 0;
        for (;;) {
            const std::string a =
                Trim(EnterField("Enter the INDEX NUMBER of the Drug you wish to DELETE: ", 0).text);
            if (a.empty()) return;
            const std::optional<long long> k = WholeNumber(a);
            // Only the number of a live drug ends the loop; anything else repeats the question.
            if (k && Find(*k)) {
                n = *k;
                break;
            }
        }
        // A copy, not a pointer, because the Load below empties the list the pointer would lead
        // into.
        const Drug d = *Find(n);
        ClearScreen();
        PositionCursorAt(8, 10);
        PrintStored(Line(d));
        PositionCursorAt(10, 10);
        if (!IsYes(EnterField("Is this the one you wish to DELETE? ", 1).text)) continue;
        PositionCursorAt(12, 10);
        Print("I'M DELETING THIS DRUG NOW --       ");
        // Taken only after the user has confirmed, so no other terminal waits while somebody
        // thinks.
        FileGate gate;
        Load();
        // Deleted or replaced at another terminal meanwhile: left as it is.
        const Drug* now = Find(d.record);
        // The number alone does not identify the drug: once record 5 is freed, the next addition
        // anywhere reuses it. Both texts must still be those the user confirmed.
        if (now && now->name == d.name && now->instructions == d.instructions)
            schema::WriteSchema(file_, d.record, DeletedRecord<2>{});
        Load();
        return;
    }
}

// One line of a row of labels: the text four times at the label columns.
std::string LabelLine(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < std::size(kLabelColumns); ++i) {
        const bool last = i + 1 == std::size(kLabelColumns);
        // The columns give widths of 33, 37 and 36, and the fourth text is not padded. A text of
        // 25 characters therefore leaves at least 8 blanks before the next label.
        out += last ? text : Padded(text, kLabelColumns[i + 1] - kLabelColumns[i]);
    }
    return out;
}

void Program::Labels()
{
    ClearScreen();
    PositionCursorAt(8, 28);
    Print("Place labels in printer.");
    PositionCursorAt(10, 31);
    Print("Turn printer on.");
    PositionCursorAt(12, 27);
    EnterField("Press RETURN when ready: ", 0);
    PositionCursorAt(14, 10);
    std::string doctor;
    do {
        doctor = EnterStoredField("Enter Name of Doctor: ", static_cast<int>(kFieldWidth)).text;
    } while (doctor == kPickListAnswer);
    // Points into the live list until the printing ends, which holds because nothing called from
    // here on runs Load.
    const Drug* drug = nullptr;
    while (!drug) {
        ShowList(false);
        const std::string a = Trim(EnterField("Enter INDEX NUMBER of Drug: ", 0).text);
        if (a.empty()) return;
        const std::optional<long long> n = WholeNumber(a);
        // An unknown number leaves the pointer null, so the list is shown and asked for again.
        if (!n || !(drug = Find(*n))) continue;
        NewLine();
        PrintStored(Line(*drug));
        NewLine();
        if (!IsYes(EnterField("Is this the correct drug? ", 1).text)) drug = nullptr;
    }
    long long rows = 0;
    for (;;) {
        const std::string a = Trim(EnterField("How many rows of labels do you want? ", 0).text);
        if (a.empty()) return;
        const std::optional<long long> n = WholeNumber(a);
        // Zero and negative numbers are asked again; only an empty answer leaves without printing.
        if (n && *n > 0) {
            rows = *n;
            break;
        }
    }
    NewLine();
    Print("-- PRINTING LABELS --");
    Flush();
    PrinterOn();
    // Each row takes five lines, three of text and two blank, and carries four labels: 10 rows
    // make 40 labels on 50 lines.
    for (long long r = 0; r < rows; ++r) {
        PrintLine(LabelLine(drug->name));
        PrintLine(LabelLine(drug->instructions));
        PrintLine(LabelLine(doctor));
        PrintLine();
        PrintLine();
    }
    PrinterOff();
}

void Program::Run()
{
    ArmProgramErrorHandler();
    PrintLine("UPD-3.4:5/20");
    SysParams p;
    // Checked before the drug file is opened or created, so a start without complete settings
    // leaves no new file behind.
    if (ReadSysParams(p) < 3) {
        PrintLine("SYSPAR is missing or incomplete: run QXINIT in the installation directory");
        End(1);
    }
    CopyToBlock(p, Block());
    ClearScreen();
    PositionCursorAt(12, 24);
    Print(kMoment);
    Flush();
    file_ = FreeFileNumber();
    // A first run creates the file and so begins with an empty list.
    if (FileExists(kLabelFile))
        OpenRecordFile(kLabelFile, kRecordLength, file_);
    else
        CreateRecordFile(kLabelFile, kRecordLength, file_);
    PositionCursorAt(12, 1);
    ClearToEndOfScreen();
    PositionCursorAt(12, 20);
    Print("A   F E W   M O M E N T S   P L E A S E   ");
    PositionCursorAt(14, 14);
    Print("(I'm arranging these drugs into alphabetical order.)  ");
    Flush();
    Load();

    for (;;) {
        Title("D r u g   L a b e l s");
        PositionCursorAt(5, 20);
        Print("What do you wish to do: ");
        const char* items[] = {"VU)  View Drug List", "PR)  Print Drug List", "AD)  Add Drug",
                               "DE)  Delete Drug",    "PL)  Print Labels",    "EX)  Exit"};
        int row = 7;
        for (const char* item : items) {
            PositionCursorAt(row, 28);
            Print(item);
            row += 2;
        }
        PositionCursorAt(20, 20);
        // Only the first two characters count, so "ADD" works like "AD". An answer that matches no
        // entry shows the menu again.
        const std::string choice = Left(Normalised(EnterField("Please enter your choice: ", 0).text), 2);
        Load();  // the list as the file holds it now: another terminal may have changed it
        if (choice == "VU")
            ShowList(true);
        else if (choice == "PR")
            PrintList();
        else if (choice == "AD")
            Add();
        else if (choice == "DE")
            Delete();
        else if (choice == "PL")
            Labels();
        else if (choice == "EX")
            break;
    }
    CloseFile(file_);
    ClearScreen();
    End(0);
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXDRLBL", [] {
        Program program;
        program.Run();
    });
}
