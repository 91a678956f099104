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
    const int entries = how.Rows / (how.RowsPerEntry > 0 ? how.RowsPerEntry : 1);
    int start = pageStart;
    for (;;) {
        how.Title();
        std::vector<IndexPlace> page;
        int more = 0;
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
        pageStart = page.empty() ? 0 : page.front().Record;
        int row = how.FirstRow;
        for (const IndexPlace& p : page) {
            how.Show(p, row);
            row += how.RowsPerEntry;
        }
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
                if (choosing && a.empty()) return 0;
            }
            if (Normalised(a) == "X") return 0;
            const std::optional<long long> n = WholeNumber(a);
            if (choosing && n && *n != 0) {
                if (*n > 0 && *n <= kLastIndexRecord && how.Exists(static_cast<long>(*n)))
                    return static_cast<int>(*n);
                continue;  // no record of the list: asked again
            }
            start = index.FindByName(a);
            break;
        }
    }
}

}  // namespace qx
