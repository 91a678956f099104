// Running the pick list over a code list and reading its answer.
#pragma once
#include <string_view>

namespace qx {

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
