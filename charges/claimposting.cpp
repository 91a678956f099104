// The posting of printed claims into the patient files.
#include "charges/claimposting.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "charges/billing.h"
#include "common/chain.h"
#include "common/files.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "common/schema.h"

namespace qx::billing {

namespace {

namespace pt = qx::patients;

constexpr std::string_view kBilledCodes = ":INSCODES";
constexpr int kMarkLength = 128;
constexpr int kCodeLength = 6;  // one code a line: up to 4 characters in quotes, CR LF
constexpr std::string_view kNoLink = "0000000";

// One line of ":UPIF", "rsissssisss".
struct PrintedClaim {
    double record = 0;      // the patient's ":PMAS" record
    std::string status;     // "SI" second insurance only, "EC" electronic, else paper
    int use = 0;            // 0 = skip the line
    std::string link1;      // new billed-through link of the first insurance
    std::string link2;      // of the second
    std::string code1;      // first insurance code ("RP" = the responsible party)
    std::string code2;      // second insurance code
    int number = 0;         // its last 4 digits end the memo item's code string
    std::string through1;   // date the first insurance was billed through (mmddyy or blanks)
    std::string through2;
    std::string text;       // its first 15 characters: the default "billed" text

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{R(r.record), S(r.status), I(r.use),     S(r.link1),    S(r.link2), S(r.code1),
                          S(r.code2),  I(r.number), S(r.through1), S(r.through2), S(r.text)};
    }
};

// A line of ":INSCODES": an insurance code billed on paper.
struct CodeLine {
    std::string code;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.code)}; }
};

// The progress mark, one record.
struct ProgressMark {
    double line = 0;     // the line under way (from 1); past the last: all applied
    double trans2 = 0;   // next free ":TRANSRC2" record when it began
    double codes = 0;    // codes in ":INSCODES" before it
    std::string claims;  // fingerprint of the ":UPIF" it belongs to
    std::string head;    // the patient's ledger head, tail and billed-through links before it
    std::string tail;
    std::string first;
    std::string second;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{R(r.line), R(r.trans2), R(r.codes), S(r.claims), S(r.head), S(r.tail),
                          S(r.first), S(r.second)};
    }
};

std::vector<PrintedClaim> ReadPrintedClaims(std::string& fingerprint)
{
    std::vector<PrintedClaim> lines;
    ScopedRecordFile f(pt::PatientFile(kPrintedClaims), 0);
    std::uint64_t h = 1469598103934665603ull;
    for (PrintedClaim c;;) {
        if (!TrapFile(f.no(), [&] { schema::ReadSchemaFields(f.no(), c); })) break;
        for (unsigned char ch : schema::EncodeSchema(c) + "\n") h = (h ^ ch) * 1099511628211ull;
        lines.push_back(c);
    }
    f.Close();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    fingerprint = Cat(Str(static_cast<long long>(lines.size())), ":", hex);
    return lines;
}

std::string PadDate(std::string d)
{
    if (d.size() < 6) d.resize(6, ' ');
    return d;
}

// The "thru" text of an insurance billed through `date`.
std::string ThroughText(const std::string& date, const PrintedClaim& c)
{
    if (date != Block().WorkDate) return Cat("thru ", Mid(date, 1, 2), "/", Mid(date, 3, 2));
    return Left(c.text, 15);
}

std::string LastFourDigits(int n)
{
    std::string s = Str(n < 0 ? -n : n);
    return s.size() >= 4 ? s.substr(s.size() - 4) : std::string(4 - s.size(), '0') + s;
}

pt::AccountItem MemoItem(const std::string& doctor, std::string_view billed, const std::string& through,
                         std::string_view mark, const PrintedClaim& c)
{
    pt::AccountItem item;
    item.date = Block().WorkDate;
    item.kind = "  INS";
    item.description = Cat(billed, " BILLED ", through);
    item.amount = 0;
    item.code = Cat(doctor, "00", mark, LastFourDigits(c.number));
    item.open = pt::kPaidInFull;
    item.units = 1;
    return item;
}

class Posting {
public:
    explicit Posting(const PostingScreen& screen) : screen_(screen), header_(master_.ReadHeader()) {}

