// Drug treatments and allergies: the twin programs' menus, the entry of drug
// codes with the pick list, index references and new codes, the pending
// list and its changes, the recording, the discontinuing of a treatment, and
// the view and print of a patient's entries.
#include "patients/clinicalentry.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/picklist.h"
#include "common/printing.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/clinical.h"
#include "patients/insured.h"
#include "patients/lookup.h"

namespace qx::patients {

// Leaves the ":PMAS" record number as decimal text in the common block, where TakeClinicalPatient
// of the next program picks it up.
void PutClinicalPatient(long record)
{
    ChainCommon& b = Block();
    b.TransferCode = std::to_string(record);
    // What an error report or another program left there would make QXDT
    // take it for a hand-over from charge entry: another patient, and the
    // way back to charge entry.
    b.TransferText1.clear();
}

ClinicalHandOver TakeClinicalPatient(bool drugTreatments)
{
    const ChainCommon& b = Block();
    ClinicalHandOver h;
    // Only the drug program looks at TransferText1, and there it wins over TransferCode. The
    // allergy program ignores it, so it can never be marked as coming from charge entry.
    if (drugTreatments && !Trim(b.TransferText1).empty()) {
        h.fromCharges = true;
        h.record = static_cast<long>(Val(b.TransferText1));
    } else {
        h.record = static_cast<long>(Val(b.TransferCode));
    }
    return h;
}

// Gathers all the screens and the printout need of the patient in one go. The header is read first
// because both the live-patient test and the displayed patient number depend on it.
std::optional<ClinicalPatient> ReadClinicalPatient(long record, Loc loc)
{
    PatientMaster m(loc);
    const PmasHeader h = m.ReadHeader(loc);
    if (!IsLivePatient(m, h, record, loc)) return std::nullopt;
    ClinicalPatient p;
    p.record = record;
    p.r = m.Read(record, loc).record;
    p.disk = h.diskNo;
    p.cityLine = PatientCityLine(p.r, loc);
    return p;
}

namespace {

std::string NumberForm(const ClinicalPatient& p)
{
    return PatientDisplayNumber(static_cast<int>(p.r.Number(&PatientRecord::doctor)), p.disk,
                                PatientOfRecord(p.record));
}

}  // namespace

void ShowClinicalPatient(const ClinicalPatient& p)
{
    PositionCursorAt(1, 0);
    Print("Patient # ");
    ReverseOn();
    Print(" " + NumberForm(p) + " ");
    ReverseOff();
    // The empty PrintAt only places the cursor; PrintStored then writes the stored text from
    // there.
    PrintAt(2, 0, "");
    PrintStored(Trim(p.r.name));
    PrintAt(3, 0, "");
    PrintStored(Trim(p.r.address));
    PrintAt(4, 0, "");
    PrintStored(p.cityLine);
}

namespace {

constexpr int kCodeRow = 19;
constexpr int kMessageRow = 24;
// Pending lines start at row 7, so ten of them end at row 16, above the code prompt. With more
// than 12 the list would run into kCodeRow.
constexpr std::size_t kMostPending = 10;

// One entry of the pending list: the drug and, for a treatment, its dates
// and dosage.
struct Pending {
    std::string code{}, name{};
    int drug = 0;
    std::string prescribed{}, discontinued{}, dosage{};
};

// The state of one program run, shared by nearly all functions below. `drugs` decides between the
// two programs wherever they differ; `pending` holds entries that are not yet on disk.
struct ClinicalRun {
    bool drugs = false;                // QXDT; else QXAG
    ClinicalPatient patient;
    bool fromCharges = false;
    std::vector<int> allergies{};      // QXDT: the drug indexes of every allergy
    std::vector<Pending> pending{};
    bool printerAsked = false;
};
// Kept at namespace level so that the error handler, a lambda without captures, can reach the
// patient record too.
ClinicalRun g_run;

long Patient() { return PatientOfRecord(g_run.patient.record); }

// Cuts or pads to exactly `w` characters, which is what keeps the columns of a listing in line.
std::string Fit(std::string_view v, std::size_t w)
{
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

// `n` right-aligned in `w` places.
std::string Aligned(std::size_t n, std::size_t w)
{
    // A number wider than `w` is kept whole, not cut.
    std::string s = std::to_string(n);
    return s.size() < w ? std::string(w - s.size(), ' ') + s : s;
}

// An empty name stands for an index whose code is gone or unreadable; the entry is still listed,
// with the name left blank.
std::string DrugName(int index)
{
    const std::optional<CodeRecord> d = ReadDrug(index);
    return d ? Trim(d->Text) : std::string();
}

void ClearFrom(int row)
{
    PositionCursorAt(row, 0);
    ClearToEndOfScreen();
}

void Message(std::string_view text, double rounds, int col = 0)
{
    ShowOnMessageLine(text, rounds, kMessageRow, col);
}

FieldAnswer Ask(int row, int col, std::string_view prompt, int width)
{
    PositionCursorAtAndClearLine(row, col);
    return EnterStoredField(prompt, width);
}

// "Y" or "N" (either case) at (row, col), asked until it is one of them.
bool YesOrNo(int row, int col, std::string_view question)
{
    PositionCursorAtAndClearLine(row, col);
    return AskYesOrNoField(question);
}

// A treatment as one line: the dates, the name padded to 20, the dosage.
std::string TreatmentLine(const std::string& prescribed, const std::string& discontinued,
                          const std::string& name, const std::string& dosage)
{
    return ReorderDate(prescribed) + " - " + ReorderDate(discontinued) + "   " + Fit(name, 20) + " " +
           Fit(dosage, kDosageWidth);
}

std::string TreatmentLine(const DrugTreatment& t)
{
    return TreatmentLine(t.prescribed, t.discontinued, DrugName(t.drug), t.dosage);
}

// An allergy has no dates or dosage, so its line is the name alone.
std::string PendingLine(const Pending& e)
{
    return g_run.drugs ? TreatmentLine(e.prescribed, e.discontinued, e.name, e.dosage) : e.name;
}

// ---------------------------------------------------------------------------
// The screen: title, patient, allergies (QXDT), menu.
// ---------------------------------------------------------------------------

void Title()
{
    ClearScreen();
    if (g_run.drugs) {
        PrintAt(0, 25, "D r u g   T r e a t m e n t s");
        PrintAt(1, 25, "-----------------------------");
    } else {
        PrintAt(0, 25, "      A l l e r g i e s      ");
        PrintAt(1, 25, "      -----------------      ");
    }
}

void ShowAllergies()
{
    if (g_run.allergies.empty()) return;
    PrintAt(3, 25, "Allergies:");
    const std::size_t n = g_run.allergies.size();
    // Five columns of three codes; with more than 15 the last place says so.
    const std::size_t shown = n > 15 ? 14 : n;
    for (std::size_t k = 0; k < shown; ++k) {
        const std::optional<CodeRecord> d = ReadDrug(g_run.allergies[k]);
        PrintAt(3 + static_cast<int>(k % 3), 37 + 8 * static_cast<int>(k / 3), "");
        PrintStored(d ? Trim(d->Code) : std::string());
    }
    if (n > 15) PrintAt(5, 69, "(more) ");
}

void Screen()
{
    Title();
    ShowClinicalPatient(g_run.patient);
    if (g_run.drugs) ShowAllergies();
}

// Keeps the drug indexes only. Allergic compares these numbers, so the warning does not depend on
// a code or name still being readable.
void LoadAllergies()
{
    g_run.allergies.clear();
    for (const auto& a : ReadAllergies(Patient())) g_run.allergies.push_back(a.entry.drug);
}

bool Allergic(int drug)
{
    return std::find(g_run.allergies.begin(), g_run.allergies.end(), drug) != g_run.allergies.end();
}

// Hands control to the program this one was entered from, and does not return. On the way to
// charge entry the hand-over text is emptied, so it is not taken for a new one later.
[[noreturn]] void ChainBack()
{
    ChainCommon& b = Block();
    if (g_run.fromCharges) {
        b.TransferText1.clear();
        Chain(b.ProgramDrive + ":QXAC");
    }
    // Clears the rows of the allergy codes from column 25 on and puts a new title over the old.
    // The patient's lines at the left stay on the screen for the next program.
    for (int row = 3; row <= 5; ++row) PositionCursorAtAndClearLine(row, 25);
    PrintAt(0, 25, "  C l i n i c a l   D a t a  ");
    PrintAt(1, 25, "  -------------------------  ");
    Flush();
    Chain(b.ProgramDrive + ":QXCD");
}

// ---------------------------------------------------------------------------
// One drug code.
// ---------------------------------------------------------------------------

LockScheme DrugListLockScheme()
{
    LockScheme s;
    s.waiting = "WAITING TO ACCESS DRUG CODE FILE - ";
    s.unsuccessful = "UNSUCCESSFUL ACCESS TO DRUG CODE FILE";
    s.maxReads = 0;  // no limit
    s.waitRounds = 0;
    s.messageRow = 20;
    return s;
}

// A code not in the list, recorded for good under the drug list's lock:
// its index, or nothing (given up, already recorded, list full).
std::optional<int> NewDrugCode(const std::string& code, std::string& name)
{
    PositionCursorAtAndClearLine(20, 0);
    Print("       Drug Code ");
    PrintStored(code);
    Print(" is not in my memory banks yet. ");
    for (;;) {
        // The field is one character wider than a name may be, so that a name that is too long is
        // noticed and refused instead of being cut off at 20.
        const FieldAnswer n = Ask(21, 0, "Enter Drug Name: ", 21);
        name = Trim(n.text);
        if (n.esc || name.empty()) return std::nullopt;
        if (name.size() > 20) {
            Message("      SORRY, 20 CHARACTERS PLEASE  -  ", 2);
            continue;
        }
        PositionCursorAtAndClearLine(22, 0);
        PrintStored(code + " - " + name);
        PositionCursorAtAndClearLine(23, 0);
        // Any answer but Y or N starts again at the name, not at this question.
        const std::string yes = Normalised(EnterField("Is this correct? ", 1).text);
        if (yes == "N") return std::nullopt;
        if (yes == "Y") break;
    }
    ClearFrom(20);
    PrintAt(20, 0, "A   M O M E N T   P L E A S E");
    Flush();
    HeldLock lock = AcquireLock(kClinicalLock, DrugListLockScheme());
    if (!lock) return std::nullopt;
    PositionCursorAtAndClearLine(20, 0);
    Print("MAKING A RECORD -");
    Flush();
    const DrugCodeAdd added = AddDrugCode(code, name);
    // Released before the messages and the wait for RETURN, which would otherwise hold up other
    // stations for as long as the user takes.
    lock.Release();
    switch (added.result) {
    case DrugCodeAdd::kAlreadyRecorded:
        Message("SORRY, THAT CODE IS ALREADY RECORDED (I#" + std::to_string(added.record) + ")", 3);
        return std::nullopt;
    case DrugCodeAdd::kListFull:
        Message("SORRY, THE LIST OF DRUG CODES IS FULL ", 3);
        return std::nullopt;
    case DrugCodeAdd::kAdded: break;
    }
    PrintAt(21, 0, "THE INDEX NUMBER FOR THIS DRUG IS: " + std::to_string(added.record));
    PositionCursorAtAndClearLine(22, 0);
    WaitForReturn("Press RETURN when ready: ");
    return added.record;
}

enum class CodeAnswer { kDrug, kEnd, kDelete };

// "Enter Drug Code: " until a drug is named (its code, name and index in
// `e`), the answer is empty, or (in change mode) "DEL".
CodeAnswer EnterDrugCode(bool changeMode, Pending& e)
{
    for (;;) {
        ClearFrom(kCodeRow);
        const FieldAnswer a = Ask(kCodeRow, 0, "Enter Drug Code: ", 8);
        // The pick-list key is turned into the word LIST, so key and word take the same way from
        // here on.
        std::string t = a.PickList() ? std::string("LIST") : Trim(a.text);
        if (a.esc || t.empty()) return CodeAnswer::kEnd;
        if (changeMode && UCase(t) == "DEL") return CodeAnswer::kDelete;
        if (t == "LIST") {
            const int chosen = RunPickList("DL");
            if (chosen == 0) continue;
            // A choice is turned into an index reference: picking record 17 gives "I17", which the
            // next branch looks up as if it had been typed.
            t = "I" + std::to_string(chosen);
        }
        std::string code, name;
        int index = 0;
        if (t.size() > 1 && t[0] == 'I' && t[1] >= '1' && t[1] <= '9') {
            index = static_cast<int>(Val(t.substr(1, 5)));
            const std::optional<CodeRecord> d = ReadDrug(index);
            if (!d) {
                Message("SORRY, DRUG INDEX #" + std::to_string(index) + " DOES NOT EXIST  ", 2);
                continue;
            }
            code = PadCode(d->Code);
            name = Trim(d->Text);
        } else {
            // The field takes 8 characters, one more than a code may have, which lets this test
            // catch a code that is too long.
            if (t.size() > 7) {
                Message("***  7 CHARACTERS PLEASE  ***", 2, 10);
                continue;
            }
            code = PadCode(t);
            index = FindDrugCode(code);
            if (index != 0) {
                name = DrugName(index);
            } else {
                // NewDrugCode records the code for good, whatever becomes of the entry being
                // typed. If it gives nothing, the code is asked for again.
                const std::optional<int> made = NewDrugCode(Trim(code), name);
                if (!made) continue;
                index = *made;
                ClearFrom(20);
            }
        }
        PrintAt(kCodeRow, 30, "");
        PrintStored(name);
        // A drug the patient is allergic to is refused, not just warned about: the loop goes back
        // to the code. The test follows all ways of naming a drug, so index, pick list and new
        // code are covered alike.
        if (g_run.drugs && Allergic(index)) {
            PrintAt(21, 0, "***  WARNING  ***    PATIENT IS ALLERGIC TO THIS DRUG");
            Flush();
            Pause(5);
            continue;
        }
        e.code = code;
        e.name = name;
        e.drug = index;
        return CodeAnswer::kDrug;
    }
}

// A date typed: empty gives `empty`; else 6 characters that pass the date
// check. Nothing after the bad-date message.
std::optional<std::string> CheckedDate(const std::string& typed, int row)
{
    // The length is tested before CheckDate, which therefore sees only texts of six characters.
    if (typed.size() != 6) {
        PositionCursorAtAndClearLine(row, 0);
        PrintAt(row, 24, "***  BAD DATE  ***");
        Flush();
        Pause(2.4);
        PositionCursorAtAndClearLine(row, 0);
        return std::nullopt;
    }
    PositionCursorAtAndClearLine(row, 0);
    if (CheckDate(typed, 1) != 0) {
        // The pause keeps the row on the screen long enough to be read before it is cleared for
        // the next try.
        Flush();
        Pause(2.4);
        PositionCursorAtAndClearLine(row, 0);
        return std::nullopt;
    }
    return typed;
}

// Asks until the date is acceptable. What an empty answer means depends on the caller: the work
// date when `emptyIsWorkDate` is set, otherwise six blanks, which the file keeps for a treatment
// still being taken.
std::string AskDate(int row, std::string_view prompt, bool emptyIsWorkDate)
{
    for (;;) {
        const FieldAnswer a = Ask(row, 0, prompt, 6);
        const std::string t = Trim(a.text);
        if (t.empty()) {
            if (!emptyIsWorkDate) return std::string(6, ' ');
            const std::string wd = Block().WorkDate;
            // The date filled in is shown where the user would have typed it, and the short pause
            // lets it be seen before the next prompt.
            PrintAt(row, static_cast<int>(prompt.size()), wd);  // in the field, after the prompt
            Flush();
            Pause(0.5);
            return wd;
        }
        if (const std::optional<std::string> d = CheckedDate(t, kMessageRow)) return *d;
    }
}

// QXDT: the dosage and the dates of a treatment, then its confirmation.
// False when the user says "N" (the entry starts again at the code).
bool EnterTreatment(Pending& e)
{
    for (;;) {
        // One character wider than the dosage may be, so that 26 characters are refused instead of
        // being shortened unnoticed.
        const FieldAnswer a = Ask(20, 0, "Enter Dosage & Frequency: ", 26);
        e.dosage = Trim(a.text);
        if (e.dosage.size() <= kDosageWidth) break;
        Message("***  25 CHARACTERS PLEASE  ***", 2);
    }
    e.prescribed = AskDate(21, "Enter Date Prescribed: ", true);
    e.discontinued = AskDate(22, "Enter Date Discontinued: ", false);
    for (;;) {
        PositionCursorAtAndClearLine(23, 0);
        // Shows the entry with its name and dosage unpadded, before it joins the list. Answers
        // other than Y and N bring the line and the question back.
        PrintStored(ReorderDate(e.prescribed) + " - " + ReorderDate(e.discontinued) + "   " + e.name + "     " +
                    e.dosage);
        PositionCursorAtAndClearLine(kMessageRow, 0);
        const std::string yes = Normalised(EnterField("Is this correct? ", 1).text);
        if (yes == "Y") return true;
        if (yes == "N") {
            ClearFrom(kCodeRow);
            return false;
        }
    }
}

// One whole entry: the code and, for a treatment, the rest. Nothing when the
// code answer was empty.
std::optional<Pending> EnterOne()
{
    for (;;) {
        // A fresh entry for each try, so that nothing of a treatment answered with "N" carries
        // over into the next one.
        Pending e;
        if (EnterDrugCode(false, e) != CodeAnswer::kDrug) return std::nullopt;
        if (g_run.drugs && !EnterTreatment(e)) continue;
        return e;
    }
}

// The place in the list decides both row and number: k = 2 is written on row 9 as " 3) ". Only
// that row is redrawn, which is enough after adding at the end.
void ShowPendingLine(std::size_t k)
{
    PositionCursorAtAndClearLine(7 + static_cast<int>(k), 0);
    PrintStored(Aligned(k + 1, 2) + ") " + PendingLine(g_run.pending[k]));
}

void ShowPending()
{
    ClearFrom(7);
    for (std::size_t k = 0; k < g_run.pending.size(); ++k) ShowPendingLine(k);
}

// ---------------------------------------------------------------------------
// Recording.
// ---------------------------------------------------------------------------

LockScheme ChainLockScheme()
{
    LockScheme s = StandardLockScheme(kClinicalLockGroup, kMessageRow);
    s.waiting = "WAITING TO ACCESS PATIENT FILES -     ";
    s.unsuccessful = "UNSUCCESSFUL ACCESS TO PATIENT FILES.";
    s.giveUpRounds = 4;
    return s;
}

// Returns false when the lock was not obtained. The pending list is then untouched and the caller
// can ask again; it is emptied only once the entries are recorded.
bool RecordPending()
{
    PositionCursorAtAndClearLine(20, 0);
    Print(g_run.drugs ? "RECORDING DRUG TREATMENT - " : "RECORDING ALLERGIES - ");
    Flush();
    // The lock must be held before the recording functions are called: they find the free records
    // and read the chain's head again, and neither may change until the journal is committed.
    HeldLock lock = AcquireLock(kClinicalLock, ChainLockScheme());
    if (!lock) return false;
    if (g_run.drugs) {
        std::vector<DrugTreatment> v;
        // The patient and link fields are left at 0 here because the recording sets them. The
        // order typed is kept, so the first entry typed becomes the head of the chain.
        for (const Pending& e : g_run.pending)
            v.push_back({.drug = e.drug, .prescribed = e.prescribed, .discontinued = e.discontinued,
                         .dosage = e.dosage});
        RecordDrugTreatments(Patient(), std::move(v));
    } else {
        std::vector<Allergy> v;
        for (const Pending& e : g_run.pending) v.push_back({.drug = e.drug});
        RecordAllergies(Patient(), std::move(v));
        LoadAllergies();
    }
    lock.Release();
    g_run.pending.clear();
    return true;
}

// The changes of the pending list, then the question of the permanent
// record.
void ChangePending()
{
    // Each turn shows the list afresh and takes one number. The loop ends when the list is empty,
    // when it has been recorded or when the user declines to record it.
    for (;;) {
        if (g_run.pending.empty()) return;
        ShowPending();
        const FieldAnswer a = Ask(kCodeRow, 0, "Enter NUMBER to be changed: ", 2);
        const std::string t = Trim(a.text);
        // An empty answer means the changes are finished. Escape does not count as that, so it
        // cannot lead to the recording question by accident.
        if (t.empty() && !a.esc) {
            for (;;) {
                PositionCursorAtAndClearLine(20, 0);
                const std::string yes = Normalised(EnterField("Should a permanent record be made? ", 1).text);
                // Returning with "N" gives up the entries: EnterEntries clears the list
                // afterwards.
                if (yes == "N") return;
                // "Y" ends the loop only if the recording succeeded. After a failed lock the
                // question is put again with the list intact.
                if (yes == "Y" && RecordPending()) return;
            }
        }
        const std::optional<long long> n = WholeNumber(t);
        const std::size_t count = g_run.pending.size();
        // One number past the list is allowed and means a new entry: with 4 pending, 1 to 4 change
        // a line and 5 adds one. Other answers show the list again.
        if (!n || *n < 1 || *n > static_cast<long long>(count) + 1) continue;
        if (*n == static_cast<long long>(count) + 1) {
            // With ten pending the list is full, so 11 is accepted as a number but adds nothing.
            if (count >= kMostPending) continue;
            ClearFrom(kCodeRow);
            if (std::optional<Pending> e = EnterOne()) g_run.pending.push_back(*e);
            continue;
        }
        const std::size_t k = static_cast<std::size_t>(*n - 1);
        ClearFrom(kCodeRow);
        PositionCursorAt(kCodeRow, 0);
        PrintStored(Aligned(k + 1, 2) + ") " + PendingLine(g_run.pending[k]));
        if (!YesOrNo(20, 0, "Is this the one you wish to CHANGE? ")) continue;
        for (;;) {
            // The change is made on a copy, which replaces the pending entry only when it is
            // complete. Ending at the code prompt keeps the old entry, and an "N" at the
            // confirmation starts over from it.
            Pending e = g_run.pending[k];
            const CodeAnswer r = EnterDrugCode(true, e);
            if (r == CodeAnswer::kDelete) {
                // The later entries move up by one, and the list is drawn again with new numbers
                // on the next turn.
                g_run.pending.erase(g_run.pending.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
            if (r == CodeAnswer::kEnd) break;
            if (g_run.drugs && !EnterTreatment(e)) continue;
            g_run.pending[k] = e;
            break;
        }
    }
}

void EnterEntries()
{
    g_run.pending.clear();
    ClearFrom(7);
    // Stops after ten entries or at the first empty code answer. Either way ChangePending follows,
    // and nothing reaches the disk before the question asked there.
    while (g_run.pending.size() < kMostPending) {
        const std::optional<Pending> e = EnterOne();
        if (!e) break;
        g_run.pending.push_back(*e);
        ClearFrom(kCodeRow);
        ShowPendingLine(g_run.pending.size() - 1);
    }
    ChangePending();
    // Drops whatever was not recorded, so that it cannot turn up again in a later entry round.
    g_run.pending.clear();
}

// ---------------------------------------------------------------------------
// Discontinue, view, print.
// ---------------------------------------------------------------------------

void NothingOnFile()
{
    ClearFrom(7);
    PrintAt(9, 15, g_run.drugs ? "There are no drug treatments on file for this patient."
                               : "There are no allergies on file for this patient.");
    Flush();
    Pause(3);
}

// One entry chosen from the listing: its date discontinued changed.
void DiscontinueOne(const ChainEntry<DrugTreatment>& e)
{
    // The chosen line is shown again and confirmed first, so a mistyped number does no harm.
    ClearFrom(kCodeRow);
    PositionCursorAt(kCodeRow, 0);
    PrintStored(TreatmentLine(e.entry));
    if (!YesOrNo(20, 0, "Is the drug you wish to discontinue? ")) return;
    for (;;) {
        // An empty answer means discontinued as of the work date, unlike when a treatment is
        // entered, where empty leaves it open.
        const std::string date = AskDate(21, "Enter date discontinued: ", true);
        PositionCursorAtAndClearLine(22, 0);
        // Built from the stored fields with the new date put in, so the user sees the line as it
        // will read. Nothing is written until it is confirmed; "N" asks for the date again.
        PrintStored(TreatmentLine(e.entry.prescribed, date, DrugName(e.entry.drug), e.entry.dosage));
        if (YesOrNo(23, 0, "Is this correct? ")) {
            PositionCursorAtAndClearLine(kMessageRow, 0);
            Print("DISCONTINUING DRUG - ");
            Flush();
            // Goes by the entry's record number, which stays the same even if newer entries have
            // been put in front of the chain since the listing was read.
            DiscontinueDrugTreatment(e.record, date);
            return;
        }
    }
}

void Discontinue()
{
    // The whole chain is read, then shown in groups of ten; `group` is the index of the first line
    // on the screen.
    std::vector<ChainEntry<DrugTreatment>> chain = ReadDrugTreatments(Patient());
    if (chain.empty()) {
        NothingOnFile();
        return;
    }
    std::size_t group = 0;
    while (group < chain.size()) {
        ClearFrom(7);
        const std::size_t end = std::min(chain.size(), group + 10);
        for (std::size_t k = group; k < end; ++k) {
            PositionCursorAt(7 + static_cast<int>(k - group), 0);
            // Numbers run on through the whole chain, so the second group shows 11 to 20 rather
            // than starting at 1 again.
            PrintStored(Aligned(k + 1, 4) + ") " + TreatmentLine(chain[k].entry));
        }
        const FieldAnswer a = Ask(22, 0, "Enter the number of the drug to be discontinued (X to exit): ", 4);
        const std::string t = Trim(a.text);
        if (a.esc || UCase(t) == "X") return;
        // RETURN alone goes on to the next group; after the last one the loop ends and the menu
        // comes back.
        if (t.empty()) {
            group = end;
            continue;
        }
        const std::optional<long long> n = WholeNumber(t);
        // Only numbers now on the screen are taken. In the second group of a long chain that is 11
        // to 20; a 3 typed there shows the same group again.
        if (!n || *n <= static_cast<long long>(group) || *n > static_cast<long long>(end)) continue;
        DiscontinueOne(chain[static_cast<std::size_t>(*n - 1)]);
        // Read again so that the listing shows the new date. The same group stays on the screen,
        // and more treatments can be discontinued from it.
        chain = ReadDrugTreatments(Patient());
    }
}

// The names of the patient's allergies (or the treatment lines).
std::vector<std::string> EntryTexts()
{
    std::vector<std::string> v;
    if (g_run.drugs)
        for (const auto& e : ReadDrugTreatments(Patient())) v.push_back(TreatmentLine(e.entry));
    else
        for (const auto& e : ReadAllergies(Patient())) v.push_back(DrugName(e.entry.drug));
    return v;
}

void View()
{
    const std::vector<std::string> texts = EntryTexts();
    if (texts.empty()) {
        NothingOnFile();
        return;
    }
    // Both kinds fill rows 7 to 20: 14 treatments at one to a row, or 28 allergies at two to a
    // row.
    const std::size_t perScreen = g_run.drugs ? 14 : 28;
    for (std::size_t at = 0; at < texts.size(); at += perScreen) {
        ClearFrom(7);
        const std::size_t end = std::min(texts.size(), at + perScreen);
        // Allergies run across, not down: the third name (i = 2) goes to row 8, column 10, and the
        // fourth to column 50 of the same row.
        for (std::size_t k = at; k < end; ++k) {
            const int i = static_cast<int>(k - at);
            if (g_run.drugs)
                PositionCursorAt(7 + i, 0);
            else
                PositionCursorAt(7 + i / 2, i % 2 == 0 ? 10 : 50);
            PrintStored(texts[k]);
        }
        PositionCursorAtAndClearLine(22, 0);
        if (UCase(Trim(InputLine("Press RETURN to continue (X to exit): "))) == "X") return;
    }
}

// Text from `col` on a printed line.
std::string At(std::string line, std::size_t col, std::string_view text)
{
    if (line.size() < col) line.resize(col, ' ');
    return line + std::string(text);
}

// One printed line, without its trailing blanks.
void Row(std::string line)
{
    while (!line.empty() && line.back() == ' ') line.pop_back();
    PrintLine(ShownText(line));
}

void PrintEntries()
{
    // The paper prompt appears until it has once been answered with anything but X; later
    // printouts of the same run skip it. After an X it comes up again the next time.
    if (!g_run.printerAsked) {
        ClearFrom(7);
        PrintAt(9, 19, "P l a c e   P a p e r   I n   P r i n t e r.");
        PrintAt(11, 19, "  T u r n   P r i n t e r   O N   L I N E.");
        PositionCursorAt(13, 12);
        if (UCase(Trim(InputLine("P r e s s   R E T U R N   W h e n   R e a d y : "))) == "X") return;
        g_run.printerAsked = true;
    }
    Screen();
    PrintAt(12, 25, "- -   P R I N T I N G   - -");
    Flush();
    // The entries are read before the printer is switched on, so an empty chain is known by then
    // and still gets a page, with a line saying that nothing is on file.
    const std::vector<std::string> texts = EntryTexts();
    const ClinicalPatient& p = g_run.patient;
    const std::string date = "Date: " + ReorderDate(Block().WorkDate);
    PrinterOn();
    if (g_run.drugs) {
        Row(At(At("", 17, "D r u g   T r e a t m e n t   R e c o r d"), 65, date));
        Row(At("", 17, std::string(41, '-')));
    } else {
        Row(At(At("", 30, "A l l e r g i e s"), 60, date));
        Row(At("", 30, std::string(17, '-')));
    }
    Row("");
    Row(At(At("", 4, "Patient # " + NumberForm(p)), 30, Trim(p.r.name)));
    Row(At("", 30, Trim(p.r.address)));
    Row(At("", 30, p.cityLine));
    Row("");
    Row("");
    if (g_run.drugs) {
        Row(std::string(70, '='));
        Row("   Date                  Drug Name             Dosage & Frequency");
        Row(std::string(70, '='));
        Row("");
        if (texts.empty()) Row(At("", 27, "NO DRUG TREATMENT ON FILE"));
        for (const std::string& t : texts) Row(At("", 4, t));
    } else {
        if (texts.empty()) Row(At("", 30, "NO ALLERGIES ON FILE"));
        // Two names to a line, at columns 10 and 50. With an odd number the last line holds one
        // name, and the test below keeps the index inside the list.
        for (std::size_t k = 0; k < texts.size(); k += 2) {
            std::string line = At("", 10, texts[k]);
            if (k + 1 < texts.size()) line = At(line, 50, texts[k + 1]);
            Row(line);
        }
    }
    // The form feed has to go out while output still goes to the printer, so it comes before
    // PrinterOff.
    Print(FormFeed());
    PrinterOff();
}

// ---------------------------------------------------------------------------
// The run.
// ---------------------------------------------------------------------------

std::string Menu()
{
    Screen();
    // The allergy menu lacks the discontinue line, and counting rows in `row` closes the gap
    // there.
    const int col = g_run.drugs ? 30 : 32;
    PrintAt(9, 5, "What do you wish to do:");
    int row = 11;
    if (g_run.drugs) {
        PrintAt(row++, col, "EN) Enter Drug Treatments");
        PrintAt(row++, col, "DC) Discontinue Drug Treatments");
        PrintAt(row++, col, "VU) View Drug Treatments");
        PrintAt(row++, col, "PR) Print Drug Treatments");
    } else {
        PrintAt(row++, col, "EN) Enter Allergies");
        PrintAt(row++, col, "VU) View Allergies");
        PrintAt(row++, col, "PR) Print Allergies");
    }
    PositionCursorAtAndClearLine(16, 3);
    const FieldAnswer a = EnterField("Please enter your choice:", 2);
    // Put in upper case so that either case works. The answer is not checked here; the caller
    // ignores a choice it does not know and shows the menu again.
    return UCase(Trim(a.text));
}

// The common run of both programs: take over the patient, check that the record is live, then loop
// through the menu. It leaves only by chaining to another program, hence no return.
[[noreturn]] void RunClinicalProgram(bool drugs)
{
    RequireCommonBlock();
    // Starts from an empty state, so neither pending entries nor the paper prompt's answer carry
    // over from an earlier run.
    g_run = ClinicalRun{};
    g_run.drugs = drugs;
    // The record is read when an error occurs, not now, so the handler can be armed before the
    // patient is known. Until then it would give 0.
    ArmProgramErrorHandler([] { return static_cast<double>(g_run.patient.record); });
    const ClinicalHandOver h = TakeClinicalPatient(drugs);
    g_run.fromCharges = h.fromCharges;
    g_run.patient.record = h.record;
    PrintAt(22, 0, drugs ? "UPD-3.4:10/08 " : "UPD-3.4:8/30");
    Flush();
    const std::optional<ClinicalPatient> p = ReadClinicalPatient(h.record);
    if (!p) {
        // Nothing (or no live patient) was handed over.
        PatientNotFoundMessage(h.record >= 2 ? std::to_string(PatientOfRecord(h.record)) : std::string());
        ChainBack();
    }
    g_run.patient = *p;
    // Must come before the first screen and the first drug code: the allergy display and the
    // refusal of a drug both work from this list.
    if (drugs) LoadAllergies();
    // A user coming from charge entry is taken straight to entering a treatment, once. After that
    // the menu appears as usual, and leaving it leads back to charge entry.
    bool straightToEntry = g_run.fromCharges;
    for (;;) {
        if (straightToEntry) {
            straightToEntry = false;
            Screen();
            EnterEntries();
            continue;
        }
        const std::string choice = Menu();
        // An empty choice is the way out of the program.
        if (choice.empty()) ChainBack();
        if (choice == "EN") {
            EnterEntries();
        } else if (choice == "DC" && drugs) {
            Discontinue();
        } else if (choice == "VU") {
            View();
        } else if (choice == "PR") {
            PrintEntries();
        }
    }
}

}  // namespace

// The two entry points differ only in this flag, which is kept in g_run for the whole run.
void RunDrugTreatmentProgram() { RunClinicalProgram(true); }
void RunAllergyProgram() { RunClinicalProgram(false); }

}  // namespace qx::patients
