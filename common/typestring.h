// Type strings: one letter per field of a record, an input list or a print
// list, read the same way by every encoder and decoder.
//
//   "i" 16-bit integer   "l" 32-bit integer   "r" real   "s" string
//   "c" literal text (written as a string is)   "t" tab to a column (print only)
//
// Letters may be upper or lower case. A "." behind an item joins the next
// item to it with no separator between (a print list ends the line there).
// Any other character, or a "." that follows no item, is "TM".
#pragma once
#include <string_view>

#include "common/errors.h"

namespace qx {

// The item a character of a type string stands for: its lower-case letter,
// or 0 when it is none.
constexpr char TypeLetter(char c)
{
    switch (c) {
    case 'i': case 'I': return 'i';
    case 'l': case 'L': return 'l';
    case 'r': case 'R': return 'r';
    case 's': case 'S': return 's';
    case 'c': case 'C': return 'c';
    case 't': case 'T': return 't';
    default: return 0;
    }
}

// Calls item(letter, joined, last) for each item of `types` in order, where
// `joined` tells that a "." follows it and `last` that no item does. Raises
// "TM" on `fileNo` at `loc` for a character that is no item.
template <class F>
void ForEachTypeItem(std::string_view types, F&& item, int fileNo, const Loc& loc)
{
    const std::size_t n = types.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char letter = TypeLetter(types[i]);
        if (letter == 0) Raise(Err::TM, fileNo, loc);
        const bool joined = i + 1 < n && types[i + 1] == '.';
        if (joined) ++i;
        if (!item(letter, joined, i + 1 >= n)) return;
    }
}

// The number of items of a type string (no check).
constexpr std::size_t TypeItemCount(std::string_view types)
{
    std::size_t k = 0;
    for (char c : types)
        if (c != '.') ++k;
    return k;
}

}  // namespace qx
