// The records one reversal writes, gathered in the patient-file lock's
// journal and committed together (common/journal.h): every read of a
// record the unit has already changed sees the change.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/journal.h"
#include "common/recfile.h"
#include "common/schema.h"

namespace qx::charges {

class UnitWrites {
public:
    UnitWrites();

    // Record k's bytes: this unit's pending write, else the file's; empty
    // past the end of the file.
    std::string Read(std::string_view designator, int length, long k, Loc loc = Loc::current()) const;
    // Records in the file, those this unit appends included.
    long Records(std::string_view designator, int length) const;

    template <class Rec>
    Rec ReadAs(std::string_view designator, int length, long k, Loc loc = Loc::current()) const
    {
        const std::string bytes = Read(designator, length, k, loc);
        if (bytes.empty()) Raise(Err::EF, 0, loc);
        Rec r{};
        schema::DecodeSchema(bytes, r, loc);
        return r;
    }
    template <class Rec>
    void WriteAs(std::string_view designator, int length, long k, const Rec& r, Loc loc = Loc::current())
    {
        WriteBytes(designator, length, k,
                   schema::WithValues(r, [&](std::span<const In> v) {
                       return EncodeRecord(schema::TypeOf<Rec>(), v, length, loc);
                   }));
    }
    // A record's text (unquoted fields as they stand) padded as the record
    // layer pads it.
    void WriteText(std::string_view designator, int length, long k, std::string text, Loc loc = Loc::current());
    void WriteBytes(std::string_view designator, int length, long k, std::string bytes);

    void Commit(Loc loc = Loc::current()) { journal_.Commit(loc); }
    std::size_t size() const { return journal_.size(); }

private:
    Journal journal_;
    std::map<std::string, long> ends_;  // host path -> records incl. appended
};

}  // namespace qx::charges
