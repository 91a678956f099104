// Batch charges, first stage: up to 20 patients chosen by name or number,
// then the hand-over of their records to the second stage, which enters
// one set of charges for all of them. Writes no file.
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charges/codedialogue.h"
#include "charges/endoftask.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "reflists/proccodes.h"

namespace {

namespace ch = qx::charges;
namespace pc = qx::proccodes;
namespace pt = qx::patients;
using qx::Block;
using qx::Print;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

// Twenty patients fill rows 3 to 22 exactly. A larger number would run into the question rows, and
// the text of the refusal message in Add names 20 as well.
constexpr std::size_t kMostPatients = 20;
constexpr int kListRow = 3;     // the list: rows 3-22
constexpr int kQuestionRow = 23;  // questions and messages: rows 23-24

// The record number identifies the patient for the duplicate check and is what the second stage
// receives; the patient record serves the list on the screen.
struct Chosen {
    long record = 0;
    pt::PatientRecord r;
};
// Kept in the order of entry, which becomes the order of the record numbers handed over. Line
// numbers on the screen are the index plus one.
std::vector<Chosen> g_chosen;
int gDisk = 1;

void Title()
{
    qx::ClearScreen();
    PrintAt(0, 26, "A d d i n g   C h a r g e s");
    PrintAt(1, 0, std::string(79, '-'));
    PrintAt(2, 26, "  B A T C H   M E T H O D  ");
}

// Repaints everything from g_chosen, so it can be called after any message or change.
void ShowList()
{
    Title();
    for (std::size_t i = 0; i < g_chosen.size(); ++i) {
        const pt::PatientRecord& r = g_chosen[i].r;
        PrintAt(kListRow + static_cast<int>(i), 0, ch::Right(std::to_string(i + 1), 2) + ") ");
        qx::PrintStored(ch::Fit(r.name, 20) + " " + ch::Fit(r.address, 22) + " " + r.zip + " " + r.birthDate + " " +
                        r.doctor + " " + r.dxList);
    }
    // The closing rule goes on the row below the last patient; with 20 patients that would be row
    // 23, where the questions are, so it is left out.
    if (!g_chosen.empty() && g_chosen.size() < kMostPatients) PrintAt(kListRow + static_cast<int>(g_chosen.size()), 0, std::string(79, '-'));
}

// Shows a message and waits for RETURN, then clears both rows so that the next question does not
// stand beside old text.
void Pressed(std::string_view first, std::string_view prompt)
{
    qx::PositionCursorAtAndClearLine(kQuestionRow, 0);
    Print(first);
    qx::PositionCursorAtAndClearLine(ch::kMessageRow, 0);
    qx::WaitForReturn(prompt);
    qx::PositionCursorAtAndClearLine(kQuestionRow, 0);
    qx::PositionCursorAtAndClearLine(ch::kMessageRow, 0);
}

// The names and numbers of one answer: split at ","; after a name, ", "
// followed by a letter continues it ("SMITH, JOHN" is one name).
std::vector<std::string> SplitPatients(const std::string& typed)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = typed.find(',', at);
        std::string piece = typed.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // The piece before must not be a number, so "123, JONES" stays two entries. The cast is
        // needed because isalpha is undefined for negative char values.
        const bool continues = !out.empty() && piece.size() >= 2 && piece[0] == ' ' && std::isalpha(static_cast<unsigned char>(piece[1])) &&
                               !ch::IsDigits(Trim(out.back()));
        if (continues) {
            out.back() += "," + piece;
        } else {
            out.push_back(piece);
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Trimming waits until here because the leading blank is what marks a continued name. Empty
    // pieces drop out, so "12,,15" gives two entries.
    std::vector<std::string> trimmed;
    for (const std::string& s : out)
        if (!Trim(s).empty()) trimmed.push_back(Trim(s));
    return trimmed;
}

// One name or number: the patient's record, or 0 after its message.
long Find(const std::string& item)
{
    if (ch::IsDigits(item)) {
        const long n = static_cast<long>(qx::Val(item));
        if (n >= 1 && pt::PatientNumberExists(n)) return pt::RecordOfPatient(n);
        Pressed("Sorry, Patient " + item + " does not exist", "Please make a note of this patient.  Press RETURN  to continue: ");
        return 0;
    }
    const std::string n = pt::SearchPatientByName(UCase(item));
    return n.empty() ? 0 : pt::RecordOfPatient(static_cast<long>(qx::Val(n)));
}

// Takes the entries one after another, so those before a failed one stay chosen and those after it
// are still tried.
void Add(const std::vector<std::string>& items)
{
    std::vector<std::string> notTaken;
    for (const std::string& item : items) {
        // Once the list is full, further entries are not looked up but collected for the message
        // at the end. With 19 chosen and three valid new names typed, one is taken and two are
        // reported.
        if (g_chosen.size() >= kMostPatients) {
            notTaken.push_back(item);
            continue;
        }
        const long rec = Find(item);
        ShowList();
        if (rec == 0) continue;
        bool already = false;
        // Compared by record number, so a patient entered once by name and once by number is
        // recognized as the same.
        for (const Chosen& c : g_chosen) already = already || c.record == rec;
        if (already) {
            Pressed("Sorry, Patient " + std::to_string(pt::PatientOfRecord(rec)) + " has already been entered!!!",
                    "Please press RETURN to continue: ");
            continue;
        }
        pt::PatientMaster m;
        g_chosen.push_back({rec, m.Read(rec).record});
        ShowList();
    }
    if (notTaken.empty()) return;
    qx::ClearScreen();
    PrintAt(4, 10, "Sorry, only 20 patients may be Batched at a time.");
    PrintAt(6, 10, " PLEASE NOTE: Patient(s):  ");
    int row = 7;
    for (const std::string& n : notTaken) {
        // The row stops at 19 so that the closing line stays at row 20 or above and the prompt on
        // row 22 remains free.
        PrintAt(std::min(row++, 19), 16, "");
        qx::PrintStored(n);
    }
    PrintAt(std::min(row + 1, 20), 10, " MUST BE RE-ENTERED. ");
    qx::PositionCursorAtAndClearLine(22, 0);
    qx::WaitForReturn("Press RETURN AFTER NOTING THE ABOVE PATIENTS FOR RE-ENTRY: ");
    ShowList();
}

// Called after every addition and repeated until a blank answer, so several patients can be taken
// out in turn.
void RemoveLines()
{
    for (;;) {
        qx::PositionCursorAtAndClearLine(kQuestionRow, 0);
        Print("If you have incorrectly entered a");
        const std::string t = Trim(ch::Ask(kQuestionRow + 1, "patient above, enter the LINE NUMBER: ", 2).text);
        qx::PositionCursorAtAndClearLine(kQuestionRow, 0);
        qx::PositionCursorAtAndClearLine(kQuestionRow + 1, 0);
        if (t.empty()) return;
        // Text that is not a number becomes 0 and falls out of range, which asks again without
        // touching the list.
        const int n = ch::IsDigits(t) ? qx::ValInt(t) : 0;
        if (n < 1 || n > static_cast<int>(g_chosen.size())) continue;
        qx::PositionCursorAtAndClearLine(kQuestionRow, 0);
        if (qx::AskYesOrNoField("Is this the Patient that shouldn't have been entered? ", 3))
            g_chosen.erase(g_chosen.begin() + (n - 1));
        ShowList();
    }
}

// Builds a string of list numbers: with lists 2 and 4 found it is "124". List 1 is entered without
// a check. A string already in the common block is kept, so the files are looked for only while it
// is empty.
void SetFeeListsPresent()
{
    qx::ChainCommon& b = Block();
    if (!b.FeeListsPresent.empty()) return;
    std::string present = "1";
    for (const pc::FeeList& l : pc::kFeeLists)
        if (l.Number > 1 && pc::FeeListExists(l)) present += std::to_string(l.Number);
    b.FeeListsPresent = present;
}

// Alternates between adding and removing until a blank answer or Esc. That ends the choice: with
// nobody chosen it leaves charge entry, otherwise it chains to the second stage.
void Run()
{
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler();
    SetFeeListsPresent();
    {
        pt::PatientMaster m;
        gDisk = m.ReadHeader().diskNo;
    }
    ShowList();
    for (;;) {
        const qx::FieldAnswer a = ch::Ask(kQuestionRow, "Enter Patient Name(s) or Number(s): ", 0);
        const std::string t = Trim(a.text);
        if (t.empty() || a.esc) {
            if (g_chosen.empty())
                ch::LeaveChargeEntry({{"PP", "PP)  Post Payments"}, {"PL", "PL)  Patient Ledger"},
                                      {"NP", "NP)  New Patients"}});
            qx::PositionCursorAtAndClearLine(ch::kMessageRow, 0);
            Print("A   M O M E N T   P L E A S E");
            std::string records;
            // Joins the record numbers with commas, such as "12,57,103"; the second stage splits
            // the text at the same character.
            for (const Chosen& c : g_chosen) records += (records.empty() ? "" : ",") + std::to_string(c.record);
            Block().TransferText1 = records;
            qx::Chain(Block().ProgramDrive + ":QXBA2");
        }
        Add(SplitPatients(t));
        RemoveLines();
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXBA", [] { Run(); }); }
