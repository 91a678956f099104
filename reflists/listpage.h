// The listing of a code list on the screen, page by page in the order of
// its index, as the list-maintenance programs show it for View and for the
// choice of a code to change or delete.
//
// At a full page the page prompt is asked: RETURN shows the next page, "X"
// leaves, a whole number other than 0 chooses that index number (when a
// choice is asked), anything else is a name and restarts the listing at the
// first entry whose key is not less than it. At the end of the list "End of
// List" is shown with the choice prompt (an empty answer leaves) or, in a
// view, "Press RETURN to continue: " ("X" leaves, any other answer restarts
// at the first key not below it). A number that names no record of the
// list is asked again.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "reflists/codeindex.h"

namespace qx {

struct ListingPage {
    int FirstRow = 3;                // row of the first line
    int Rows = 16;                   // lines of a page
    int RowsPerEntry = 1;
    int PromptRow = 20;
    std::string_view PagePrompt;     // asked at a full page
    std::string_view ChoicePrompt;   // asked at the end; empty in a view
    std::function<void()> Title;     // clears the screen and shows the title
    // Shows one live entry from `row` on.
    std::function<void(const IndexPlace& entry, int row)> Show;
    // True when `n` is a record of the list.
    std::function<bool(long n)> Exists;
};

// Lists from the entry `pageStart` (0 = the head). Gives the chosen index
// number, or 0 when the user leaves; `pageStart` holds the first entry of
// the page last shown, so that the same page can be shown again.
int ShowListing(IndexFile& index, const ListingPage& how, int& pageStart);

// The menu of a list-maintenance program: View, Print-out, Add, Change and
// Delete a `Singular` of the `Plural`, the choices from row 5 on at `Column`,
// asked again after each task. An empty answer calls `Leave`, which does not
// return.
struct MaintenanceMenu {
    int Column = 25;
    std::string Plural;              // "Insurance Companies"
    std::string Singular;            // "Insurance Company"
    std::function<void()> Title;     // clears the screen and shows the title
    // The answer to the choice prompt, as the program asks its fields.
    std::function<std::string(std::string_view prompt, int width)> Ask;
    std::function<void()> View, PrintOut, Add, Change, Delete;
    std::function<void()> Leave;
};

[[noreturn]] void RunMaintenanceMenu(const MaintenanceMenu& menu);

}  // namespace qx
