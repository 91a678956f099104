// QXIC: keeps the list of diagnosis codes and its index.
#include "common/runtime.h"
#include "reflists/listmaint.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXIC", [] { qx::RunCodeListProgram(qx::kDiagnosisCodeProgram); });
}
