// The per-patient files: their designators, drives and record lengths.
//
// Patient n lives in ":PMAS" record n + 1 (record 1 is the header);
// ":DATES", ":ACCOUNTS" and ":PMAS2" use record n. Family fields, ledger
// owners and batch records name a patient by its ":PMAS" record number.
#pragma once
#include <string>
#include <string_view>

namespace qx::patients {

// Record lengths.
inline constexpr int kPmasLength = 210;
inline constexpr int kRespartyLength = 39;
inline constexpr int kRespart2Length = 70;
inline constexpr int kDatesLength = 150;
inline constexpr int kAccountsLength = 14;
inline constexpr int kPmas2Length = 50;
inline constexpr int kTransrecLength = 65;
inline constexpr int kTransrc2Length = 112;
inline constexpr int kPaymentsLength = 50;
inline constexpr int kBillingLength = 10;   // insurance billing queue
inline constexpr int kDxListLength = 25;    // diagnosis lists
inline constexpr int kOtodxLength = 50;     // one-time diagnoses
inline constexpr int kWorkLength = 50;      // clinical work files
inline constexpr int kTworkLength = 50;
inline constexpr int kPtNotesLength = 100;  // ledger notes

// Designators, each on the drive of its file class.
inline constexpr std::string_view kPmas = ":PMAS";          // PatientFileDrive
inline constexpr std::string_view kResparty = ":RESPARTY";  // PatientFileDrive
inline constexpr std::string_view kRespart2 = ":RESPART2";  // PatientFileDrive
inline constexpr std::string_view kDates = ":DATES";        // PatientFileDrive
inline constexpr std::string_view kDel = ":DEL";            // PatientFileDrive, sequential
inline constexpr std::string_view kAccounts = ":ACCOUNTS";  // TransactionFileDrive
inline constexpr std::string_view kTransrec = ":TRANSREC";  // TransactionFileDrive
inline constexpr std::string_view kTransrc2 = ":TRANSRC2";  // TransactionFileDrive
inline constexpr std::string_view kPayments = ":PAYMENTS";  // TransactionFileDrive
inline constexpr std::string_view kBilling = ":BILLING";    // PatientFileDrive
inline constexpr std::string_view kDxList = ":DXLIST";      // TransactionFileDrive
inline constexpr std::string_view kOtodx = ":OTODX";        // TransactionFileDrive
inline constexpr std::string_view kPmas2 = ":PMAS2";        // ClinicalFileDrive
inline constexpr std::string_view kWork = ":WORK";          // ClinicalFileDrive
inline constexpr std::string_view kTwork = ":TWORK";        // ClinicalFileDrive
inline constexpr std::string_view kPtNotes = ":PTNOTES";    // ClinicalFileDrive

// The full name of a designator on its drive ("C:PMAS").
std::string PatientFile(std::string_view designator);
std::string TransactionFile(std::string_view designator);
std::string ClinicalFile(std::string_view designator);
std::string AlphaFile(std::string_view designator);

// The lock every writer of these files holds, and the name it shows.
inline constexpr std::string_view kPatientLock = ":PMSLOCK";
inline constexpr std::string_view kPatientLockGroup = "PATIENT FILES";

// Patient numbers and ":PMAS" record numbers.
inline long RecordOfPatient(long patient) { return patient + 1; }
inline long PatientOfRecord(long record) { return record - 1; }

// The highest ":PMAS" record number the 6-digit family and owner fields
// hold, and the highest ":RESPART2" group record the 5-digit group field
// holds.
inline constexpr long kMaxPatientRecord = 999999;
inline constexpr long kMaxRespartyRecord = 999999;
inline constexpr long kMaxGroupRecord = 99999;

}  // namespace qx::patients
