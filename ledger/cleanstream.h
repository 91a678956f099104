// A record file the house-cleaning passes make from its first record to its
// last, in order: a whole-file rewrite. The records gather in a temporary
// file beside the target, written a block at a time, which takes the
// target's name at Commit; a pass stopped before leaves the target as it
// was.
#pragma once
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/recfile.h"
#include "common/schema.h"

namespace qx::ledger::clean {

class RecordStream {
public:
    RecordStream(std::string_view designator, int recordLength, Loc loc = Loc::current());

    // Writes `r` as the next record (1 first).
    template <class Rec>
    void Put(const Rec& r)
    {
        Append(schema::WithValues(r, [&](std::span<const In> v) {
            return EncodeRecord(schema::TypeOf<Rec>(), v, length_, loc_);
        }));
    }
    // The number of the record the next Put writes.
    long next() const { return next_; }
    // Puts the file in place of the target. "DW" when it cannot.
    void Commit();

private:
    void Append(const std::string& bytes);
    void Flush();

    std::string name_;
    int length_;
    Loc loc_;
    FileReplacement file_;
    std::string buffer_;
    long next_ = 1;
};

}  // namespace qx::ledger::clean
