// Paged listings of the code lists.
#include "reflists/listpage.h"

#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/screen.h"
#include "common/strings.h"

namespace qx {

int ShowListing(IndexFile& index, const ListingPage& how, int& pageStart)
{
    const bool choosing = !how.ChoicePrompt.empty();
    // A RowsPerEntry of 0 or less counts as 1, which avoids a division by zero; 16 rows at 2 per
    // entry give 8 entries.
    const int entries = how.Rows / (how.RowsPerEntry > 0 ? how.RowsPerEntry : 1);
    int start = pageStart;
    for (;;) {
        how.Title();
        std::vector<IndexPlace> page;
        int more = 0;
        // The walk goes one entry beyond a full page. That entry is not shown; its index record
        // becomes the start of the next page, and more stays 0 on the last page.
        index.Walk(
            [&](const IndexPlace& p) {
                if (static_cast<int>(page.size()) == entries) {
                    more = p.Record;
                    return false;
                }
                page.push_back(p);
                return true;
            },
            start);
        // Handed back so the caller can reopen the listing at this page.
        pageStart = page.empty() ? 0 : page.front().Record;
        int row = how.FirstRow;
        for (const IndexPlace& p : page) {
            how.Show(p, row);
            row += how.RowsPerEntry;
        }
        // Repeating this inner loop asks again under the same page; breaking out of it draws a new
        // page from start.
        for (;;) {
            PositionCursorAtAndClearLine(how.PromptRow, 1);
            PositionCursorAtAndClearLine(how.PromptRow + 1, 1);
            std::string a;
            if (more) {
                PositionCursorAt(how.PromptRow, 1);
                a = Trim(EnterField(how.PagePrompt, 0).text);
                if (a.empty()) {
                    start = more;
                    break;
                }
            } else {
                PositionCursorAt(how.PromptRow, 1);
                Print("End of List");
                PositionCursorAt(how.PromptRow + 1, 1);
                a = Trim(EnterField(choosing ? how.ChoicePrompt : "Press RETURN to continue: ", 0).text);
                // At the end of a choice listing an empty answer gives 0, as X does; callers take
                // 0 as nothing chosen.
                if (choosing && a.empty()) return 0;
            }
            if (Normalised(a) == "X") return 0;
            const std::optional<long long> n = WholeNumber(a);
            if (choosing && n && *n != 0) {
                // The range is tested in the wide type before narrowing, so a huge number cannot
                // wrap round into a valid one.
                if (*n > 0 && *n <= kLastIndexRecord && how.Exists(static_cast<long>(*n)))
                    return static_cast<int>(*n);
                continue;  // no record of the list: asked again
            }
            // Names arrive here, as do 0 when choosing and all numbers when viewing; the place
            // found starts the next page.
            start = index.FindByName(a);
            break;
        }
    }
}

void RunMaintenanceMenu(const MaintenanceMenu& menu)
{
    for (;;) {
        menu.Title();
        PositionCursorAt(5, menu.Column);
        Print("VU)  View " + menu.Plural);
        PositionCursorAt(7, menu.Column);
        Print("PR)  Print-out " + menu.Plural);
        PositionCursorAt(9, menu.Column);
        Print("AD)  Add " + menu.Singular);
        PositionCursorAt(11, menu.Column);
        Print("CH)  Change " + menu.Singular);
        PositionCursorAt(13, menu.Column);
        Print("DE)  Delete " + menu.Singular);
        PositionCursorAt(16, 20);
        const std::string choice = Normalised(menu.Ask("    Please enter your choice:", 2));
        // An empty choice leaves the program; an unknown one matches no branch and the menu is
        // drawn again.
        if (choice.empty()) menu.Leave();
        if (choice == "VU") {
            menu.View();
        } else if (choice == "PR") {
            menu.PrintOut();
        } else if (choice == "AD") {
            menu.Add();
        } else if (choice == "CH") {
            menu.Change();
        } else if (choice == "DE") {
            menu.Delete();
        }
    }
}

}  // namespace qx
