// Claim format files: the one walk over their parameters that reading and
// writing share, the sections, the tail, and the billing run's probe.
#include "charges/claimformat.h"

#include "common/drives.h"
#include "common/files.h"
#include "common/recfile.h"
#include "common/strings.h"

namespace qx::claims {

// Finds claim types, reads and writes their format files, and builds and parses the field lines
// inside them. Reading and writing pass different visitors through the same parameter walk, so
// both follow one item order. After the parameters come the sections, each ended by its own line,
// then the id, the end line and two names. The probe skips that structure and scans items up to
// the end line, taking the names after it. Blank or absent names fall back to the claim type's
// defaults.
std::string DefaultProgramHeader(const ClaimType& t) { return Cat(t.header, kHeaderSuffix); }

const ClaimType* ClaimTypeByAnswer(std::string_view answer)
{
    // The table key is two characters wide, so a bare "M" needs its blank to match. Other answers
    // must equal a key exactly, including case.
    if (answer == "M") answer = "M ";
    for (const ClaimType& t : kClaimTypes)
        if (t.key == answer) return &t;
    return nullptr;
}

// Ids are not menu keys: Standard has key "ST" but id "IF", and Medicare's id is "M" without the
// blank. The result points into the constant table, so nobody has to free it.
const ClaimType* ClaimTypeById(std::string_view id)
{
    for (const ClaimType& t : kClaimTypes)
        if (t.id == id) return &t;
    return nullptr;
}

std::string FormatFileName(std::string_view id)
{
    return OnDrive(Drive::SystemFiles, Cat(":", id, "FMT"));
}

int ClaimFormat::FieldLineCount() const
{
    // Counts field lines only; the section end lines are not kept in the vectors.
    int n = 0;
    for (const auto& s : sections) n += static_cast<int>(s.size());
    return n;
}

namespace {

// The parameters, in the file's order. `v` reads or writes each item; the
// seven newer marks follow only in a format of the current version (read:
// after its version has been read).
template <class Visitor>
void VisitParameters(ClaimFormat& f, Visitor& v)
{
    // The order of these calls is the file layout. An item added, removed or moved here changes
    // reading and writing together, and files already written would then be read out of step.
    v.Int(f.leftMargin);
    v.Int(f.chargeLines);
    v.Int(f.chargeToBottom);
    v.Five(f.providers);
    v.Int(f.version);
    v.Int(f.selfAsInsured);
    v.Str(f.punctuation);
    for (AmountForm& a : f.amounts) {
        v.Int(a.places);
        v.Str(a.separator);
        v.Str(a.dollar);
    }
    for (std::string& d : f.dateDelimiters) v.Str(d);
    for (FormBox& b : f.formBox) v.Pair(b.form, b.box);
    v.Pair(f.crossover, f.skip);
    for (std::string& m : f.marks) v.Str(m);
    // On reading, f.version was filled a few calls earlier, so the version must stay ahead of this
    // test. A file of version 343 goes straight on to the modifier separator and keeps the default
    // marks. On writing, the same test leaves the seven marks out for an older version.
    if (f.version >= kCurrentVersion)
        for (std::string& m : f.marks344) v.Str(m);
    v.Str(f.modifierSeparator);
    v.Str(f.twoPerLine);
    for (ServiceCodes& c : f.serviceCodes) {
        v.Str(c.location);
        v.Str(c.type);
    }
}

// Offers the same four calls as Writer, which is what lets VisitParameters work with either. Each
// call overwrites the field it is given.
struct Reader {
    int no;
    const Loc& loc;
    void Int(int& x) { ReadFields(no, "i", {x}, loc); }
    void Str(std::string& x) { ReadFields(no, "s", {x}, loc); }
    void Pair(std::string& a, std::string& b) { ReadFields(no, "ss", {a, b}, loc); }
    void Five(std::array<int, 5>& p) { ReadFields(no, "iiiii", {p[0], p[1], p[2], p[3], p[4]}, loc); }
};

// Builds the file's text, one item a line.
struct Writer {
    // Text collects in the caller's string, which must outlive the writer.
    std::string& out;
    const Loc& loc;
    void Line(std::string_view types, std::initializer_list<In> values)
    {
        out += EncodeFields(types, values, loc);
        out += "\r\n";
    }
    void Int(int& x) { Line("i", {x}); }
    void Str(std::string& x) { Line("s", {x}); }
    void Pair(std::string& a, std::string& b) { Line("ss", {a, b}); }
    void Five(std::array<int, 5>& p) { Line("iiiii", {p[0], p[1], p[2], p[3], p[4]}); }
};

// Reads the next item as text; false at the end of the file.
bool NextItem(int no, std::string& s, const Loc& loc)
{
    return TrapFile(no, [&] { ReadFields(no, "s", {s}, loc); });
}

std::string Pad3(std::string s)
{
    // Also cuts, so a value must fit in three characters; -99 just does. A longer group would
    // otherwise shift those after it.
    s.resize(3, ' ');
    return s;
}

}  // namespace

bool ReadFormat(std::string_view name, const ClaimType& type, ClaimFormat& out, Loc loc)
{
    if (!FileExists(name)) return false;
    ScopedRecordFile file(name, 0, loc);
    // Filled apart from the caller's object and moved out only at the end, so an error raised
    // midway leaves out unchanged.
    ClaimFormat f;
    Reader r{file.no(), loc};
    VisitParameters(f, r);
    for (int s = 0; s < kSectionCount; ++s) {
        f.sections[s].clear();
        for (std::string line;;) {
            r.Str(line);
            // The comparison is with the whole line, so a field line, which begins with its slot
            // number, is not taken for an end line.
            if (line == kSectionEnds[s]) break;
            f.sections[s].push_back(line);
        }
    }
    r.Str(f.id);
    std::string end;
    // Steps past the end line so that the next two items are the names.
    r.Str(end);
    // The names count only as a pair: if the header is missing, a menu name already read is
    // dropped too, and both become defaults below.
    if (!NextItem(file.no(), f.menuName, loc) || !NextItem(file.no(), f.programHeader, loc)) {
        f.menuName.clear();
        f.programHeader.clear();
    }
    // A name left empty is the type's own.
    if (Trim(f.menuName).empty()) f.menuName = type.name;
    if (Trim(f.programHeader).empty()) f.programHeader = DefaultProgramHeader(type);
    file.Close(loc);
    out = std::move(f);
    return true;
}

void WriteFormat(std::string_view name, const ClaimFormat& format, Loc loc)
{
    // The shared walk takes non-const references because reading fills them, so writing works on a
    // copy.
    ClaimFormat f = format;
    std::string text;
    Writer w{text, loc};
    VisitParameters(f, w);
    for (int s = 0; s < kSectionCount; ++s) {
        for (std::string& line : f.sections[s]) w.Str(line);
        w.Line("s", {kSectionEnds[s]});
    }
    w.Str(f.id);
    w.Line("c", {"END"});
    w.Str(f.menuName);
    w.Str(f.programHeader);
    text += '\x1a';
    // The text is complete before the disk is touched, so an encoding error leaves the existing
    // file as it was.
    if (!ReplaceFile(HostPath(name), text)) Raise(Err::DW, 0, loc);
}

FormatSummary ProbeFormat(const ClaimType& type, Loc loc)
{
    FormatSummary s;
    const std::string name = FormatFileName(type.id);
    // With no file, present stays false and the names stay empty; the type's defaults are set only
    // for a file that exists.
    if (!FileExists(name)) return s;
    s.present = true;
    s.menuName = type.name;
    s.programHeader = DefaultProgramHeader(type);
    ScopedRecordFile file(name, 0, loc);
    std::string item, previous;
    while (NextItem(file.no(), item, loc)) {
        if (item == "END") {
            // The item before the end line is the format id, as WriteFormat places it. If no end
            // line turns up, this stays empty and the names keep their defaults.
            s.lastLayoutLine = previous;
            std::string menu, header;
            if (NextItem(file.no(), menu, loc) && NextItem(file.no(), header, loc)) {
                // Each name replaces its default separately, so a blank menu name does not discard
                // a good header.
                if (!Trim(menu).empty()) s.menuName = menu;
                if (!Trim(header).empty()) s.programHeader = header;
            }
            break;
        }
        previous = std::move(item);
    }
    file.Close(loc);
    return s;
}

FieldLine ParseFieldLine(std::string_view line)
{
    // For example, "146-991  3  2  %" gives slot 146, column -99, from 1, to 3 and count 2. Fields
    // that do not apply to the slot keep their zero or empty defaults.
    FieldLine f;
    f.slot = ValInt(Mid(line, 1, 3));
    f.column = ValInt(Mid(line, 4, 3));
    if (f.slot >= kFirstFreeTextSlot && f.slot <= kLastFreeTextSlot) f.text = Mid(line, 7);
    if (f.slot >= kFirstPartSlot) {
        f.from = ValInt(Mid(line, 7, 3));
        f.to = ValInt(Mid(line, 10, 3));
        f.count = ValInt(Mid(line, 13, 3));
    }
    return f;
}

std::string VariableLine(int slot, int column) { return Pad3(Str(slot)) + Pad3(Str(column)); }

std::string FreeTextLine(int slot, int column, std::string_view text)
{
    // The text is added unpadded from character 7, where ParseFieldLine picks it up.
    return Cat(VariableLine(slot, column), text);
}

std::string PartLine(int slot, int column, int from, int to, int count)
{
    // The five groups fill characters 1 to 15 and the percent sign is character 16, which
    // ParseFieldLine does not read.
    return Cat(VariableLine(slot, column), Pad3(Str(from)), Pad3(Str(to)), Pad3(Str(count)), "%");
}

}  // namespace qx::claims
