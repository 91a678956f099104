// The approval changes of the insurance-company program and their pending file.
#include "reflists/approvals.h"

#include <algorithm>

#include "common/files.h"
#include "common/recfile.h"
#include "common/schema.h"
#include "common/strings.h"
#include "reflists/codeindex.h"
#include "reflists/insurance.h"

namespace qx {

namespace {

std::string PendingName() { return CodeListFile(kPendingApprovalsFile); }

// One line of the pending file, "s": the code and the mark ("AB*").
struct PendingLine {
    std::string item;
    template <class Self>
    static auto Fields(Self& l)
    {
        return std::tuple{schema::S(l.item)};
    }
};

}  // namespace

void ApprovalChanges::Set(int record, std::string_view code, char mark)
{
    // Items match on the record number, not the code, so a company whose code is edited keeps one
    // item, now under the new code.
    for (ApprovalChange& c : items_)
        if (c.Record == record) {
            c.Code = std::string(code);
            c.Mark = mark;
            return;
        }
    items_.push_back({std::string(code), mark, record});
}

void ApprovalChanges::Drop(int record)
{
    std::erase_if(items_, [&](const ApprovalChange& c) { return c.Record == record; });
}

void ApprovalChanges::Resolve()
{
    std::vector<ApprovalChange> now;
    // Works on a copy of each item, and items_ is replaced only after the last lookup, so an error
    // raised by a lookup leaves the list as it was.
    for (ApprovalChange c : items_) {
        const InsuranceName found = LookUpInsuranceName(c.Code);
        if (!found.Found()) continue;
        // Any mark other than '*' in the company's record, a blank included, counts as withdrawn.
        c.Mark = found.Mark == '*' ? '*' : '-';
        now.push_back(c);
    }
    items_ = std::move(now);
}

char ApprovalChanges::MarkOf(std::string_view code) const
{
    for (const ApprovalChange& c : items_)
        if (c.Code == code) return c.Mark;
    return 0;
}

void ApprovalChanges::Save() const
{
    // An empty list leaves no file behind, so a later Load returns false instead of finding an
    // empty one.
    if (items_.empty()) {
        Discard();
        return;
    }
    std::string bytes;
    for (const ApprovalChange& c : items_)
        bytes += schema::EncodeSchema(PendingLine{c.Code + std::string(1, c.Mark)}) + "\r\n";
    if (!ReplaceFile(HostPath(PendingName()), bytes)) Raise(Err::DW);
}

bool ApprovalChanges::Load(ApprovalChanges& out)
{
    // Cleared before the first return, so a false result also means an empty list.
    out.items_.clear();
    const std::string name = PendingName();
    if (!FileExists(name)) return false;
    const int f = FreeFileNumber();
    if (!TrapFile(f, [&] { OpenRecordFile(name, 0, f); })) return false;
    FileCloser closer{f};
    for (;;) {
        PendingLine line;
        bool read = false;
        // The end of the file shows up as a read error; any RtError ends the loop and keeps the
        // items read so far.
        try {
            schema::ReadSchemaFields(f, line);
            read = true;
        } catch (const RtError&) {
        }
        if (!read) break;
        const std::string& item = line.item;
        // "AB*" gives code "AB" and mark '*'; "A*" or "AB?" is skipped.
        if (item.size() == 3 && (item[2] == '*' || item[2] == '-'))
            out.items_.push_back({item.substr(0, 2), item[2], 0});
    }
    return true;
}

void ApprovalChanges::Discard() { DeleteFile(PendingName()); }

}  // namespace qx
