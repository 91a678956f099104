// A whole file written anew: into a new file beside it, which then replaces
// it, so a reader (or a run broken off) never finds it cut short.
#pragma once
#include <functional>
#include <string_view>

#include "common/errors.h"

namespace qx::claims {

// Creates `name` + "$" with `recordLength`, lets `fill` write it on the file
// number it gets, closes it and renames it over `name`. On any error the new
// file is removed and `name` is as it was.
void WriteReplacing(std::string_view name, int recordLength, const std::function<void(int)>& fill,
                    Loc loc = Loc::current());

}  // namespace qx::claims
