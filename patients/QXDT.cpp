// QXDT: a patient's drug treatments, entered (never one the patient is
// allergic to), discontinued, viewed and printed.
#include "common/runtime.h"
#include "patients/clinicalentry.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXDT", [] { qx::patients::RunDrugTreatmentProgram(); });
}
