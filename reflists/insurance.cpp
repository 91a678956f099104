// Insurance companies: records, lookups and the recording of a new company.
#include "reflists/insurance.h"

#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/drives.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/codeindex.h"
#include "reflists/codelist.h"
#include "reflists/zipcodes.h"

namespace qx {

// Code, Mark and Name cut one heading by position: "AB * ACME" gives code "AB", mark '*' from
// character 4 and name "ACME" from character 6.
std::string InsuranceCompany::Code() const { return Left(Heading, kInsuranceCodeLength); }

// A heading too short to hold a mark, such as the "*" of a deleted company, gives a blank, so
// Approved() is false for it.
char InsuranceCompany::Mark() const { return Heading.size() >= 4 ? Heading[3] : ' '; }

std::string InsuranceCompany::Name() const { return Mid(Heading, 6); }

std::string PadInsuranceCode(std::string_view code)
{
    // Two blanks are added before the cut, so "A" becomes "A ", an empty code becomes two blanks
    // and "ABC" becomes "AB".
    return Left(std::string(code) + "  ", kInsuranceCodeLength);
}

std::string InsuranceHeading(std::string_view code, bool approved, std::string_view name)
{
    // Code (2) and mark (3) have fixed widths, which is what lets Name() start at character 6. The
    // name is not cut here; the caller limits it.
    return PadInsuranceCode(code) + std::string(approved ? kApprovedMark : kNotApprovedMark) +
           std::string(name);
}

bool ApprovedPayorId(std::string& id)
{
    // The identifier is completed in place: "123456789" becomes "1234567890000" and passes as 13
    // characters. A text of any other length comes back unchanged with false.
    if (id.size() == 9) id += "0000";
    return id.size() == static_cast<std::size_t>(kPayorIdWidth);
}

std::string InsuranceListName() { return CodeListFile(kInsuranceListFile); }

bool ClaimsServiceConfigured()
{
    return FileExists(OnDrive(Drive::PatientFiles, kClaimsServiceFile));
}

InsuranceCompany ReadInsuranceCompany(int fileNo, long k, Loc loc)
{
    return schema::ReadSchema<InsuranceCompany>(fileNo, k, loc);
}

void WriteInsuranceCompany(int fileNo, long k, const InsuranceCompany& c, Loc loc)
{
    schema::WriteSchema(fileNo, k, c, loc);
}

std::string InsuranceCityLine(std::string_view zipField)
{
    const std::string t = Trim(zipField);
    // Only one to five digits go on to ValInt and the record read; an empty or non-numeric field
    // goes straight to the "LOST ZIP CODE - " line.
    bool digits = !t.empty() && t.size() <= 5;
    for (char ch : t)
        if (ch < '0' || ch > '9') digits = false;
    ZipResult z;
    if (digits) z = ZipFromRecord(ValInt(t));
    if (z.Found()) return z.CityLine;
    return "LOST ZIP CODE - " + std::string(zipField);
}

InsuranceName LookUpInsuranceName(std::string_view code)
{
    InsuranceName out;
    const std::string c = PadInsuranceCode(code);
    const int f = FreeFileNumber();
    // A list that cannot be opened counts as a code not found: the result keeps its empty heading,
    // mark '-' and record 0.
    if (!TrapFile(f, [&] { OpenRecordFile(InsuranceListName(), kInsuranceRecordLength, f); }))
        return out;
    FileCloser closer{f};
    const int r = FindUsedCode(f, c);
    if (r == 0) return out;
    InsuranceCompany company;
    // The result is filled only after the whole record has been read, so a failed read cannot
    // leave a half-filled answer that Found() would accept.
    if (!TrapFile(f, [&] { company = ReadInsuranceCompany(f, r); })) return out;
    out.Heading = company.Heading;
    out.Mark = company.Mark();
    out.Record = r;
    return out;
}

int StoreNewInsuranceCompany(int fileNo, const InsuranceCompany& c, IndexFile* index)
{
    const int slot = FindFreeRecord(fileNo, ListLimitOfInstallation());
    if (slot != 0) StoreInsuranceCompanyAt(fileNo, slot, c, index);
    return slot;
}

void StoreInsuranceCompanyAt(int fileNo, int record, const InsuranceCompany& c, IndexFile* index)
{
    // The record goes in before its index entry, because a rebuild further down works from the
    // list and must find the new company there.
    WriteInsuranceCompany(fileNo, record, c);
    if (index) {
        InsertIndexEntry(*index, c.Name(), record);
        return;
    }
    // An index that cannot take the entry is made again from the list.
    bool indexed = false;
    // A refused entry (false) and a file error (RtError) are treated alike: both lead to the
    // rebuild, and the error does not reach the caller.
    try {
        indexed = InsertIndexEntry(CodeListFile(kInsuranceIndexFile), c.Name(), record);
    } catch (const RtError&) {
        indexed = false;
    }
    if (!indexed) RebuildIndex(*FindCodeList("IL"));
}

namespace {

void StartLine()
{
    // A new line is started only when the cursor is past column 1, so consecutive calls do not
    // leave blank lines.
    if (Pos() > 1) NewLine();
}

// A stored text of at most `width` characters; empty on Esc.
std::string AskText(std::string_view prompt, int width)
{
    StartLine();
    FieldAnswer a = EnterStoredField(prompt, width);
    return a.PickList() ? std::string() : a.text;
}

// The zip of the new company: the ":ZIP" record of its city line as text,
// empty for a missing zip.
std::string AskZip()
{
    // The loop ends with a recorded city line or with a blank answer. An abandoned pick, an
    // unknown zip or an answer of another length asks again.
    for (;;) {
        StartLine();
        FieldAnswer a = EnterStoredField("Enter ZIP CODE: ", 5);
        ZipResult z;
        if (a.PickList()) {
            z = PickZipCode();
        } else if (Trim(a.text).empty()) {
            StartLine();
            PrintLine("-- MISSING ZIP CODE --");
            return {};
        } else if (a.text.size() == 5) {
            ZipDialogue how;
            how.PermanentOnly = true;  // the company keeps the record number of its line
            z = LookUpZipCode(a.text, how);
        }
        // The company stores the record number, so a line that was found but has no record of its
        // own cannot be used.
        if (z.Found() && z.Record > 0) {
            StartLine();
            PrintStored(z.CityLine);
            NewLine();
            return Str(z.Record);
        }
    }
}

}  // namespace

InsuranceName RecordNewInsuranceCompany(std::string_view code, int firstRow)
{
    const std::string padded = PadInsuranceCode(code);
    // Each pass starts with an empty company, so a "no" at the end discards all the answers, the
    // name included.
    for (;;) {
        if (firstRow > 0) {
            PositionCursorAt(firstRow, 1);
            ClearToEndOfScreen();
        }
        StartLine();
        PrintLine("That code I haven't seen yet.  Let's make a record of it.");
        InsuranceCompany c;
        const std::string name = AskText("Enter NAME of insurance company: ", kInsuranceNameWidth);
        if (Trim(name).empty()) return {};
        c.Address = AskText("Enter ADDRESS: ", kInsuranceAddressWidth);
        c.Zip = AskZip();
        // Stays false when the claims service is not configured; the heading then gets " - " and
        // the payor identifier may have any length.
        bool approved = false;
        if (ClaimsServiceConfigured()) {
            StartLine();
            approved = Confirm("Is this carrier approved for TELVANE? ");
        }
        for (;;) {
            c.PayorId = AskText("Enter PAYOR ID: ", kPayorIdWidth);
            // For an approved company this check also pads the identifier. Esc gives an empty
            // text, which fails it, so the question can only be left with 9 or 13 characters.
            if (!approved || ApprovedPayorId(c.PayorId)) break;
            StartLine();
            Print("9 or 13 CHARACTERS, PLEASE - ");
            Pause(3);
        }
        c.Heading = InsuranceHeading(padded, approved, name);
        StartLine();
        for (const std::string& line :
             {c.Heading, c.Address, c.Zip.empty() ? std::string() : InsuranceCityLine(c.Zip), c.PayorId}) {
            PrintStored(line);
            NewLine();
        }
        if (!Confirm("Is this correct? ")) continue;

        // The lock is taken only after the confirmation, so no other station waits while the user
        // types. That is why the code must be looked up again under the lock.
        HeldLock held = AcquireLock(kInsuranceLock, kInsuranceGroup);
        if (!held) return {};
        const int f = FreeFileNumber();
        if (!TrapFile(f, [&] { OpenRecordFile(InsuranceListName(), kInsuranceRecordLength, f); }))
            CreateRecordFile(InsuranceListName(), kInsuranceRecordLength, f);
        // Declared after the lock, so on every return the file is closed before the lock object is
        // destroyed.
        FileCloser closer{f};
        // Recorded meanwhile at another station: that company stands.
        if (const int r = FindUsedCode(f, padded); r != 0) {
            const InsuranceCompany there = ReadInsuranceCompany(f, r);
            return {there.Heading, there.Mark(), r};
        }
        // No open index is passed, so the index file is updated by name, with a rebuild as the
        // fallback.
        const int r = StoreNewInsuranceCompany(f, c);
        if (r == 0) {
            StartLine();
            Print("The List of Insurance Companies is FULL (" + Str(ListLimitOfInstallation()) + ")");
            Pause(4);
            return {};
        }
        return {c.Heading, c.Mark(), r};
    }
}

}  // namespace qx
