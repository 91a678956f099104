// QXAG: a patient's allergies, entered, viewed and printed.
#include "common/runtime.h"
#include "patients/clinicalentry.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXAG", [] { qx::patients::RunAllergyProgram(); });
}
