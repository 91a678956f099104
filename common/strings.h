// String values and the string and number functions the programs use.
#pragma once
#include <string>
#include <string_view>

#include "common/errors.h"

namespace qx {

// Longest string value; a longer result raises "SL".
constexpr std::size_t kMaxString = 16380;

// Raises "SL" when `s` is longer than a string value may be.
const std::string& CheckString(const std::string& s, Loc loc = Loc::current());

// Concatenation of any number of pieces, checked against the string limit.
template <class... T>
std::string Cat(const T&... parts)
{
    std::string r;
    ((r += parts), ...);
    CheckString(r);
    return r;
}

// MID$ (start from 1), LEFT$, RIGHT$: out-of-range arguments give what
// exists, never an error.
std::string Mid(std::string_view s, long start, long len = -1);
std::string Left(std::string_view s, long n);
std::string Right(std::string_view s, long n);
std::string Chr(int code);
std::string UCase(std::string_view s);
std::string Trim(std::string_view s);  // blanks at both ends removed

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
