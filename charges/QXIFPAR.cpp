// QXIFPAR: the practice-wide claim-form settings, record 12 of the practice
// notes file. Run from the prompt in the installation directory; asks the
// eight settings one by one (an empty answer keeps the value shown), and
// writes the record once the user confirms them all.
//
// Record 12, four strings: the settings string, the default location of
// service ("1" to "15"), the clinic group number (empty = none) and the
// message for boxes 12 and 13 (at most 25 characters). Settings string by
// position: 1 "0" = amount paid and balance due left blank on secondary
// forms ("1" = not; the claim printers read it so), 2 "A" = alpha modifiers
// screened from procedure codes, 3 "1" = zero charges printed, 4 "1" = amount
// paid on the primary always zero, 5-8 the amount secondary billing waits
// for (blanks = no wait). Positions past 8 are kept as they are.
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/strings.h"
#include "reflists/notes.h"
#include "shell/sysparam.h"

namespace {

using namespace qx;

constexpr std::size_t kMessageWidth = 25;
constexpr int kMessageColumn = 47;
constexpr int kClinicColumn = 38;
// The clinic group number is typed from its column to the end of the line.
constexpr std::size_t kClinicWidth = 80 - kClinicColumn + 1;
constexpr int kClearLines = 24;
constexpr int kLowestWait = 100;
constexpr int kWaitLimit = 10000;  // the wait fits four positions
constexpr int kYesWait = 500;

struct Parameters {
    std::string settings;
    std::string location;
    std::string clinic;
    std::string message;
};

// Record 12 as it stands. A missing record reads as a new installation's; a
// settings string cut short gets the missing positions from it, and an
// empty location is the default location.
Parameters Load()
{
    notes::FourStrings v;
    if (!notes::ReadNotesRecord(notes::kClaimFormParameters, "ssss", {v[0], v[1], v[2], v[3]}))
        v = notes::NewClaimFormParameters();
    const std::string_view fresh = notes::kNewClaimFormSettings;
    if (v[0].size() < fresh.size()) v[0] += fresh.substr(v[0].size());
    if (Trim(v[1]).empty()) v[1] = notes::kNewClaimFormLocation;
    return {v[0], v[1], v[2], v[3]};
}

void ClearScreenByLines()
{
    for (int k = 0; k < kClearLines; ++k) PrintLine();
}

// A typed answer; nothing when it holds a double quote (which no stored
// text may hold): the caller asks its question again.
std::optional<std::string> Answer(std::string_view prompt, int column = 0)
{
    if (column > 0) Tab(column);
    std::string a = InputLine(prompt);
    if (a.find('"') == std::string::npos) return a;
    PrintLine("DO NOT USE QUOTATION MARKS - ");
    return std::nullopt;
}

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

// A yes-or-no question with the current setting as its default: true for
// yes. Only Y and N are taken.
bool AskYesNo(std::string_view question, bool current)
{
    for (;;) {
        const auto typed = Answer(std::string(question) + " (" + YesNo(current) + ") ? ");
        if (!typed) continue;
        const std::string a = UCase(Trim(*typed));
        if (a.empty()) return current;
        if (a == "Y" || a == "N") return a == "Y";
    }
}

// A whole number of decimal digits only; -1 otherwise (or when too long).
long Digits(std::string_view s)
{
    if (s.empty() || s.size() > 6) return -1;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

void AskMessage(Parameters& p)
{
    for (;;) {
        PrintLine("ENTER MESSAGE TO BE PRINTED IN BOXES 12 & 13: (" + p.message + ")");
        Tab(kMessageColumn + static_cast<int>(kMessageWidth));
        PrintLine("V");
        const auto a = Answer("", kMessageColumn);
        if (!a) continue;
        if (a->empty()) return;
        if (a->size() <= kMessageWidth) {
            p.message = *a;
            return;
        }
    }
}

void AskClinic(Parameters& p)
{
    for (;;) {
        PrintLine(std::string("ENTER CLINIC GROUP NUMBER OR \"NONE\": (") +
                  (p.clinic.empty() ? "NONE" : p.clinic) + ")");
        const auto typed = Answer("", kClinicColumn);
        if (!typed) continue;
        const std::string a = Trim(*typed);
        if (a.empty()) return;
        p.clinic = UCase(a) == "NONE" ? std::string() : Left(a, kClinicWidth);
        return;
    }
}

void AskLocation(Parameters& p)
{
    for (;;) {
        const auto typed = Answer("ENTER LOCATION OF SERVICE DEFAULT NUMBER (" + p.location + ") : ");
        if (!typed) continue;
        const std::string a = Trim(*typed);
        if (a.empty()) return;
        const long v = Digits(a);
        if (v >= 1 && v <= 15) {
            p.location = Str(static_cast<int>(v));
            return;
        }
    }
}

void AskWait(Parameters& p)
{
    const int current = ValInt(Mid(p.settings, 5, 4));
    const std::string shown = current == 0 ? "N" : current == kYesWait ? "Y" : Str(current);
    for (;;) {
        const auto typed =
            Answer("SHOULD SECONDARY BILLING WAIT UNTIL PAYMENT IS APPLIED (" + shown + ") ? ");
        if (!typed) continue;
        const std::string a = UCase(Trim(*typed));
        if (a.empty()) return;
        std::string stored;
        if (a == "N") {
            stored = "    ";
        } else if (a == "Y") {
            stored = " 500";
        } else {
            const long v = Digits(a);
            if (v < kLowestWait || v >= kWaitLimit) continue;
            stored = Str(static_cast<int>(v));
            stored.insert(0, 4 - stored.size(), ' ');
        }
        p.settings.replace(4, 4, stored);
        return;
    }
}

void AskAll(Parameters& p)
{
    AskMessage(p);
    AskClinic(p);
    std::string& s = p.settings;
    s[0] = AskYesNo("DO YOU WANT AMOUNT PAID & BALANCE DUE LEFT BLANK ON SECONDARY FORMS",
                    s[0] == '0') ? '0' : '1';
    s[1] = AskYesNo("DO YOU WISH ALPHA MODIFIERS TO BE SCREENED FROM PROCEDURE CODES", s[1] == 'A')
               ? 'A' : ' ';
    AskLocation(p);
    s[2] = AskYesNo("DO YOU WISH TO PRINT ZERO CHARGES", s[2] == '1') ? '1' : '0';
    s[3] = AskYesNo("SHOULD THE AMOUNT PAID ON PRIMARY INSURANCE ALWAYS BE ZERO", s[3] == '1')
               ? '1' : '0';
    AskWait(p);
}

bool Confirmed()
{
    for (;;) {
        const auto typed = Answer(" Is all of the above correct? ");
        const std::string a = typed ? UCase(Trim(*typed)) : std::string();
        if (a == "Y" || a == "N") return a == "Y";
    }
}

// The record is written whole: the clinic group number gives way when the
// other fields (kept positions past 8 included) leave it less room.
void Store(Parameters& p)
{
    const std::size_t room = notes::kRecordLength - 2;
    const std::size_t others = 4 * 2 + 3 + p.settings.size() + p.location.size() + p.message.size();
    p.clinic = others >= room ? std::string() : Left(p.clinic, static_cast<long>(room - others));
    notes::WriteClaimFormParameters({p.settings, p.location, p.clinic, p.message});
}

void Run()
{
    SysParams sys;
    if (ReadSysParams(sys) == 0) {
        PrintLine(SysparExists() ? "SYSPAR is damaged: run QXINIT to write it again"
                                 : "SYSPAR not found: run QXINIT in the installation directory first");
        End(1);
    }
    Block().SystemFileDrive = sys.drives[kSystemFileDrive];
    if (!FileExists(notes::FileName())) {
        PrintLine(notes::FileName() +
                  " is missing: run QXNEWINS to make the files of a new installation");
        End(1);
    }

    ClearScreenByLines();
    PrintLine("INSURANCE FORM PARAMETERS - VER 3.4   4/15/87");
    Parameters p = Load();
    for (;;) {
        AskAll(p);
        if (Confirmed()) break;
        ClearScreenByLines();
    }
    Store(p);
    End();
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXIFPAR", Run); }
