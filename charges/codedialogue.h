// The dialogue of charge entry and batch charges over one charge line:
// the code as typed in its forms (an index, a one-time code, a remark,
// equipment or oxygen line, a code priced by the fee schedule, a new code
// made permanent in every fee list), the date or range of service, the
// place of service and the doctor. Questions go to the work rows of the
// screen (13 on), the prompt row 22 and the message row 24.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charges/chargeentry.h"
#include "common/fieldedit.h"
#include "reflists/notes.h"

namespace qx::charges {

inline constexpr int kWorkRow = 13;
inline constexpr int kPromptRow = 22;
inline constexpr int kMessageRow = 24;
inline constexpr int kMostRangeDays = 999;

// What the dialogue works with, set by the program at its start.
struct CodeContext {
    char fee = ' ';              // the schedule codes are priced by as typed
    int defaultPlace = 3;
    notes::FourStrings placeNames{};  // places 12-15
};
CodeContext& Codes();

// The field at (row, 0) with the line cleared; the prompt row's answer
// trimmed; a message on the message row; the work rows cleared.
FieldAnswer Ask(int row, std::string_view prompt, int width);
std::string AskText(std::string_view prompt, int width);
// The review's question "Enter NUMBER of charge to be changed: " over pages
// of five lines, the page from `page` shown by `showPage`: an empty answer
// (or Esc) turns to the next page, and after the last ends the review
// (nothing). Otherwise the index of the line chosen, `lines` for the number
// after the last (a line to add); other answers ask again.
std::optional<std::size_t> AskLineToChange(std::size_t& page, std::size_t lines,
                                           const std::function<void(std::size_t)>& showPage);
void Message(std::string_view text, double rounds = 3);
void ClearWork();
std::string Fit(std::string_view v, std::size_t w);
std::string Right(std::string_view v, std::size_t w);
// Cents in the form of the mask "$$######.##".
std::string Dollars(std::int64_t cents);
bool IsDigits(std::string_view s);

ChargeLine ListedLine(const proccodes::ProcedureCode& e, long index);
std::string LineText(const ChargeLine& l);
// A code not in the list: described by the user, then charged once, added
// for good to every present list, or dropped.
std::optional<ChargeLine> NewCode(const std::string& code);
// "Procedure code for fee schedule X not found.": Enter takes the standard
// entry, Esc drops the code, anything else enters a one-time code.
std::optional<ChargeLine> OfferStandard(const PricedEntry& s, const std::string& key, char fee);
std::optional<ChargeLine> ByIndex(long index);
std::optional<ChargeLine> SpecialLine(const std::string& code);

// One code of an entry: a line, or dropped (with its message). Remark,
// equipment and oxygen lines go to `specials` (they ask no group questions).
enum class CodeEntry { kLine, kDropped };
CodeEntry ResolveCode(const std::string& code, ChargeLine& out, std::vector<ChargeLine>& specials);

// A date (mmddyy) or a range of two joined by "-", empty for WorkDate,
// "YB" after it taking the defaults that follow; nothing after the message
// of a bad date or a range over 999 days.
struct ServiceDates {
    std::string first, last;
    int days = 1;
    bool yb = false;
};
std::optional<ServiceDates> ParseServiceDates(std::string typed);
// The places 1-15 and "Enter number for Loc. of Serv.: "; batch charges
// name places 7 and 8 its own way.
int AskPlaceOfService(bool batchNames);
// A doctor number within 1..count, confirmed by name; `current` kept on an
// empty answer or a no (a current doctor outside the range is replaced).
void AskDoctorNumber(std::string_view prompt, int& current, int count);
std::string ShownDates(const ChargeLine& l);
// The codes of an entry joined by "," or "+".
std::vector<std::string> SplitCodes(const std::string& entry);

}  // namespace qx::charges
