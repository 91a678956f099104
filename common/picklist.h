// Running the pick list over a code list and reading its answer.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The command tail the pick list is started with: the list code, the drive
// of its files, "+", the station and, for the procedure codes, "+" and the
// patient's fee-schedule character ("PCA+2+3").
struct PickListTail {
    std::string list;     // two letters
    std::string drive;    // one upper-case letter, or empty
    std::string station;  // digits
    char fee = 0;         // 0: none given
};
std::string PutPickListTail(const PickListTail& t);
// The tail as the pick list takes it; nothing when it is not of this form
// (no list code, a drive that is no letter, a station that is no number).
std::optional<PickListTail> TakePickListTail(std::string_view tail);

// The pick list's exit status when it ended with a message left on its
// caller's screen (" LIST IS EMPTY "): the caller does not draw its screen
// again over it.
inline constexpr int kPickListLeftMessage = 1;

// Runs ORVANTES for `listCode` ("PC", "IC", "PV", "IL", "ZC", "DL") with the
// system-file drive and station; `feeArgument` is empty or "+" and the
// patient's fee-schedule character. Returns the chosen data record number,
// or 0 when nothing was chosen. The answer file is deleted when read. The
// caller's screen, which the window covered, is drawn again.
int RunPickList(std::string_view listCode, std::string_view feeArgument = {});

}  // namespace qx