    void Run()
    {
        std::string fingerprint;
        const std::vector<PrintedClaim> lines = ReadPrintedClaims(fingerprint);
        const std::string markName = pt::PatientFile(kPostingMark);
        const std::string codesName = pt::PatientFile(kBilledCodes);
        bool resumed = false;
        if (FileExists(markName)) {
            ScopedRecordFile f(markName, kMarkLength);
            resumed = TrapFile(f.no(), [&] { schema::ReadSchema(f.no(), 1, mark_); }) &&
                      mark_.claims == fingerprint;
            f.Close();
        }
        if (resumed) {
            header_.trans2 = static_cast<long>(mark_.trans2);
            codes_ = static_cast<long>(mark_.codes);
        } else {
            mark_ = ProgressMark{};
            mark_.claims = fingerprint;
            // Afresh: the codes of an earlier run go, or labels would go to
            // companies this run did not bill.
            const int no = FreeFileNumber();
            CreateRecordFile(codesName, kCodeLength, no);
            CloseFile(no);
            RepairNextFree();
        }
        if (!FileExists(markName)) {
            const int no = FreeFileNumber();
            CreateRecordFile(markName, kMarkLength, no);
            CloseFile(no);
        }
        markFile_ = std::make_unique<ScopedRecordFile>(markName, kMarkLength);
        codesFile_ = std::make_unique<ScopedRecordFile>(codesName, kCodeLength);

        if (screen_.started) screen_.started();
        const long from = resumed ? static_cast<long>(mark_.line) : 1;
        for (long k = from; k <= static_cast<long>(lines.size()); ++k) {
            Apply(lines[static_cast<std::size_t>(k - 1)], k, resumed && k == from);
        }

        // Every line applied: a rerun from here only finishes the end.
        mark_.line = static_cast<double>(lines.size() + 1);
        mark_.trans2 = static_cast<double>(header_.trans2);
        mark_.codes = static_cast<double>(codes_);
        WriteMark();
        master_.WriteHeader(header_);
        FinishCodes(codesName);
        markFile_->Close();
        if (codesFile_) codesFile_->Close();
        queue_.Close();
        // The last write: the mark stays, saying all is done, so a break
        // anywhere before leaves the work to a rerun. The billing run drops
        // it when it starts a new run.
        const std::string claims = pt::PatientFile(kPrintedClaims);
        if (!DeleteFile(claims) && FileExists(claims)) Raise(Err::DW);
    }

private:
    // The header's next free ":TRANSRC2" record is set past the last record
    // the file holds.
    void RepairNextFree()
    {
        const long records = RecordCount(files_.no(pt::LedgerFile::kAccountItems));
        if (records + 1 <= header_.trans2) return;
        header_.trans2 = records + 1;
        master_.WriteHeader(header_);
    }

    void WriteMark() { schema::WriteSchema(markFile_->no(), 1, mark_); }

    void WriteCode(const std::string& code)
    {
        schema::WriteSchema(codesFile_->no(), ++codes_, CodeLine{Left(code, kCodeLength - 2)});
    }

    // The codes as written, one a line, and the ^Z after the last; nothing
    // when no claim was billed on paper.
    void FinishCodes(const std::string& name)
    {
        if (codes_ == 0) return;
        std::vector<std::string> raw(static_cast<std::size_t>(codes_));
        for (long k = 1; k <= codes_; ++k) ReadRawRecord(codesFile_->no(), k, raw[static_cast<std::size_t>(k - 1)]);
        codesFile_->Close();
        codesFile_.reset();
        std::string text;
        for (const std::string& r : raw) text += r + "\r\n";
        text += '\x1a';
        if (!ReplaceFile(HostPath(name), text)) Raise(Err::DW);
    }

    // A resumed line whose append was broken off: the old end of the chain
    // is given back its "END", so the append is made again as it was.
    void UndoBrokenAppend(const std::string& first)
    {
        auto at = pt::ParseLink(mark_.tail);
        for (long steps = 0; at && steps <= header_.trans + header_.trans2 + header_.pay; ++steps) {
            pt::LedgerItem item = files_.Read(at->file, at->record);
            if (item.Next() == first) {
                pt::SetNext(item.data, pt::kEndOfChain);
                files_.Write(item);
                return;
            }
            at = pt::ParseLink(item.Next());
        }
    }

