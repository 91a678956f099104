// Number text forms: the real-number text form shared by files and PRINT,
// the printed form of numbers, and print masks (PRINT USING).
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/values.h"

namespace qx {

// The real-number text form: 12 significant digits, fixed notation for
// decimal exponents -2..11, exponent notation ("1.2345E-04") otherwise.
// forFile: the sign position of a positive value (and of a positive exponent)
// is removed, as in records; otherwise a blank is kept there, as PRINT does.
std::string RealText(double v, bool forFile);
// The same text appended to `out`, with no string built on the way (the
// record writer's form).
void AppendRealText(std::string& out, double v, bool forFile);

// A number as PRINT shows it: sign position (blank or "-"), the digits, one
// blank after.
std::string PrintNumber(long long v);
std::string PrintNumber(double v);

// Formats `values` by a print mask. Number fields: "#" digits, "." point,
// "," thousands, "$$" floating dollar, "**" asterisk fill, "-" leading or
// trailing sign, "^^^^" exponent form; "\" takes the next character
// literally; "&" is a whole string; other characters are copied. A number
// that does not fit gets "%" before it. The mask is reused when more values
// than fields are given. A mask with no field for a number raises "NN".
std::string FormatUsing(std::string_view mask, std::initializer_list<In> values,
                        Loc loc = Loc::current());

}  // namespace qx
