// Paged listings of the code lists.
#include "reflists/listpage.h"

#include <cctype>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/fieldedit.h"
#include "common/screen.h"
#include "common/strings.h"

namespace qx {

bool WholeNumberAnswer(std::string_view s, long& n)
{
    const std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i >= s.size() || s.size() - i > 9) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    n = std::stol(std::string(s));
    return true;
}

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
            if (UCase(a) == "X") return 0;
            long n = 0;
            if (choosing && WholeNumberAnswer(a, n) && n != 0) {
                if (how.Exists(n)) return static_cast<int>(n);
                continue;  // no record of the list: asked again
            }
            start = index.FindByName(a);
            break;
        }
    }
}

}  // namespace qx
