// Record schemas: a record layout is a struct with one static field visitor,
//
//   struct Balance {
//       std::int64_t cents = 0;
//       template <class Self> static auto Fields(Self& r) { return std::tuple{Cents(r.cents)}; }
//   };
//
// which yields each field with its type letter. From it come the record's
// type string (TypeOf<Balance>()), its writer (WriteSchema) and its reader
// (ReadSchema), so a layout is spelled once. Letters: S string, I 16-bit
// integer, L 32-bit integer, R real, Cents money held as whole cents and
// stored as a real number of dollars, C a literal text (written as a string
// is; a layout holding one is written, never read, by its schema).
#pragma once
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "common/errors.h"
#include "common/money.h"
#include "common/recfile.h"
#include "common/values.h"

namespace qx::schema {

// A field of letter L bound to a member of type T (const when writing).
template <char L, class T>
struct Field {
    static constexpr char letter = L;
    T& ref;
};

// A money field: whole cents in memory, a real number of dollars on disk.
template <class T>
struct CentsField {
    static constexpr char letter = 'r';
    T& ref;
};

template <class T> Field<'s', T> S(T& v) { return {v}; }
template <class T> Field<'i', T> I(T& v) { return {v}; }
template <class T> Field<'l', T> L(T& v) { return {v}; }
template <class T> Field<'r', T> R(T& v) { return {v}; }
template <class T> Field<'c', T> C(T& v) { return {v}; }
template <class T> CentsField<T> Cents(T& v) { return {v}; }

// Dollars as stored to whole cents (the money rule of common/money.h), and back.
inline std::int64_t ToCents(double dollars) { return qx::CentsFromReal(dollars); }
inline double ToDollars(std::int64_t cents) { return qx::CentsToReal(cents); }

namespace detail {

template <class Tuple>
struct Letters;
template <class... F>
struct Letters<std::tuple<F...>> {
    static constexpr char value[] = {F::letter..., '\0'};
};

template <char L, class T>
In ToIn(const Field<L, T>& f) { return In(f.ref); }
template <class T>
In ToIn(const CentsField<T>& f) { return In(ToDollars(f.ref)); }

// What a read fills: the member itself, or a real converted afterwards.
template <char L, class T>
struct Sink {
    T& ref;
    Out out() { return Out(ref); }
    void commit() {}
};
template <class T>
struct CentsSink {
    T& ref;
    double dollars = 0;
    Out out() { return Out(dollars); }
    void commit() { ref = ToCents(dollars); }
};
template <char L, class T>
Sink<L, T> SinkOf(const Field<L, T>& f) { return {f.ref}; }
template <class T>
CentsSink<T> SinkOf(const CentsField<T>& f) { return {f.ref, 0}; }

}  // namespace detail

// The type string of a record layout.
template <class Rec>
constexpr std::string_view TypeOf()
{
    using Tuple = decltype(Rec::Fields(std::declval<Rec&>()));
    return detail::Letters<Tuple>::value;
}

// The number of fields of a record layout.
template <class Rec>
constexpr std::size_t FieldCount()
{
    return std::tuple_size_v<decltype(Rec::Fields(std::declval<Rec&>()))>;
}

// The record's fields as the record layer's values.
template <class Rec, class F>
decltype(auto) WithValues(const Rec& r, F&& use)
{
    return std::apply(
        [&](const auto&... f) {
            const std::array<In, sizeof...(f)> values{detail::ToIn(f)...};
            return use(std::span<const In>(values));
        },
        Rec::Fields(r));
}

// Fills the record's fields by `read` (which receives the variables).
template <class Rec, class F>
void WithVariables(Rec& r, F&& read)
{
    auto sinks = std::apply([](const auto&... f) { return std::tuple{detail::SinkOf(f)...}; },
                            Rec::Fields(r));
    std::apply(
        [&](auto&... s) {
            const std::array<Out, sizeof...(s)> vars{s.out()...};
            read(std::span<const Out>(vars));
        },
        sinks);
    std::apply([](auto&... s) { (s.commit(), ...); }, sinks);
}

// Visits each field of the record in order: visit(letter, member).
template <class Rec, class F>
void ForEachField(Rec& r, F&& visit)
{
    std::apply([&](auto... f) { (visit(std::integral_constant<char, decltype(f)::letter>{}, f.ref), ...); },
               Rec::Fields(r));
}

template <class Rec>
void WriteSchema(int fileNo, long k, const Rec& r, Loc loc = Loc::current())
{
    WithValues(r, [&](std::span<const In> v) { WriteRecord(fileNo, k, TypeOf<Rec>(), v, loc); });
}

template <class Rec>
void ReadSchema(int fileNo, long k, Rec& r, Loc loc = Loc::current())
{
    WithVariables(r, [&](std::span<const Out> v) { ReadRecord(fileNo, k, TypeOf<Rec>(), v, loc); });
}

template <class Rec>
Rec ReadSchema(int fileNo, long k, Loc loc = Loc::current())
{
    Rec r;
    ReadSchema(fileNo, k, r, loc);
    return r;
}

// The record's text (no padding), and its decoding from a record's bytes.
template <class Rec>
std::string EncodeSchema(const Rec& r, Loc loc = Loc::current())
{
    return WithValues(r, [&](std::span<const In> v) { return EncodeFields(TypeOf<Rec>(), v, loc); });
}

template <class Rec>
void DecodeSchema(std::string_view bytes, Rec& r, Loc loc = Loc::current())
{
    WithVariables(r, [&](std::span<const Out> v) { DecodeFields(bytes, TypeOf<Rec>(), v, loc); });
}

// One line of a sequential file.
template <class Rec>
void WriteSchemaLine(int fileNo, const Rec& r, Loc loc = Loc::current())
{
    WithValues(r, [&](std::span<const In> v) { WriteLine(fileNo, TypeOf<Rec>(), v, loc); });
}

// Reads the first `items` fields (all of them by default) of a line.
template <class Rec>
void ReadSchemaFields(int fileNo, Rec& r, Loc loc = Loc::current(), std::size_t items = FieldCount<Rec>())
{
    WithVariables(r, [&](std::span<const Out> v) {
        const std::size_t n = std::min(items, v.size());
        ReadFields(fileNo, TypeOf<Rec>().substr(0, n), v.first(n), loc);
    });
}

}  // namespace qx::schema
