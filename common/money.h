// Money: whole cents in 64-bit integers, never a sum in binary floating point.
//
// One rounding rule, applied to the decimal value: an amount with more than
// two decimals becomes INT(amount * 100 + .5) cents, computed on the decimal
// digits themselves (1.005 is 101 cents, 0.285 is 29, 10.075 is 1008,
// -0.005 is 0, -1.006 is -101), never through a binary product (where 1.005
// * 100 lies just below 100.5).
//
//   auto c = qx::ParseCents(typed);          // "12.3" -> 1230, "x" -> nullopt
//   std::int64_t fee = qx::CentsFromReal(r); // a real read from a record
//   WriteRecord(f, n, "r", {qx::CentsToReal(fee)});  // written as "12.3"
//   std::string shown = qx::CentsText(fee);  // the record's number form
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Decimal text to cents: blanks around it, an optional sign, digits with an
// optional point and fraction, an optional exponent ("1.5E-02", the record
// form of small and large reals). nullopt when the text is no such number
// or the amount does not fit in 64-bit cents.
std::optional<std::int64_t> ParseCents(std::string_view text);

// A real as read from a record (or typed and read as a real): taken in the
// record's decimal text form (12 significant digits) and rounded as text.
std::int64_t CentsFromReal(double amount);

// The real of a number of cents, whose record text form is exactly the
// decimal amount for any amount of up to 12 digits.
double CentsToReal(std::int64_t cents);

// Cents in the record's number form ("12.3", "0.05", "-100", as a real field
// is written).
std::string CentsText(std::int64_t cents);

// A real amount rounded to whole cents by the rule above, as a real.
double RoundCents(double amount);

}  // namespace qx
