// Label lines and rows of labels.
#include "patients/labels.h"

#include "common/strings.h"
#include "patients/lookup.h"

namespace qx::patients {

namespace {

constexpr std::size_t kLabelWidth = 36;
constexpr std::size_t kLastLabelWidth = 33;
constexpr std::size_t kPrintedWidth = 131;
// Three labels of 36 take 108 of the 131 printed columns, which leaves 23.
constexpr std::size_t kFourthCityWidth = 23;

// Positions 60-70 as area code, a blank and the last 8 characters.
std::string Telephone(std::string_view stored) { return Left(stored, 3) + " " + Mid(stored, 4, 8); }

}  // namespace

std::string FirstNameFirst(std::string_view stored)
{
    // The first comma divides the name: "SMITH, JOHN, JR" becomes "JOHN, JR SMITH". A name without
    // a comma comes back trimmed but otherwise as stored.
    const std::string name = Trim(stored);
    const auto comma = name.find(',');
    if (comma == std::string::npos) return name;
    return Trim(name.substr(comma + 1)) + " " + Trim(name.substr(0, comma));
}

Label PatientLabel(const PatientRecord& r, long rec, int disk, const LabelChoices& choices,
                   const CityLines& cities, Loc loc)
{
    Label l;
    if (choices.numbers)
        l.number = Padded(PatientDisplayNumber(static_cast<int>(Val(r.doctor)), disk, PatientOfRecord(rec)), 19);
    // Padded so that the telephone starts at the same place on every label, even when the medical
    // record number is blank.
    if (choices.medicalRecords) l.extra += Padded(r.medicalRecord, 10) + " ";
    if (choices.phones) l.extra += Telephone(r.homePhone);
    l.name = choices.lastNameFirst ? Trim(r.name) : FirstNameFirst(r.name);
    l.address = Trim(r.address);
    l.city = cities.ForPointer(r.zip, loc);
    return l;
}

Label CompanyLabel(std::string_view name, std::string_view address, std::string city)
{
    Label l;
    l.insurance = true;
    l.name = Trim(name);
    l.address = Trim(address);
    l.city = std::move(city);
    return l;
}

std::array<std::string, 4> LabelLines(const Label& l, int column)
{
    const bool fourth = column == kMaxLabelsAcross - 1;
    std::string city = l.city;
    // A city line of 30 characters loses the 7 in its middle; both ends stay.
    if (fourth && city.size() > kFourthCityWidth) city = Left(city, 13) + Right(city, 10);
    if (l.insurance) return {l.name, l.address, city, ""};
    std::string first = l.number;
    // In the first three columns 11 for the number, 11 for the medical record and 12 for the
    // telephone make 34, inside the 36 of a label. The number is shortened only when something
    // follows it.
    if (!l.extra.empty()) first = Padded(first, fourth ? 13 : 11) + l.extra;
    return {first, l.name, l.address, city};
}

std::string RowText(const std::vector<Label>& row)
{
    std::array<std::string, 4> out;
    for (std::size_t c = 0; c < row.size() && c < static_cast<std::size_t>(kMaxLabelsAcross); ++c) {
        const std::array<std::string, 4> lines = LabelLines(row[c], static_cast<int>(c));
        const std::size_t width = c == 3 ? kLastLabelWidth : kLabelWidth;
        // The last label is not padded, as nothing has to line up after it.
        const bool last = c + 1 == row.size();
        for (std::size_t i = 0; i < 4; ++i) out[i] += last ? lines[i] : Padded(lines[i], width);
    }
    std::string text;
    for (std::string& line : out) {
        // Cut before the blanks are dropped, so blanks left at the new end go as well.
        if (line.size() > kPrintedWidth) line.resize(kPrintedWidth);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\r\n";
    }
    return text + "\r\n\r\n";
}

}  // namespace qx::patients
