// Mailing labels: a label's four lines and a row of 1 to 4 labels side by
// side as printed. Each label is 36 characters wide but the fourth of a row,
// 33; a printed line ends at 131, so in the fourth column a number block is
// cut to 13 and a city line longer than 23 keeps its first 13 and last 10
// characters. A row is its four lines and two blank lines.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "patients/citylines.h"
#include "patients/master.h"

namespace qx::patients {

inline constexpr int kMaxLabelsAcross = 4;

struct Label {
    std::string number;  // the patient-number block, padded to 19 ("" for none)
    std::string extra;   // medical record number and telephone as chosen
    std::string name, address, city;
    bool insurance = false;  // a company's: name, address, city line
};

// What a patient's label shows (the first four options of the labels).
struct LabelChoices {
    bool lastNameFirst = true;
    bool numbers = true;
    bool medicalRecords = false;
    bool phones = false;
};

// The label of patient record `rec` on patient-data disk `disk`.
Label PatientLabel(const PatientRecord& r, long rec, int disk, const LabelChoices& choices,
                   const CityLines& cities, Loc loc = Loc::current());
// A company's label.
Label CompanyLabel(std::string_view name, std::string_view address, std::string city);

// The label's four lines in column `column` (0-3).
std::array<std::string, 4> LabelLines(const Label& l, int column);
// The printed text of a row (at most four labels): its lines cut to 131,
// trailing blanks dropped, each ended by CR LF, then two empty lines.
std::string RowText(const std::vector<Label>& row);

// "SMITH, JOHN" as "JOHN SMITH".
std::string FirstNameFirst(std::string_view stored);

}  // namespace qx::patients
