// The zip-code list: lookups, the pick-list answer, the dialogue that records
// a new zip, and the append under "ZIPLOCK".
#include "reflists/zipcodes.h"

#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/numfmt.h"
#include "common/picklist.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/codeindex.h"

namespace qx {

namespace {

constexpr int kCityWidth = 16;
constexpr int kStateWidth = 2;

// The texts of the dialogue; the insurance-company program words a few of
// them its own way.
struct Wording {
    std::string_view cityPrompt;
    int cityField;  // width of the city field; 0 = free input checked afterwards
    std::string_view cityTooLong;
    std::string_view statePrompt;
    bool stateField;  // show an underscore field of 2
    std::string_view stateWrong;
    std::string_view making;
    std::string_view fullTail;  // after the limit in the full-list message
};

constexpr Wording kStandard = {
    "Enter CITY (ONLY): ", kCityWidth, "", "Enter STATE: ", true,
    "2 CHARACTERS, PLEASE - ", " Making a record -- ", "ZIP CODES)"};
constexpr Wording kInsuranceCompany = {
    "Enter CITY (ONLY):   ", 0, "SORRY, 16 CHARACTERS ONLY. ", "Enter STATE (2-letters only):   ",
    false, "SORRY, 2 CHARACTERS PLEASE. ", "Making a record -- ", " ZIP CODES)"};

void StartLine()
{
    if (Pos() > 1) NewLine();
}

bool UsableZip(std::string_view zip)
{
    for (char c : zip)
        if (c == '"' || static_cast<unsigned char>(c) < ' ') return false;
    return !zip.empty();
}

// Entries of the index as its header counts them; -1 when it cannot be read.
int IndexEntryCount(const std::string& index)
{
    IndexFile ix;
    return ix.Open(index) ? ix.EntryCount() : -1;
}

int ZipListLimit()
{
    int limit = Block().ListLimit;
    return (limit < 1 || limit > kZipLookUpLimit) ? kZipLookUpLimit : limit;
}

// The city: empty when the user ends the dialogue.
std::string AskCity(const Wording& w)
{
    for (;;) {
        StartLine();
        FieldAnswer a = EnterStoredField(w.cityPrompt, w.cityField);
        if (a.esc || a.text.empty()) return {};
        if (a.PickList()) continue;
        if (a.text.size() > static_cast<std::size_t>(kCityWidth)) {
            StartLine();
            Print(w.cityTooLong);
            Pause(3);
            continue;
        }
        return a.text;
    }
}

// The state: exactly 2 characters; empty when the user ends the dialogue.
std::string AskState(const Wording& w)
{
    for (;;) {
        StartLine();
        // Free input so that a third character is seen and refused; the
        // prompt goes to the field editor, which gives it to help and the
        // tutorial.
        FieldAnswer a = EnterOpenField(w.statePrompt, w.stateField ? kStateWidth : 0);
        if (RefuseQuotes(a.text)) continue;
        if (a.esc || a.text.empty()) return {};
        if (a.text.size() != static_cast<std::size_t>(kStateWidth)) {
            StartLine();
            Print(w.stateWrong);
            Pause(2);
            continue;
        }
        return a.text;
    }
}

}  // namespace

std::string ZipLinkFor(std::string_view zip) { return "00" + std::string(zip); }

bool MediCalPractice(std::string_view practiceZip, Loc loc)
{
    std::string line;  // empty when the list is missing or lacks the zip
    FindZipCode(practiceZip, &line, loc);
    return Right(line, 8).find("CA") != std::string::npos;
}

int FindZipCode(std::string_view zip, std::string* cityLine, Loc loc)
{
    if (cityLine) cityLine->clear();
    const int f = FreeFileNumber(loc);
    if (!TrapFile(f, [&] { OpenRecordFile(CodeListFile(kZipListFile), kZipRecordLength, f, 1, 0, loc); }))
        return 0;
    FileCloser guard{f};
    std::string line;
    for (int r = 1; r <= kZipLookUpLimit; ++r) {
        if (!TrapFile(f, [&] { ReadRecord(f, r, "s", {line}, loc); })) break;
        if (Right(line, 5) == zip) {
            if (cityLine) *cityLine = line;
            return r;
        }
    }
    return 0;
}

ZipResult LookUpZipCode(std::string_view zip, const ZipDialogue& how, Loc loc)
{
    ZipResult z;
    z.ZipLink = ZipLinkFor(zip);
    z.Record = FindZipCode(zip, &z.CityLine, loc);
    if (z.Record > 0) return z;
    return RecordNewZipCode(zip, how, loc);
}

ZipResult ZipFromRecord(int record, Loc loc)
{
    ZipResult z;
    if (record < 1) return z;
    const int f = FreeFileNumber(loc);
    if (!TrapFile(f, [&] { OpenRecordFile(CodeListFile(kZipListFile), kZipRecordLength, f, 1, 0, loc); }))
        return z;
    FileCloser guard{f};
    std::string line;
    if (!TrapFile(f, [&] { ReadRecord(f, record, "s", {line}, loc); }) || Trim(line).empty()) return z;
    z.CityLine = line;
    z.ZipLink = ZipLinkFor(Right(line, 5));
    z.Record = record;
    return z;
}

ZipResult PickZipCode(Loc loc) { return ZipFromRecord(RunPickList("ZC"), loc); }

ZipResult RecordNewZipCode(std::string_view zip, const ZipDialogue& how, Loc loc)
{
    ZipResult none;
    none.ZipLink = ZipLinkFor(zip);
    if (!UsableZip(zip)) return none;  // nothing that could be stored in a record
    const Wording& w = how.InsuranceCompany ? kInsuranceCompany : kStandard;
    const bool permanentOnly = how.PermanentOnly || how.InsuranceCompany;

    if (how.FirstRow > 0) {
        PositionCursorAt(how.FirstRow, 1);
        ClearToEndOfScreen();
    }
    StartLine();
    PrintLine("That ZIP isn't in my Memory Banks yet.  Let's record it, now.");
    PrintLine();

    const std::string city = AskCity(w);
    if (city.empty()) return none;
    const std::string state = AskState(w);
    if (state.empty()) return none;
    std::string line = city + ", " + state + " " + std::string(zip);

    for (;;) {
        StartLine();
        PrintLine(line);
        if (!Confirm("Is this the CORRECT City, State & Zip? ")) return none;
        std::string choice = "B";
        if (!permanentOnly) {
            StartLine();
            Print("A) ONE TIME ONLY");
            Tab(38);
            PrintLine("B) PERMANENT");
            choice = EnterFieldWithHelp("Please enter your choice: ", 1);
        }
        if (choice == "A") {
            ZipResult z;
            z.CityLine = line;
            z.ZipLink = std::string(kOneTimeZipLink);
            return z;
        }
        if (choice != "B") continue;
        StartLine();
        Print(w.making);
        HeldLock lock = AcquireLock(kZipLock, kZipGroupName, 24, loc);
        if (!lock) continue;
        ZipResult z;
        z.Record = AddZipCodeToList(line, zip, how, loc);
        lock.Release(loc);
        if (line.empty()) return none;
        z.CityLine = line;
        z.ZipLink = ZipLinkFor(zip);
        return z;
    }
}

int AddZipCodeToList(std::string& cityLine, std::string_view zip, const ZipDialogue& how, Loc loc)
{
    const int limit = ZipListLimit();
    const std::string list = CodeListFile(kZipListFile);
    const int f = FreeFileNumber(loc);
    bool created = false;
    if (!TrapFile(f, [&] { OpenRecordFile(list, kZipRecordLength, f, 1, 0, loc); })) {
        CreateRecordFile(list, kZipRecordLength, f, 1, 0, loc);
        created = true;
    }
    FileCloser guard{f};

    int at = 0;
    int listed = 0;  // the lines before `at` that belong in the index
    std::string line;
    for (int r = 1; r <= limit; ++r) {
        if (!TrapFile(f, [&] { ReadRecord(f, r, "s", {line}, loc); })) {
            at = r;
            break;
        }
        if (Right(line, 5) == zip) {  // added meanwhile at another station
            cityLine = line;
            return r;
        }
        if (!Trim(line).empty()) ++listed;
    }
    if (at == 0) {
        StartLine();
        const Wording& w = how.InsuranceCompany ? kInsuranceCompany : kStandard;
        if (!how.FullMessage.empty())
            Print(how.FullMessage);
        else
            Print("THE ZIP CODE LIST IS FULL (" + PrintNumber(static_cast<long long>(limit)) +
                  std::string(w.fullTail));
        Pause(3);
        cityLine.clear();
        return 0;
    }
    WriteRecord(f, at, "s", {cityLine}, loc);
    CloseFile(f, loc);

    // An index that is missing or cannot take the entry is rebuilt from the
    // list, which now holds the new line; so is the index of a list that had
    // to be created, whose entries name records that no longer exist. Zips
    // are never deleted, so the index holds one entry for every line of the
    // list: one that holds another number is out of step (an add stopped
    // between the line and its entry) and is rebuilt too, else the lines it
    // lacks would stay missing from the pick list.
    bool indexed = false;
    if (!created && IndexEntryCount(CodeListFile(kZipIndexFile)) == listed) {
        try {
            indexed = InsertIndexEntry(CodeListFile(kZipIndexFile), cityLine, at, loc);
        } catch (const RtError&) {
            indexed = false;
        }
    }
    if (!indexed) RebuildIndex(*FindCodeList("ZC"), loc);
    return at;
}

}  // namespace qx
