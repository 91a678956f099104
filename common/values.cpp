// Conversions between the kinds of values of typed reads and writes.
#include "common/values.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/numfmt.h"
#include "common/strings.h"

namespace qx {

namespace {

// A real rounded to the nearest whole number, kept inside the 64-bit range.
long long RoundToInteger(double v)
{
    // NaN compares false with both limits below, so without this line it would reach llround,
    // whose result for NaN is unspecified.
    if (std::isnan(v)) return 0;
    // 2^63 is about 9.223e18. Cutting off slightly below it, on both sides, means llround never
    // gets a value it cannot return.
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return std::llround(v);
}

}  // namespace

std::string In::AsString() const
{
    switch (kind) {
    case Str: return std::string(s);
    case Int: return std::to_string(i);
    case Real: break;
    }
    return RealText(r, true);
}

// A real is rounded, not truncated, with halves going away from zero: 2.5 gives 3 and -2.5 gives
// -3.
long long In::AsInt() const
{
    switch (kind) {
    case Str: return AtoI64(s);
    case Int: return i;
    case Real: break;
    }
    return RoundToInteger(r);
}

double In::AsReal() const
{
    switch (kind) {
    case Str: return AtoF(s);
    case Int: return static_cast<double>(i);
    case Real: break;
    }
    return r;
}

void Out::SetString(std::string v) const
{
    switch (kind) {
    case Str: *static_cast<std::string*>(p) = std::move(v); break;
    case I16: *static_cast<short*>(p) = static_cast<short>(AtoI16(v)); break;
    case I32: *static_cast<int*>(p) = static_cast<int>(AtoL32(v)); break;
    case I64: SetInt(AtoI64(v)); break;
    case Real: *static_cast<double*>(p) = AtoF(v); break;
    }
}

void Out::AssignString(std::string_view v) const
{
    if (kind == Str)
        static_cast<std::string*>(p)->assign(v);
    else
        SetString(std::string(v));
}

void Out::SetInt(long long v) const
{
    switch (kind) {
    case Str: *static_cast<std::string*>(p) = std::to_string(v); break;
    // Keeps the low 16 bits: 40000 is stored as -25536 and 70000 as 4464.
    case I16:
        *static_cast<short*>(p) = static_cast<short>(static_cast<std::uint16_t>(v));
        break;
    case I32:
        *static_cast<int*>(p) = static_cast<int>(static_cast<std::uint32_t>(v));
        break;
    case I64:
        // A long or a long long, of the same size here: copied as bytes.
        static_assert(sizeof(long) == sizeof(long long));
        // The pointer may come from either of two distinct types, so a store through one of them
        // would break the aliasing rules.
        std::memcpy(p, &v, sizeof v);
        break;
    case Real: *static_cast<double*>(p) = static_cast<double>(v); break;
    }
}

void Out::SetReal(double v) const
{
    switch (kind) {
    case Str: *static_cast<std::string*>(p) = RealText(v, true); break;
    case Real: *static_cast<double*>(p) = v; break;
    // Integer variables round first and wrap afterwards: 40000.4 becomes 40000, then -25536 in a
    // short.
    default: SetInt(RoundToInteger(v)); break;
    }
}

// The letter decides how the text is parsed, the variable's kind how the result is stored, so an
// "i" item may fill a double or a string.
void Out::SetNumber(char letter, std::string_view text) const
{
    if (letter == 'i')
        SetInt(AtoI16(text));
    else if (letter == 'l')
        SetInt(AtoL32(text));
    else
        SetReal(AtoF(text));
}

}  // namespace qx
