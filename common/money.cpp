// Money in whole cents: decimal text to cents by the one rounding rule, and
// cents back to the record's number form.
#include "common/money.h"

#include <cctype>
#include <limits>

#include "common/numfmt.h"

namespace qx {

std::optional<std::int64_t> ParseCents(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The significant digits and the power of ten of the last one.
    std::string digits;
    long exponent = 0;
    bool any = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            any = true;
            if (!digits.empty() || c != '0') digits += c;
            if (point) --exponent;
            if (digits.size() > 40) return std::nullopt;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        bool minus = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
        long e = 0;
        bool expDigits = false;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            expDigits = true;
            if (e < 10000) e = e * 10 + (text[i] - '0');
        }
        if (!expDigits) return std::nullopt;
        exponent += minus ? -e : e;
    }
    if (i != text.size()) return std::nullopt;
    if (digits.empty()) return 0;

    // cents = digits x 10^(exponent + 2): whole part, and what is cut off.
    const long scale = exponent + 2;
    std::string whole = digits, cut;
    if (scale >= 0) {
        if (scale > 19) return std::nullopt;
        whole.append(static_cast<std::size_t>(scale), '0');
    } else {
        const auto drop = static_cast<std::size_t>(-scale);
        if (drop >= digits.size()) {
            whole.clear();
            cut = std::string(drop - digits.size(), '0') + digits;
        } else {
            whole = digits.substr(0, digits.size() - drop);
            cut = digits.substr(digits.size() - drop);
        }
    }
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    unsigned long long n = 0;
    for (char c : whole) {
        const unsigned d = static_cast<unsigned>(c - '0');
        if (n > (kMax - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    // INT(x + .5): a positive amount goes up from half a cent on, a negative
    // one (towards zero) only beyond half a cent.
    bool up = false;
    if (!cut.empty()) {
        if (!negative)
            up = cut[0] >= '5';
        else
            up = cut[0] > '5' || (cut[0] == '5' && cut.find_first_not_of('0', 1) != std::string::npos);
    }
    if (up) {
        if (n >= kMax) return std::nullopt;
        ++n;
    }
    const auto v = static_cast<std::int64_t>(n);
    return negative ? -v : v;
}

std::int64_t CentsFromReal(double amount)
{
    if (!(amount == amount)) return 0;  // not a number
    const auto c = ParseCents(RealText(amount, true));
    if (c) return *c;
    return amount < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

double CentsToReal(std::int64_t cents) { return static_cast<double>(cents) / 100; }

std::string CentsText(std::int64_t cents) { return RealText(CentsToReal(cents), true); }

double RoundCents(double amount) { return CentsToReal(CentsFromReal(amount)); }

}  // namespace qx
