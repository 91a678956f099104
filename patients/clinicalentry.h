// The clinical-data programs: the front end that finds the patient (QXCD)
// and the twin programs of drug treatments (QXDT) and allergies (QXAG),
// which share one entry of drug codes, one pending list of up to ten new
// entries and one recording (patients/clinical.h).
#pragma once
#include <optional>
#include <string>

#include "common/errors.h"
#include "patients/master.h"

namespace qx::patients {

// The patient QXCD hands to QXDT and QXAG: its ":PMAS" record number as
// text in TransferCode, TransferText1 emptied.
void PutClinicalPatient(long record);
// What QXDT or QXAG was chained with: TransferText1 when QXDT came from
// charge entry or posting (it then returns to ":QXAC"), else TransferCode.
struct ClinicalHandOver {
    long record = 0;           // ":PMAS" record; 0 when none was handed over
    bool fromCharges = false;  // TransferText1 was set
};
ClinicalHandOver TakeClinicalPatient(bool drugTreatments);

// The patient as the clinical programs show it.
struct ClinicalPatient {
    long record = 0;
    PatientRecord r;
    int disk = 1;
    std::string cityLine{};
};
// Nothing when `record` names no live patient.
std::optional<ClinicalPatient> ReadClinicalPatient(long record, Loc loc = Loc::current());
// "Patient # " and, in reverse video, " doctor-disk-number " on row 1; the
// name, the address and the city line on rows 2-4.
void ShowClinicalPatient(const ClinicalPatient& p);

// The bodies of QXDT and QXAG (run under Main); they end by a chain.
[[noreturn]] void RunDrugTreatmentProgram();
[[noreturn]] void RunAllergyProgram();

}  // namespace qx::patients