    void Apply(const PrintedClaim& c, long line, bool fromMark)
    {
        const long rec = static_cast<long>(c.record);
        if (screen_.line) screen_.line(line, pt::PatientOfRecord(rec));

        int present = 0;
        if (!c.code1.empty()) present = 1;
        if (!c.code2.empty()) present = 2;
        const std::string through1 = PadDate(c.through1), through2 = PadDate(c.through2);

        if (c.use == 0) return;
        if (c.record != static_cast<double>(rec) || rec < 2 || rec >= header_.pmas) return;
        const pt::PatientSlot slot = master_.Read(rec);
        if (slot.deleted) {
            if (screen_.deleted) screen_.deleted(pt::PatientOfRecord(rec));
            return;
        }
        if (present == 0 || (present == 1 && c.code1 == "RP")) return;

        const pt::PatientRecord& p = slot.record;
        pt::DatesRecord dates;
        std::string secondLink;
        if (present == 2) {
            dates = pt::ReadDates(pt::PatientOfRecord(rec));
            secondLink = Mid(dates.claim, 122, 7);
        }
        const std::string firstLink = fromMark ? mark_.first : p.postingLink;
        if (fromMark) secondLink = mark_.second;

        const bool billed1 = c.link1 != firstLink;
        const bool due1 = billed1 && !Trim(through1).empty();
        const bool billed2 = present == 2 && c.link2 != secondLink;
        const bool due2 = billed2 && !Trim(through2).empty();

        if (billed1 || billed2) {
            if (!fromMark) {
                mark_.line = static_cast<double>(line);
                mark_.trans2 = static_cast<double>(header_.trans2);
                mark_.codes = static_cast<double>(codes_);
                mark_.head = p.ledgerHead;
                mark_.tail = p.ledgerTail;
                mark_.first = firstLink;
                mark_.second = secondLink;
                WriteMark();
            }
        }

        const bool requeue = ((present == 2 && c.link2 != kNoLink) || (c.code1 != "RP" && c.link1 != kNoLink)) &&
                             c.status != "SI";
        if (requeue) queue_.Add(rec);

        if (c.status != "EC") {
            if (due1) WriteCode(c.code1);
            if (due2) WriteCode(c.code2);
        }

        std::vector<pt::ItemData> items;
        if (due1 && due2 && through1 != through2) {
            items.push_back(MemoItem(p.doctor, c.code1, ThroughText(through1, c), "10021", c));
            items.push_back(MemoItem(p.doctor, c.code2, ThroughText(through2, c), "01021", c));
        } else if (due1 && due2) {
            items.push_back(MemoItem(p.doctor, Cat(c.code1, " & ", c.code2), ThroughText(through1, c), "11021", c));
        } else if (due1) {
            items.push_back(MemoItem(p.doctor, c.code1, ThroughText(through1, c), "10021", c));
        } else if (due2) {
            items.push_back(MemoItem(p.doctor, c.code2, ThroughText(through2, c), "01021", c));
        }
        if (!items.empty()) {
            const long n = static_cast<long>(items.size());
            const std::string first = pt::MakeLink(pt::LedgerFile::kAccountItems, header_.trans2);
            const std::string last = pt::MakeLink(pt::LedgerFile::kAccountItems, header_.trans2 + n - 1);
            if (fromMark && p.ledgerTail == last) {
                header_.trans2 += n;  // the append was made before the break
            } else {
                if (fromMark) UndoBrokenAppend(first);
                pt::AppendItems(master_, header_, files_, rec, std::move(items));
            }
        }

        if (billed1 || billed2) {
            pt::PatientRecord now = master_.Read(rec).record;
            now.postingLink = c.link1;
            master_.Write(rec, now);
        }
        if (billed2) {
            dates.claim = Cat(Left(dates.claim, 121), c.link2, Mid(dates.claim, 129, 1));
            pt::WriteDates(pt::PatientOfRecord(rec), dates);
        }
    }

    const PostingScreen& screen_;
    pt::PatientMaster master_;
    pt::PmasHeader header_;
    pt::LedgerFiles files_;
    BillingQueue queue_;
    ProgressMark mark_;
    long codes_ = 0;
    std::unique_ptr<ScopedRecordFile> markFile_, codesFile_;
};

}  // namespace

void PostPrintedClaims(const PostingScreen& screen)
{
    Posting posting(screen);
    posting.Run();
}

}  // namespace qx::billing
