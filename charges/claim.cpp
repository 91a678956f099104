// The claim string, its hand-over form and the charge work file.
#include "charges/claim.h"

#include <algorithm>

#include "common/drives.h"
#include "common/chain.h"
#include "common/recfile.h"
#include "patients/master.h"

namespace qx::charges {

namespace {

// Converts a claim between its fixed-position text, its shorter hand-over form and named fields,
// and stores a claim with its diagnoses in a work file per station. One table of members and
// widths drives both cutting and joining, so the two directions cannot drift apart. Padding keeps
// each field at its width, which holds later positions in place. Writing puts the diagnosis count
// in record 1, and reading uses it to fetch the diagnoses from record 3 on.
struct Part {
    std::string ClaimString::*member;
    std::size_t width;
};

// Positions 1-121 in order, then the link (122-128) and the fee schedule.
const Part kParts[] = {
    {&ClaimString::firstSymptom, 6},  {&ClaimString::firstConsult, 6},   {&ClaimString::returnToWork, 6},
    {&ClaimString::disabilityFrom, 6}, {&ClaimString::disabilityTo, 6},  {&ClaimString::sameSimilar, 6},
    {&ClaimString::refPhyExam, 6},    {&ClaimString::admit, 6},          {&ClaimString::discharge, 6},
    {&ClaimString::similar, 1},       {&ClaimString::accident, 1},       {&ClaimString::accidentDate, 6},
    {&ClaimString::accidentHour, 3},  {&ClaimString::accidentState, 2},  {&ClaimString::condition, 1},
    {&ClaimString::certification, 1}, {&ClaimString::emergency, 1},      {&ClaimString::priorAuth, 15},
    {&ClaimString::document, 1},      {&ClaimString::opinion, 1},        {&ClaimString::surgery, 1},
    {&ClaimString::payor, 1},         {&ClaimString::program, 2},        {&ClaimString::comment, 30},
};
// Must equal the sum of the widths in kParts, since the link and the fee schedule are found by
// this offset. A width changed there has to be matched here.
constexpr std::size_t kItemsLength = 121;

// Cuts or pads on the right, so "AB" at width 3 becomes "AB " and "ABCD" becomes "ABC".
std::string Fit(std::string_view v, std::size_t w)
{
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

// Cuts positions 1-121 of `text` into the fields.
void SplitItems(ClaimString& c, std::string_view text)
{
    std::size_t at = 0;
    for (const Part& p : kParts) {
        // substr throws when its start lies beyond the end, so a short text gives blank fields
        // here instead.
        c.*p.member = Fit(at < text.size() ? text.substr(at) : std::string_view{}, p.width);
        at += p.width;
    }
}

std::string JoinItems(const ClaimString& c)
{
    std::string s;
    for (const Part& p : kParts) s += Fit(c.*p.member, p.width);
    return s;
}

}  // namespace

ClaimString::ClaimString()
{
    // Cutting an empty text leaves each field blank at full width, so a new claim already joins to
    // full length.
    SplitItems(*this, {});
    ledgerLink = std::string(7, ' ');
    feeSchedule = " ";
}

ClaimString ClaimString::Initial(char fee) { return FromText(patients::InitialClaimString(fee)); }

std::string ClaimString::Text() const { return JoinItems(*this) + Fit(ledgerLink, 7) + Fit(feeSchedule, 1); }

ClaimString ClaimString::FromText(std::string_view t)
{
    ClaimString c;
    SplitItems(c, t);
    // In a 129-character text, offset 121 starts the seven link characters and offset 128 is the
    // fee schedule. A hand-over string must not come here: its fee schedule at offset 121 would
    // land in the link.
    c.ledgerLink = Fit(t.size() > kItemsLength ? t.substr(kItemsLength) : std::string_view{}, 7);
    c.feeSchedule = Fit(t.size() > kItemsLength + 7 ? t.substr(kItemsLength + 7) : std::string_view{}, 1);
    return c;
}

std::string ClaimString::HandOver() const { return JoinItems(*this) + Fit(feeSchedule, 1); }

ClaimString ClaimString::FromHandOver(std::string_view h, const ClaimString& linkFrom)
{
    ClaimString c;
    SplitItems(c, h);
    // The hand-over form has no link, so without this copy the patient's stored link would be
    // replaced by blanks.
    c.ledgerLink = linkFrom.ledgerLink;
    c.feeSchedule = Fit(h.size() > kItemsLength ? h.substr(kItemsLength) : std::string_view{}, 1);
    return c;
}

std::string ChargeWorkName(std::string_view station)
{
    return OnDrive(Drive::SystemFiles, "ACTMP" + std::string(station));
}

void WriteChargeWork(std::string_view station, const ChargeWork& w, Loc loc)
{
    const int no = FreeFileNumber(loc);
    FileCloser closer(no);
    CreateWorkRecordFile(ChargeWorkName(station), kChargeWorkLength, no, kDataFileMode, loc);
    WriteRecord(no, 1, "iii", {static_cast<int>(w.diagnoses.size()), w.permanent, w.changed}, loc);
    WriteRecord(no, 2, "si", {w.claim, w.referrer}, loc);
    long k = 3;
    for (WorkDiagnosis d : w.diagnoses) {
        // Set on the loop's own copy, so the caller's diagnoses stay as they were. Index 250 gives
        // 1, while 1000005 gives 0.
        d.listed = d.index >= 0 && d.index <= 100000 ? 1 : 0;
        schema::WriteSchema(no, k++, d, loc);
    }
    CloseFile(no, loc);
}

std::optional<ChargeWork> ReadChargeWork(std::string_view station, Loc loc)
{
    const std::string name = ChargeWorkName(station);
    if (!FileExists(name)) return std::nullopt;
    ScopedRecordFile f(name, kChargeWorkLength, loc);
    ChargeWork w;
    int count = 0;
    ReadRecord(f.no(), 1, "iii", {count, w.permanent, w.changed}, loc);
    ReadRecord(f.no(), 2, "si", {w.claim, w.referrer}, loc);
    // A count beyond the records the file holds (a damaged file) reads what is there.
    count = static_cast<int>(std::clamp<long>(count, 0, std::max(RecordCount(f.no(), loc) - 2, 0L)));
    for (int k = 0; k < count; ++k) w.diagnoses.push_back(schema::ReadSchema<WorkDiagnosis>(f.no(), 3 + k, loc));
    return w;
}

void DeleteChargeWork(std::string_view station) { DeleteFile(ChargeWorkName(station)); }

}  // namespace qx::charges
