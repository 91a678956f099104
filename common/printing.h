// The printer-ready prompt, the form feed and the page header of printed lists.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Shows `notice` at row 9 column 19, "T u r n   p r i n t e r   o n ." and
// the RETURN prompt; returns the answer (callers cancel on "X").
std::string AskPrinterReady(std::string_view notice = "P l a c e   p a p e r   i n   p r i n t e r .");

// After a print job the printer could not take (`why` says what went
// wrong): the dialogue's texts on the screen with the reason; true when the
// user pressed RETURN to try again, false on "X" (the job is given up).
bool AskToRetryPrinting(std::string_view why);

// The printer's form feed: the block's two form-feed codes in order, a code
// of 0 left out (0 means none, and a printer is sent no NUL byte for it).
std::string FormFeed();

// Page header of a printed list: form feed from page 2 on, the list's first
// line, the spaced title at column 25 with the date at column 70, its rule,
// the page number, and the column heading between rules of "=".
void PrintListPageHeader(int page, std::string_view firstLine, std::string_view title,
                         std::string_view columnHeading);

}  // namespace qx
