// The posting of printed claims (QXBIU): ":UPIF", the claim printer's
// record of the claims printed, written back into the patient files: a memo
// item "  INS" on each patient's ledger, the billed-through links of the two
// insurances, the patient's place in the billing queue for the next
// insurance, and the codes of the insurances billed on paper (":INSCODES",
// one code a line and a ^Z after the last, read by the mailing labels).
// ":UPIF" is deleted at the end. The caller holds the patient-file lock.
//
// A run broken off anywhere is finished by the next one with the files an
// unbroken run gives: before the writes of each claim that bills, a
// progress mark (kPostingMark) keeps the line and what the claim's writes
// depend on (the patient's links, the next free ledger record, the codes
// written so far); a rerun skips the lines before it and makes the writes
// of that line again from the mark. The mark stays after the end, saying
// all is done, until the billing run starts anew.
#pragma once
#include <functional>

namespace qx::billing {

// What the posting shows as it goes.
struct PostingScreen {
    std::function<void()> started;              // the lines are about to be applied
    std::function<void(long line, long patient)> line;
    std::function<void(long patient)> deleted;  // a claim of a deleted patient passed over
};

// Posts ":UPIF" (which must exist).
void PostPrintedClaims(const PostingScreen& screen = {});

}  // namespace qx::billing
