// House cleaning, pass 4: the family links made again. One scan groups the
// members by the head their records name, in record order; then each
// record whose family fields change is written once.
#include <string>
#include <unordered_map>
#include <vector>

#include "common/recfile.h"
#include "ledger/cleanpasses.h"
#include "patients/files.h"
#include "patients/master.h"

namespace qx::ledger::clean {

namespace pt = qx::patients;

namespace {

constexpr std::size_t kNextMember = 175;  // positions 176-181
constexpr std::size_t kFamilyHead = 181;  // positions 182-187
constexpr std::string_view kNone = "000000";

long FieldValue(const std::string& text, std::size_t at)
{
    long v = 0;
    for (std::size_t i = at; i < at + 6; ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

void MendFamilies(const std::function<void(long head, long patient)>& progress, Loc loc)
{
    pt::PatientMaster master(loc);
    const pt::PmasHeader h = master.ReadHeader(loc);
    const long end = h.pmas;
    std::vector<std::string> texts(static_cast<std::size_t>(std::max(end, 2L)));
    std::vector<bool> live(texts.size(), false);
    for (long rec = 2; rec < end; ++rec) {
        std::string t = master.ReadText(rec, loc);
        live[static_cast<std::size_t>(rec)] = t != pt::kDeletedText;
        if (live[static_cast<std::size_t>(rec)]) t.resize(pt::PatientRecord::kLength, ' ');
        texts[static_cast<std::size_t>(rec)] = std::move(t);
    }
    const auto isLive = [&](long r) { return r >= 2 && r < end && live[static_cast<std::size_t>(r)]; };
    const auto headOf = [&](long r) { return FieldValue(texts[static_cast<std::size_t>(r)], kFamilyHead); };

    // The head field of each record once the broken ones (the patient
    // himself, a deleted patient, a number outside the master) are cleared:
    // a patient whose own field is broken heads the members that name him.
    std::vector<long> named(texts.size(), 0);
    for (long rec = 2; rec < end; ++rec) {
        if (!isLive(rec)) continue;
        const long head = headOf(rec);
        if (head > 0 && head != rec && isLive(head)) named[static_cast<std::size_t>(rec)] = head;
    }
    // The head each record belongs to (0 for none), and each head's members.
    std::vector<long> family(texts.size(), 0);
    std::unordered_map<long, std::vector<long>> members;
    for (long rec = 2; rec < end; ++rec) {
        const long head = named[static_cast<std::size_t>(rec)];
        if (head > 0 && named[static_cast<std::size_t>(head)] == 0) {
            family[static_cast<std::size_t>(rec)] = head;
            members[head].push_back(rec);
        }
    }
    const auto digits = [&](long v) { return v > 0 ? pt::Digits(v, 6, loc) : std::string(kNone); };
    std::unordered_map<long, long> following;  // member -> next member
    for (const auto& [head, list] : members)
        for (std::size_t i = 0; i + 1 < list.size(); ++i) following[list[i]] = list[i + 1];

    for (long rec = 2; rec < end; ++rec) {
        if (!isLive(rec)) continue;
        const long head = family[static_cast<std::size_t>(rec)];
        if (progress) progress(pt::PatientOfRecord(head > 0 ? head : rec), pt::PatientOfRecord(rec));
        long next = 0;
        if (head > 0) {
            if (auto it = following.find(rec); it != following.end()) next = it->second;
        } else if (auto it = members.find(rec); it != members.end()) {
            next = it->second.front();
        }
        std::string& t = texts[static_cast<std::size_t>(rec)];
        std::string changed = t;
        changed.replace(kNextMember, 6, digits(next));
        changed.replace(kFamilyHead, 6, digits(head));
        if (changed != t) WriteRecord(master.no(), rec, "s", {changed}, loc);
    }
}

}  // namespace qx::ledger::clean
