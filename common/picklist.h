// Running the pick list over a code list and reading its answer.
#pragma once
#include <string_view>

namespace qx {

// Runs ORVANTES for `listCode` ("PC", "IC", "PV", "IL", "ZC", "DL") with the
// system-file drive and station; `feeArgument` is empty or "+" and the
// patient's fee-schedule character. Returns the chosen data record number,
// or 0 when nothing was chosen. The answer file is deleted when read.
int RunPickList(std::string_view listCode, std::string_view feeArgument = {});

}  // namespace qx
