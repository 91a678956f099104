// QXDL: keeps the list of drug codes and its index.
#include "common/runtime.h"
#include "reflists/listmaint.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXDL", [] { qx::RunCodeListProgram(qx::kDrugCodeProgram); });
}
