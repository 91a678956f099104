// The frame of the pass programs of house cleaning (QXCLEAN2 to QXCLEAN5):
// the run they belong to, their screen, their error report.
#pragma once
#include <functional>
#include <string_view>

#include "ledger/cleanpasses.h"
#include "ledger/cleanrun.h"

namespace qx::ledger::clean {

// Runs pass `pass` (2-5) under its version text. The pass works on the run
// of the run file; its phase must be one of this pass. Without a run file
// pass 2 is refused (it needs the retired disks of a run), and passes 3-5
// begin a run of their own at their first phase, so that a later pass
// stopped anywhere is taken up again the same way (`standalone` tells the
// body). An error prints "*****  " code "  BUG IN LINE " line (pass 4 with
// one blank less) and ends; the terminals stay marked.
[[noreturn]] void RunPass(int pass, std::string_view version,
                          const std::function<void(cleanrun::Run& run, bool standalone)>& body);

// The line under the title that shows what the pass is at, such as
// "PASS 2          PATIENT NUMBER:".
void ShowPassLine(std::string_view text);
// A progress that shows the patient number behind `label` on the pass line.
Progress PatientProgress(std::string_view label);
// A message below the pass line.
void ShowPassMessage(std::string_view text);

// What pass 2 needs of the run.
RebuildPlan PlanOf(const cleanrun::Run& run);

// Chains the program of the run's phase.
[[noreturn]] void ChainDue(const cleanrun::Run& run);

}  // namespace qx::ledger::clean
