// Number text forms: the real-number text form, PRINT's number form and print
// masks.
#include <charconv>
#include "common/numfmt.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qx {

namespace {

// Decimal digits of a positive finite value: `digits` d1..dn and the exponent
// e of d1.d2...dn x 10^e, from printf's "%.{n-1}e".
struct Decimal {
    std::string digits;
    int exp = 0;
};

Decimal ToDecimal(double a, int significant)
{
    // to_chars gives the same correctly rounded digits as printf's %e, much
    // faster (records are full of reals).
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific,
                             significant - 1);
    *res.ptr = '\0';
    Decimal d;
    d.digits.reserve(static_cast<std::size_t>(significant));
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    if (*p == 'e') d.exp = std::atoi(p + 1);
    return d;
}

// Rounds a digit string half up to `keep` digits (keep >= 1). A carry out of
// the first digit gives "1000..." and raises the exponent.
void RoundDigits(Decimal& d, std::size_t keep)
{
    if (d.digits.size() <= keep) {
        d.digits.append(keep - d.digits.size(), '0');
        return;
    }
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (!up) return;
    for (std::size_t i = keep; i-- > 0;) {
        if (d.digits[i] == '9') {
            d.digits[i] = '0';
        } else {
            ++d.digits[i];
            return;
        }
    }
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exp;
}

std::string TwoDigitExponent(int e)
{
    std::string r;
    if (e >= 100) r = std::to_string(e);
    else {
        r += static_cast<char>('0' + e / 10);
        r += static_cast<char>('0' + e % 10);
    }
    return r;
}

// ---- print masks ----------------------------------------------------------

struct NumberField {
    bool leadSign = false;   // "-" before the digits
    bool trailSign = false;  // "-" after the field
    bool asterisks = false;  // "**" fill
    bool dollar = false;     // "$$" (or "**$") floating dollar sign
    bool commas = false;     // "," among the integer positions
    bool point = false;
    bool exponent = false;   // "^^^^"
    int intPositions = 0;    // digit positions before the point (commas included)
    int fracPositions = 0;
    int width = 0;
};

struct Piece {
    enum Kind { Literal, String, Number } kind;
    std::string text;   // Literal
    NumberField num;    // Number
};

bool StartsNumber(std::string_view m, std::size_t i)
{
    if (i >= m.size()) return false;
    char c = m[i];
    if (c == '#') return true;
    if (i + 1 >= m.size()) return false;
    char n = m[i + 1];
    return (c == '.' && n == '#') || (c == '$' && n == '$') || (c == '*' && n == '*');
}

// Splits a mask into literal text, string fields and number fields.
std::vector<Piece> ParseMask(std::string_view m)
{
    std::vector<Piece> out;
    auto literal = [&out](char c) {
        if (out.empty() || out.back().kind != Piece::Literal) out.push_back({Piece::Literal, {}, {}});
        out.back().text += c;
    };
    std::size_t i = 0;
    while (i < m.size()) {
        char c = m[i];
        if (c == '\\') {
            literal(i + 1 < m.size() ? m[i + 1] : '\\');
            i += 2;
            continue;
        }
        if (c == '&') {
            out.push_back({Piece::String, {}, {}});
            ++i;
            continue;
        }
        bool lead = c == '-' && StartsNumber(m, i + 1);
        if (!lead && !StartsNumber(m, i)) {
            literal(c);
            ++i;
            continue;
        }
        NumberField f;
        std::size_t start = i;
        if (lead) {
            f.leadSign = true;
            ++i;
        }
        if (m.compare(i, 3, "**$") == 0) {
            f.asterisks = f.dollar = true;
            f.intPositions += 2;
            i += 3;
        } else if (m.compare(i, 2, "**") == 0) {
            f.asterisks = true;
            f.intPositions += 2;
            i += 2;
        } else if (m.compare(i, 2, "$$") == 0) {
            f.dollar = true;
            f.intPositions += 1;
            i += 2;
        }
        while (i < m.size() && (m[i] == '#' || m[i] == ',')) {
            if (m[i] == ',') f.commas = true;
            ++f.intPositions;
            ++i;
        }
        if (i < m.size() && m[i] == '.') {
            f.point = true;
            ++i;
            while (i < m.size() && m[i] == '#') {
                ++f.fracPositions;
                ++i;
            }
        }
        if (m.compare(i, 4, "^^^^") == 0) {
            f.exponent = true;
            i += 4;
        }
        if (i < m.size() && m[i] == '-' && !f.leadSign) {
            f.trailSign = true;
            ++i;
        }
        f.width = static_cast<int>(i - start);
        Piece p{Piece::Number, {}, f};
        out.push_back(p);
    }
    return out;
}

std::string GroupThousands(const std::string& digits)
{
    std::string r;
    std::size_t n = digits.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0) r += ',';
        r += digits[k];
    }
    return r;
}

