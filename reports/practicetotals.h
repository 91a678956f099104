// The hand-over to the practice totals (QXBR). The selection list and the
// next-program menu chain it for "BR", and for the hidden code "CB" in the
// corrections mode, which leaves ErrorLine at -1; QXBR takes the mode and
// chains the totals editor from it.
#pragma once
#include "common/chain.h"

namespace qx {

struct PracticeTotalsMode {
    bool corrections = false;  // "CB": the totals may be corrected
};

inline void PutPracticeTotalsMode(const PracticeTotalsMode& m)
{
    if (m.corrections) Block().ErrorLine = -1;
}

inline PracticeTotalsMode TakePracticeTotalsMode() { return {Block().ErrorLine == -1}; }

}  // namespace qx
