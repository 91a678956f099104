// The printer-ready prompt, the form feed and the page header of printed lists.
#include "common/printing.h"

#include <algorithm>

#include "common/chain.h"
#include "common/console.h"
#include "common/numfmt.h"
#include "common/screen.h"
#include "common/strings.h"

namespace qx {

// Holds the dialogue around a print job and the layout of list pages. AskToRetryPrinting shows the
// reason for a failure and then reuses AskPrinterReady for the question. PrintListPageHeader puts
// the codes from FormFeed ahead of later pages.
std::string AskPrinterReady(std::string_view notice)
{
    PositionCursorAt(9, 19);
    Print(notice);
    PositionCursorAt(11, 26);
    Print("T u r n   p r i n t e r   o n .");
    PositionCursorAt(13, 12);
    return InputLine("P r e s s   R E T U R N   w h e n   r e a d y   (X to Exit) :  ");
}

bool AskToRetryPrinting(std::string_view why)
{
    ClearScreen();
    PositionCursorAt(4, 19);
    Print("T H E   P R I N T E R   D I D   N O T   P R I N T .");
    // The printer's name, then what went wrong.
    const std::size_t nl = why.find('\n');
    PositionCursorAt(6, 19);
    // Without a newline nl is npos, so min gives 60 and the reason stays on one row.
    PrintStored(why.substr(0, std::min<std::size_t>(nl, 60)));
    if (nl != std::string_view::npos) {
        PositionCursorAt(7, 19);
        PrintStored(why.substr(nl + 1, 60));
    }
    const std::string answer = UCase(Trim(AskPrinterReady()));
    ClearScreen();
    // Only the first letter counts after trimming and upper-casing: " xyz" gives up, while an
    // empty or other answer retries.
    return answer.empty() || answer[0] != 'X';
}

std::string FormFeed()
{
    const ChainCommon& b = Block();
    std::string codes;
    // Only the low byte is tested and sent: 268 goes out as 12, and 256 is left out like 0.
    for (const int code : {b.FormFeedCode1, b.FormFeedCode2})
        if (code & 0xff) codes += Chr(code & 0xff);
    return codes;
}

void PrintListPageHeader(int page, std::string_view firstLine, std::string_view title,
                         std::string_view columnHeading)
{
    const ChainCommon& b = Block();
    if (page >= 2) PrintLine(FormFeed());
    PrintLine(firstLine);
    const std::string& d = b.WorkDate;
    Tab(25);
    Print(title);
    Tab(70);
    // The work date is cut by position, so "123456" prints as "12/34/56".
    PrintLine(Mid(d, 1, 2) + "/" + Mid(d, 3, 2) + "/" + Mid(d, 5, 2));
    Tab(25);
    PrintLine(std::string(title.size(), '-'));
    PrintLine();
    Tab(64);
    // The cast picks an overload, since a plain int would be ambiguous between long long and
    // double.
    PrintLine("P a g e   " + PrintNumber(static_cast<long long>(page)));
    const std::string rule(70, '=');
    PrintLine(rule);
    PrintLine(columnHeading);
    PrintLine(rule);
    PrintLine();
}

}  // namespace qx