// Places `left` (and the trailing sign) in the field: padded on the left with
// the fill, or the whole text behind "%" when it does not fit.
std::string Place(const NumberField& f, const std::string& left, const std::string& trail,
                  bool fits)
{
    int room = f.width - static_cast<int>(trail.size());
    if (!fits || static_cast<int>(left.size()) > room) return "%" + left + trail;
    return std::string(room - left.size(), f.asterisks ? '*' : ' ') + left + trail;
}

std::string FormatFixed(const NumberField& f, double v)
{
    double a = std::fabs(v);
    // The magnitude scaled to whole units of the last fraction position, rounded
    // half up on its 15-digit decimal form (so 2.675 gives 2.68).
    std::string scaled;
    if (a == 0) {
        scaled = "0";
    } else {
        Decimal d = ToDecimal(a, 15);
        long keep = static_cast<long>(d.exp) + 1 + f.fracPositions;  // digits left of the cut
        if (keep <= 0) {
            scaled.assign(1, keep == 0 && d.digits[0] >= '5' ? '1' : '0');
        } else {
            int before = d.exp;
            RoundDigits(d, static_cast<std::size_t>(keep));
            if (d.exp != before) d.digits += '0';  // carry added a digit
            scaled = d.digits;
        }
    }
    std::size_t fracN = static_cast<std::size_t>(f.fracPositions);
    if (scaled.size() < fracN + 1) scaled.insert(0, fracN + 1 - scaled.size(), '0');
    std::string intDigits = scaled.substr(0, scaled.size() - fracN);
    std::string fracDigits = scaled.substr(scaled.size() - fracN);
    std::size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? "" : intDigits.substr(nz);
    bool neg = v < 0 && (!intDigits.empty() || fracDigits.find_first_not_of('0') != std::string::npos);

    std::string intText = f.commas ? GroupThousands(intDigits) : intDigits;
    std::string sign = neg && !f.trailSign ? "-" : "";
    std::string trail = f.trailSign ? (neg ? "-" : " ") : "";
    // The integer positions hold the digits and the commas, and the sign
    // unless the field has a sign position of its own; "$$" brings its own
    // place for "$".
    std::size_t signCost = !sign.empty() && !f.leadSign ? 1 : 0;
    std::size_t have = static_cast<std::size_t>(f.intPositions);
    if (intText.empty() && signCost + 1 <= have) intText.assign(1, '0');  // 0.50, not .50
    std::string left = sign;
    if (f.dollar) left += '$';
    left += intText;
    if (f.point) {
        left += '.';
        left += fracDigits;
    }
    return Place(f, left, trail, signCost + intText.size() <= have);
}

std::string FormatExponent(const NumberField& f, double v)
{
    bool explicitSign = f.leadSign || f.trailSign;
    int nd = f.intPositions - (explicitSign ? 0 : 1);
    if (nd < 0) nd = 0;
    if (nd == 0 && f.fracPositions == 0) nd = 1;
    std::size_t sig = static_cast<std::size_t>(nd + f.fracPositions);
    double a = std::fabs(v);
    Decimal d;
    if (a == 0) {
        d.digits.assign(sig, '0');
        d.exp = nd - 1;
    } else {
        d = ToDecimal(a, 15);
        RoundDigits(d, sig);
    }
    int e10 = d.exp - nd + 1;
    std::string mant = d.digits.substr(0, static_cast<std::size_t>(nd));
    if (f.point) {
        mant += '.';
        mant.append(d.digits, static_cast<std::size_t>(nd));
    }
    std::string exp = std::string("E") + (e10 < 0 ? "-" : "+") + TwoDigitExponent(std::abs(e10));
    bool neg = v < 0 && d.digits.find_first_not_of('0') != std::string::npos;
    // Without a sign position of its own the field keeps one integer position
    // for the sign (blank when positive).
    std::string sign;
    if (neg && !f.trailSign) sign = "-";
    else if (!neg && !explicitSign && nd < f.intPositions) sign = " ";
    std::string trail = f.trailSign ? (neg ? "-" : " ") : "";
    return Place(f, sign + mant + exp, trail, std::abs(e10) < 100);
}

std::string FormatNumber(const NumberField& f, double v)
{
    if (!std::isfinite(v)) v = std::isnan(v) ? 0 : (v < 0 ? -DBL_MAX : DBL_MAX);
    return f.exponent ? FormatExponent(f, v) : FormatFixed(f, v);
}

}  // namespace

