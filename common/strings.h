// String values and the string and number functions the programs use.
#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "common/errors.h"

namespace qx {

// Longest string value; a longer result raises "SL".
constexpr std::size_t kMaxString = 16380;

// Raises "SL" when `s` is longer than a string value may be.
const std::string& CheckString(const std::string& s, Loc loc = Loc::current());

namespace detail {
// The first piece of a concatenation, with the caller's statement line (a
// default argument is taken where the call is written).
struct FirstPiece {
    std::string text;
    Loc loc;
    template <class T>
    FirstPiece(const T& piece, Loc l = Loc::current()) : loc(l)
    {
        text += piece;
    }
};
}  // namespace detail

// Concatenation of any number of pieces (strings, literals, characters),
// checked against the string limit; "SL" names the caller's line.
template <class... T>
std::string Cat(detail::FirstPiece first, const T&... rest)
{
    std::string r = std::move(first.text);
    ((r += rest), ...);
    CheckString(r, first.loc);
    return r;
}

// MID$ (start from 1), LEFT$, RIGHT$: out-of-range arguments give what
// exists, never an error.
std::string Mid(std::string_view s, long start, long len = -1);
std::string Left(std::string_view s, long n);
std::string Right(std::string_view s, long n);
std::string Chr(int code);
std::string UCase(std::string_view s);
// The characters of `blanks` removed at both ends (blanks only by default).
std::string Trim(std::string_view s, std::string_view blanks = " ");
// `s` cut or blank-padded to `width` characters: a fixed-width field.
std::string Padded(std::string_view s, std::size_t width);

// STR$: the number in its file text form (no blank before a positive value).
std::string Str(long long v);
std::string Str(int v);
std::string Str(double v);

// VAL and the conversions of the record layer: atoi wraps at 16 bits, atol
// at 32; blanks are ignored as the record reader ignores them.
int AtoI16(std::string_view s);
long AtoL32(std::string_view s);
long long AtoI64(std::string_view s);  // atoll, 64-bit wrap
double AtoF(std::string_view s);
double Val(std::string_view s);
int ValInt(std::string_view s);

// INT: the whole part (rounds down). Money to whole cents: common/money.h.
double IntPart(double x);

// Today's date as "mmddyy".
std::string TodayDate();

}  // namespace qx
