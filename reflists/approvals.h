// The approval changes of one run of the insurance-company program: one item
// per company whose claims-service approval changed, its code and the new
// mark ('*' approved, '-' withdrawn). The patients insured with those
// companies get their claims digit updated when the run ends.
//
// From its first item until the update has ended, the list is also kept in
// ":INSPEND" on the system-file drive (one item per line, "AB*"), replaced
// whole through a temporary file at every change and written before the
// company's record; the next run applies a list it finds there, so an update
// that was stopped is finished (setting and clearing a bit can be repeated).
// The marks the update applies are those the companies' records hold when
// it runs (Resolve), so a run stopped between the list and the record it
// announces applies what the record says.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qx {

inline constexpr std::string_view kPendingApprovalsFile = ":INSPEND";

struct ApprovalChange {
    std::string Code;  // 2 characters
    char Mark = '-';   // '*' approved, '-' withdrawn
    int Record = 0;    // the company's record (0 when read back from the file)
    bool operator==(const ApprovalChange&) const = default;
};

class ApprovalChanges {
public:
    // The company at `record` now has `mark`: its item is replaced or added.
    void Set(int record, std::string_view code, char mark);
    // The company at `record` was deleted: its item goes.
    void Drop(int record);
    const std::vector<ApprovalChange>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

    // The pending file: written (or deleted when the list is empty) after
    // every change; Load reads a file left by an earlier run.
    void Save() const;
    static bool Load(ApprovalChanges& out);
    static void Discard();

    // Each item's mark as the company's record in ":INSURE" now holds it;
    // the item of a code no longer in the list goes.
    void Resolve();

    // The mark the list gives `code`: '*', '-', or 0 when it holds none.
    char MarkOf(std::string_view code) const;

private:
    std::vector<ApprovalChange> items_;
};

}  // namespace qx