void AppendRealText(std::string& out, double v, bool forFile)
{
    if (std::isnan(v) || v == 0) {
        out += '0';
        return;
    }
    if (std::isinf(v)) v = v < 0 ? -DBL_MAX : DBL_MAX;
    if (v < 0) out += '-';
    else if (!forFile) out += ' ';
    // Twelve significant digits as %.11e rounds them. The shortest digits
    // that read back as the value are those digits whenever there are at
    // most twelve (the value lies far closer to them than to any other
    // twelve-digit decimal), and they come much faster; only a value that
    // needs more is rounded to twelve the slow way.
    // The same holds for any decimal of at most twelve digits that reads
    // back as the value, which amounts and counts are: m / 10^k with a whole
    // m below 10^12 and k up to 6 is tried first, without any conversion.
    char buf[40];
    const double a = std::fabs(v);
    char digits[17];
    int nd = 0, e = 0;
    static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    // Cents first: whole numbers and amounts of two decimals are met at once.
    static constexpr int kScales[] = {2, 0, 1, 3, 4, 5, 6};
    for (int k : kScales) {
        if (nd != 0) break;
        const double scaled = a * kPow10[k];
        if (!(scaled < 1e12)) continue;
        const double m = std::nearbyint(scaled);
        if (m == 0 || m / kPow10[k] != a) continue;
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(m));
        nd = static_cast<int>(r.ptr - buf);
        std::memcpy(digits, buf, static_cast<std::size_t>(nd));
        e = nd - 1 - k;
    }
    if (nd == 0) {
        auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
        const char* p = buf;
        for (; p < res.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9' && nd < 17) digits[nd++] = *p;
        if (nd > 12) {
            res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 11);
            nd = 0;
            for (p = buf; p < res.ptr && *p != 'e'; ++p)
                if (*p >= '0' && *p <= '9' && nd < 12) digits[nd++] = *p;
        }
        bool negative = false;
        if (p < res.ptr && *p == 'e') {
            ++p;
            if (p < res.ptr && (*p == '-' || *p == '+')) negative = *p++ == '-';
            for (; p < res.ptr; ++p) e = e * 10 + (*p - '0');
            if (negative) e = -e;
        }
    }
    while (nd < 12) digits[nd++] = '0';
    int last = nd;  // digits up to `last` are kept; trailing zeros go
    if (e >= -2 && e <= 11) {
        const int intDigits = e >= 0 ? e + 1 : 0;
        while (last > intDigits && digits[last - 1] == '0') --last;
        if (e >= 0) {
            out.append(digits, static_cast<std::size_t>(intDigits));
        } else {
            out += '0';
        }
        if (last > intDigits) {
            out += '.';
            if (e == -2) out += '0';
            out.append(digits + intDigits, static_cast<std::size_t>(last - intDigits));
        }
        return;
    }
    while (last > 1 && digits[last - 1] == '0') --last;
    out += digits[0];
    if (last > 1) {
        out += '.';
        out.append(digits + 1, static_cast<std::size_t>(last - 1));
    }
    out += 'E';
    const int ae = e < 0 ? -e : e;
    if (e < 0) out += '-';
    else if (!forFile) out += ' ';
    if (ae >= 100) {
        out += std::to_string(ae);
    } else {
        out += static_cast<char>('0' + ae / 10);
        out += static_cast<char>('0' + ae % 10);
    }
}

std::string RealText(double v, bool forFile)
{
    std::string r;
    AppendRealText(r, v, forFile);
    return r;
}

std::string PrintNumber(long long v)
{
    std::string digits = std::to_string(v);
    if (v >= 0) digits.insert(digits.begin(), ' ');
    return digits + " ";
}

std::string PrintNumber(double v) { return RealText(v, false) + " "; }

// The parsed form of a mask: a report prints the same few masks on every
// line, so the last masks met are kept parsed.
const std::vector<Piece>& ParsedMask(std::string_view mask)
{
    static std::map<std::string, std::vector<Piece>, std::less<>> parsed;
    if (const auto it = parsed.find(mask); it != parsed.end()) return it->second;
    if (parsed.size() >= 64) parsed.clear();
    return parsed.emplace(std::string(mask), ParseMask(mask)).first->second;
}

std::string FormatUsing(std::string_view mask, std::initializer_list<In> values, Loc loc)
{
    const std::vector<Piece>& pieces = ParsedMask(mask);
    bool hasNumber = false, hasField = false;
    for (const Piece& p : pieces) {
        if (p.kind == Piece::Number) hasNumber = true;
        if (p.kind != Piece::Literal) hasField = true;
    }
    std::string out;
    std::size_t k = 0;
    auto literals = [&]() {  // copies literal text up to the next field
        while (k < pieces.size() && pieces[k].kind == Piece::Literal) out += pieces[k++].text;
    };
    literals();
    for (const In& v : values) {
        bool isNumber = v.kind != In::Str;
        if (isNumber && !hasNumber) Raise(Err::NN, 0, loc);
        if (!hasField) Raise(Err::TM, 0, loc);
        if (k >= pieces.size()) {
            k = 0;
            literals();
        }
        const Piece& p = pieces[k++];
        if ((p.kind == Piece::Number) != isNumber) Raise(Err::TM, 0, loc);
        if (p.kind == Piece::String)
            out += v.s;
        else
            out += FormatNumber(p.num, v.AsReal());
        literals();
    }
    return out;
}

}  // namespace qx
