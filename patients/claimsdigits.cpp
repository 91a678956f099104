// The claims-service digits of the patient records.
#include "patients/claimsdigits.h"

#include <string>

#include "common/journal.h"
#include "common/recfile.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/master.h"

namespace qx::patients {

namespace {

// The company code of the policy at ":RESPARTY" record `rec`; false when the
// record cannot be read.
bool PolicyCompany(int respartyNo, long rec, std::string& code)
{
    if (rec < 1) return false;
    std::string text;
    double owner = 0;
    try {
        ReadRecord(respartyNo, rec, "sr", {text, owner});
    } catch (const RtError& e) {
        // These three errors mean that this one record is unusable, and code is left untouched;
        // any other error goes up to the caller.
        if (e.code() == Err::EF || e.code() == Err::RE || e.code() == Err::TM) return false;
        throw;
    }
    code = Policy::FromText(text).company;
    return true;
}

}  // namespace

ClaimsUpdate UpdateClaimsDigits(const ApprovalChanges& changes,
                                const std::function<void(long patient)>& progress)
{
    ClaimsUpdate out;
    // Leaves before the master is opened or the journal created when there is nothing to apply.
    if (changes.Empty() || !FileExists(PatientFile(kPmas))) return out;
    PatientMaster master;
    const PmasHeader h = master.ReadHeader();
    ScopedRecordFile resparty(PatientFile(kResparty), kRespartyLength);
    const std::string pmas = PatientFile(kPmas);
    Journal unit(LockJournal(kPatientLock));
    std::string code;
    for (long rec = 2; rec < h.pmas; ++rec) {
        if (progress && rec % kClaimsProgressStep == 0) progress(PatientOfRecord(rec));
        std::string text;
        try {
            text = master.ReadText(rec);
        } catch (const RtError& e) {
            // Reading past the end stops the pass even if the header promises more records,
            // whereas the two errors below cost only the one record.
            if (e.code() == Err::EF) break;
            if (e.code() == Err::RE || e.code() == Err::TM) continue;
            throw;
        }
        if (text == kDeletedText) continue;
        PatientRecord r = PatientRecord::FromText(text);
        const long policies = r.Number(&PatientRecord::policyCount);
        if (policies < 1) continue;
        ++out.patients;
        const char old = r.claimsDigit.empty() ? '0' : r.claimsDigit[0];
        int digit = (old >= '0' && old <= '3') ? old - '0' : 0;
        // Taken after an odd digit has been turned into 0, so a stored '7' is not rewritten unless
        // an approval change sets a bit.
        const int before = digit;
        const long first = r.Number(&PatientRecord::policy1);
        // Policies lie in consecutive records from policy1. Only the first two have a bit, and
        // there k itself is the mask: 1 for the first, 2 for the second.
        for (long k = 1; k <= policies && k <= 2; ++k) {
            if (!PolicyCompany(resparty.no(), first + k - 1, code)) continue;
            const int bit = static_cast<int>(k);
            switch (changes.MarkOf(code)) {
            case '*': digit |= bit; break;
            // With digit 3 and a '-' for the second policy's company, 3 & ~2 leaves 1, so the
            // first policy's bit is kept.
            case '-': digit &= ~bit; break;
            default: break;
            }
        }
        if (digit == before) continue;
        r.claimsDigit = std::string(1, static_cast<char>('0' + digit));
        unit.WriteRecord(pmas, kPmasLength, rec, EncodeRecord("s", {r.Text()}, kPmasLength));
        ++out.rewritten;
    }
    // The step of the loop rarely falls on the last record, so its patient number is reported
    // here.
    if (progress && h.pmas > 2) progress(PatientOfRecord(h.pmas - 1));
    // Every digit changes, or (stopped before this) none.
    unit.Commit();
    return out;
}

}  // namespace qx::patients
