// Values passed to and filled by typed reads and writes (type strings).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// One value to write: a string, an integer or a real.
struct In {
    enum Kind { Str, Int, Real };
    Kind kind;
    std::string_view s;
    long long i = 0;
    double r = 0;

    In(const std::string& v) : kind(Str), s(v) {}
    In(std::string_view v) : kind(Str), s(v) {}
    In(const char* v) : kind(Str), s(v) {}
    In(char) = delete;  // a character is not a string: write std::string(1, c)
    In(bool) = delete;
    In(short v) : kind(Int), i(v) {}
    In(int v) : kind(Int), i(v) {}
    In(long v) : kind(Int), i(v) {}
    In(long long v) : kind(Int), i(v) {}
    In(double v) : kind(Real), r(v) {}

    // The value as each kind (numbers to text in the file form).
    std::string AsString() const;
    long long AsInt() const;
    double AsReal() const;
};

// One variable to fill: a string, an integer or a real.
struct Out {
    enum Kind { Str, I16, I32, I64, Real };
    Kind kind;
    void* p;

    Out(std::string& v) : kind(Str), p(&v) {}
    Out(short& v) : kind(I16), p(&v) {}
    Out(int& v) : kind(I32), p(&v) {}
    Out(long& v) : kind(I64), p(&v) {}
    Out(long long& v) : kind(I64), p(&v) {}
    Out(double& v) : kind(Real), p(&v) {}

    void SetString(std::string v) const;
    // As SetString, reusing a string variable's buffer.
    void AssignString(std::string_view v) const;
    void SetInt(long long v) const;
    void SetReal(double v) const;
    // The text of a number read by type letter `letter`: "i" by atoi (16-bit
    // wrap), "l" by atol (32-bit), any other letter by atof.
    void SetNumber(char letter, std::string_view text) const;
};

}  // namespace qx
