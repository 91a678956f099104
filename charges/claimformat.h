// Claim format files: where each item of a claim goes on the pre-printed
// form of a claim type. The layout editor writes them; the billing run and
// the claim printers read them.
//
// The file (sequential, one item a line, on the system-file drive as id +
// "FMT") holds the parameters in the order of ClaimFormat below, the four
// sections of field lines each closed by its end line ("A", "T", "M", "B"),
// the format id, "END", the menu name and the program header, and a ^Z.
//
// A field line is made of three-character groups, left-justified and
// blank-padded: slot + column for a variable (slots 1-100) or a free text
// (101-145, the text follows the six characters); slot + column + from + to
// + count + "%" for a part field (146-178), which prints characters from..to
// of the field placed before it, repeated count times. Column "-99" places
// a field on the same line, directly after the previous one.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"

namespace qx::claims {

struct ClaimType {
    std::string_view key;     // the menu key ("ST", "M ", ...)
    std::string_view id;      // the file id ("IF", "M", ...)
    std::string_view name;    // default menu name
    std::string_view header;  // default program header, before kHeaderSuffix
};
inline constexpr std::array<ClaimType, 5> kClaimTypes{{
    {"ST", "IF", "Standard", "I n s u r a n c e"},
    {"M ", "M", "Medicare", "M e d i c a r e"},
    {"MC", "MC", "Medicaid", "M e d i c a i d"},
    {"BS", "BS", "Blue Shield", "B l u e   S h i e l d"},
    {"CH", "CH", "Champus", "C h a m p u s"},
}};
inline constexpr std::string_view kHeaderSuffix = "   F o r m s";

std::string DefaultProgramHeader(const ClaimType& t);
// The type a menu answer names ("ST", "M " or "M", "MC", ...); nullptr for
// any other answer.
const ClaimType* ClaimTypeByAnswer(std::string_view answer);
const ClaimType* ClaimTypeById(std::string_view id);
// SystemFileDrive + ":" + id + "FMT".
std::string FormatFileName(std::string_view id);

// Slots of a layout.
inline constexpr int kLastVariableSlot = 100;
inline constexpr int kFirstFreeTextSlot = 101;
inline constexpr int kLastFreeTextSlot = 145;
inline constexpr int kFirstPartSlot = 146;
inline constexpr int kLastPartSlot = 178;
inline constexpr int kSameLine = -99;  // the column of a field placed on the same line
inline constexpr int kLastColumn = 160;

// The four sections, their line limits and end lines. Together they may
// hold at most kMaxFieldLines lines.
enum Section { kAlignment, kTop, kChargeLine, kBottom, kSectionCount };
inline constexpr std::array<int, kSectionCount> kSectionLimits{20, 120, 20, 100};
inline constexpr std::array<std::string_view, kSectionCount> kSectionEnds{"A", "T", "M", "B"};
inline constexpr int kMaxFieldLines = 178;

// The version of the current layout; below it the file lacks the seven
// marks of marks344.
inline constexpr int kCurrentVersion = 344;

struct AmountForm {
    int places = 5;          // whole-number places of dollar amounts
    std::string separator;   // dollars-to-cents separator, empty = none
    std::string dollar;      // "$" before amounts, empty = none
};

struct FormBox {
    std::string form = "N/A";  // insurance FORM code, "N/A" = none
    std::string box = "N/A";   // BOX code
};

struct ServiceCodes {
    std::string location;  // location-of-service code
    std::string type;      // type-of-service code
};

inline constexpr int kMarkCount = 14;
inline constexpr int kMark344Count = 7;

struct ClaimFormat {
    int leftMargin = 0;       // columns (shown +1)
    int chargeLines = 6;      // charge lines on the form
    int chargeToBottom = 0;   // lines from the charge section to the bottom section (shown +1)
    std::array<int, 5> providers{1, 2, 3, 0, 0};  // provider number per claim type
    int version = kCurrentVersion;
    int selfAsInsured = 0;    // 1 = "SELF (PATIENT)" / "SAME AS ABOVE" may be printed
    std::string punctuation = "N";  // "." = periods and commas taken out, "N" = kept
    std::array<AmountForm, 3> amounts;             // top, charge line, bottom
    std::array<std::string, 3> dateDelimiters;     // top, charge line, bottom
    std::array<FormBox, 4> formBox;                // claim types 2-5
    std::string crossover = "N/A";  // insurance company code of crossover claims
    std::string skip = "N/A";       // insurance company code to skip over
    // Accept assignment YES, NO; patient MALE, FEMALE; employment related
    // YES, NO; outside lab YES, NO; other insurance YES, NO; relationship
    // SELF, SPOUSE, CHILD, OTHER.
    std::array<std::string, kMarkCount> marks{"X", "X", "X", "X", "X", "X", "X",
                                              "X", "X", "X", "X", "X", "X", "X"};
    // Patient status SINGLE, MARRIED, OTHER; responsible party MALE, FEMALE;
    // other policy holder MALE, FEMALE.
    std::array<std::string, kMark344Count> marks344{"X", "X", "X", "X", "X", "X", "X"};
    std::string modifierSeparator;  // between procedure code and modifier, empty = none
    std::string twoPerLine = "N";   // "Y": two procedures a line when they outnumber the lines
    std::array<ServiceCodes, 15> serviceCodes;
    std::array<std::vector<std::string>, kSectionCount> sections;
    std::string id;            // a form whose id holds "UB82" is printed by the UB-82 printer
    std::string menuName;
    std::string programHeader;

    int FieldLineCount() const;
    bool operator==(const ClaimFormat&) const = default;
};

// The marks a format of an older version gets when it is converted.
inline constexpr std::array<std::string_view, kMark344Count> kConvertedMarks344{
    "X", "       X", "X", "      X", "X", "      X", "            X"};

// Reads the format file `name` whole; false (and `f` untouched) when there
// is no such file. A file without the two lines after "END" (or with them
// empty) gets the type's defaults for them. A damaged file raises the record layer's error.
bool ReadFormat(std::string_view name, const ClaimType& type, ClaimFormat& f,
                Loc loc = Loc::current());
// Writes the format to a new file that then replaces `name`, so no reader
// ever sees a file cut short.
void WriteFormat(std::string_view name, const ClaimFormat& f, Loc loc = Loc::current());

// What the billing run needs of a format file: read up to "END".
struct FormatSummary {
    bool present = false;
    std::string menuName;        // the file's, else the type's default
    std::string programHeader;
    std::string lastLayoutLine;  // the line before "END" (the format id)
};
FormatSummary ProbeFormat(const ClaimType& type, Loc loc = Loc::current());

// Field lines.
struct FieldLine {
    int slot = 0;
    int column = 0;
    std::string text;  // a free text's literal
    int from = 0, to = 0, count = 0;  // a part field's range and repeat
};
FieldLine ParseFieldLine(std::string_view line);
std::string VariableLine(int slot, int column);
std::string FreeTextLine(int slot, int column, std::string_view text);
std::string PartLine(int slot, int column, int from, int to, int count);

}  // namespace qx::claims
