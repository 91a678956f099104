// Patient data for tests, written through the patient libraries in
// Installation::WithLayer, and read back the same way.
//
//   qxt::Installation inst;
//   qxt::PatientData data(inst);               // patient-data disk 1 made
//   long smith = data.Add({"SMITH, JOHN", "010150", 1});
//   long jane = data.Add({.name = "SMITH, JANE", .head = smith});
//   data.Delete(jane);                         // "*" and into ":DEL"
//   qx::patients::PatientRecord r = data.Patient(smith);
//
// Numbers are ":PMAS" record numbers (patient number + 1) throughout.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "charges/batch.h"
#include "common/chain.h"
#include "harness/harness.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "patients/master.h"

namespace qxt {

// The block of patient-data tests: DefaultBlock with the patient files on
// drive C, the transaction files on D, the clinical files on E and the
// alphabetised lists on F, so a file looked for on the wrong drive shows.
qx::ChainCommon PatientBlock();

struct InsuredSpec {
    std::string name{};                // "SAME" (insured #1 only): the patient is the insured
    bool ownAddress = false;         // recorded with its own address in ":RESPART2"
    std::string address{};
    std::string zip = "0090210";     // zip pointer
    int relationship = 1;
    bool extendedRelationship = false;
    std::string sex{};
    std::string birth{};               // mmddyy, "" none
    std::string employment = "9";
};

struct PolicySpec {
    std::string company = "BC";
    std::string number{};
    std::string group{};                               // up to 20; above 9 forces a group record
    std::string assignment = "Y";
    std::optional<qx::patients::GroupEmployer> groupRecord{};
    bool approved = false;                           // company approved for electronic claims
};

struct NewPatient {
    std::string name = "DOE, JOHN";
    std::string birth{};               // mmddyy, "" none
    int doctor = 1;
    std::string sex = "M";
    std::string address = "1 MAIN ST";
    std::string zip = "0090210";     // zip pointer; "ZZZZZZZ" writes `cityLine`
    std::string cityLine{};
    std::string homePhone{};           // as typed: 12 or 8 characters, or empty
    std::string medicalRecord{};
    std::string printStatements = "Y";
    long head = 0;                   // head of family's record (0 = none)
    long special = 0;                // special patient number (0 = none)
    std::vector<PolicySpec> policies{};  // 0 to 2
    std::optional<InsuredSpec> insured1{};
    std::optional<InsuredSpec> insured2{};
    char feeSchedule = ' ';
    std::string balanceDate{};       // mmddyy: a balance-forward item of `balance`
    std::int64_t balance = 0;        // cents
};

class PatientData {
public:
    // Makes patient-data disk 1's files when they are missing.
    explicit PatientData(const Installation& inst, qx::ChainCommon block = PatientBlock());

    const qx::ChainCommon& Block() const { return block_; }

    // Records a patient as new-patient entry does; returns its record.
    long Add(const NewPatient& patient);
    // Appends ledger items to the patient's chain (and their amounts to
    // the balance: charges and account items add, payments and "PMT" items
    // subtract; a ":TRANSREC" charge adds its `open` amount when not 0).
    qx::patients::Appended Append(long rec, std::vector<qx::patients::ItemData> items);
    qx::patients::ChainWalk Walk(long rec) const;

    // Alphabetises through the list rebuild the alphabetised-list program
    // runs: every group file, ":ALPHA" and ":CONTROL" made anew from the
    // master (WorkDate as its date).
    void Alphabetise();

    // Appends records to a station's daily batch; reads a batch's records
    // (2 to next free - 1) as posting does.
    qx::charges::AppendedRecords AppendBatch(const std::string& station, const qx::charges::BatchAppend& r) const;
    std::vector<qx::charges::PostingRecord> BatchRecords(const std::string& station) const;

    // Writes "*" into the record and appends it to ":DEL" (FREE := it when 0).
    void Delete(long rec);

    // Runs `body` with the layer on this installation and block.
    void With(const std::function<void()>& body) const;

    qx::patients::PmasHeader Header() const;
    void WriteHeader(const qx::patients::PmasHeader& h) const;
    qx::patients::PatientSlot Slot(long rec) const;
    qx::patients::PatientRecord Patient(long rec) const;
    // The record's bytes as they lie in ":PMAS" (210).
    std::string RawPatient(long rec) const;
    std::int64_t Balance(long rec) const;
    qx::patients::DatesRecord Dates(long rec) const;

private:
    const Installation& inst_;
    qx::ChainCommon block_;
};

}  // namespace qxt
