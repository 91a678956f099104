// Encounter forms: one form per visit, for the appointments of a day, for
// patients named, or for the patients of a list file. A form is a header
// block of the patient's identity, balances, diagnoses, allergies, ledger
// note and insurances, then the lines of a template chosen by insurance and
// doctor, and optionally a page of the patient's drug treatments.
//
// Forms are numbered from ":NOTES" record 15, which also tells the other
// stations that forms are printing here. It is taken before the first form,
// its number written after every form (a run broken off never prints a
// number twice) and given back on every way out.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appointments/book.h"
#include "charges/chargeentry.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/locks.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "ledger/ledgernote.h"
#include "ledger/patientledger.h"
#include "patients/clinical.h"
#include "patients/insured.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "patients/searchlists.h"
#include "reflists/doctors.h"
#include "reflists/insurance.h"
#include "reflists/notes.h"
#include "reflists/zipcodes.h"

namespace {

using namespace qx;
namespace ap = qx::appointments;
namespace pt = qx::patients;

constexpr std::string_view kDefaultTemplate = "EFORM";
constexpr int kTemplateLines = 75;
constexpr int kBlankTemplateLines = 38;
constexpr std::size_t kMostAllergies = 8;
constexpr std::string_view kPatientFiles = "PATIENT FILES";

// One form to print.
struct Visit {
    long record = 0;         // ":PMAS" record; 0 for a new patient
    std::string name;        // shown for a new patient
    std::string date;        // mmddyy
    int time = -1;           // hhmm of the appointment, -1 none
    std::string purpose;
    int doctor = 0;          // the appointment's doctor, 0 none
};

struct Run {
    bool drugHistory = false;
    double number = 0;            // the last form number used
    HeldLock formsLock;           // held on a shared installation
    std::string loaded;           // the template read last
    std::vector<std::string> lines;
    bool ownPage = false;         // its last line was "P": no form feed
} g_run;

std::string TemplateFile(std::string_view name) { return OnDrive(Drive::SystemFiles, ":" + std::string(name)); }

void Title()
{
    ClearScreen();
    PrintAt(2, 27, "E n c o u n t e r   F o r m s");
}

// ---------------------------------------------------------------------------
// The forms-printing flag, ":NOTES" record 15: holder and last form number.

// The number to go on from: record 15's, or the patient-master header's
// field 14 when the record is missing or was never filled.
double StartingNumber(const notes::FormsPrinting& f)
{
    if (f.present && !f.holder.empty()) return f.lastForm;
    double n = 0;
    TrapAny([&] { n = pt::PatientMaster().ReadHeader().v1; });
    return n;
}

void WriteFlag(std::string_view holder, double number)
{
    if (SingleUserInstallation()) {
        notes::WriteFormsPrinting("0", number);
        return;
    }
    FileOsLock os(notes::FileName(), false);
    notes::WriteFormsPrinting(holder, number);
}

void GiveFlagBack()
{
    TrapAny([] { WriteFlag("0", g_run.number); });
}

// Takes the flag as a group lock is taken: read, test and write under the
// OS lock on ":NOTES", the write forced through the directory, read again.
// False, after the messages, when another station keeps it through 35 tries.
bool TakeFormsFlag()
{
    if (SingleUserInstallation()) {
        g_run.number = StartingNumber(notes::ReadFormsPrinting());
        return true;
    }
    const std::string station = Block().TerminalNumber;
    std::string holder;
    for (int tries = 1; tries <= 35; ++tries) {
        bool taken = false;
        {
            FileOsLock os(notes::FileName(), false);
            const notes::FormsPrinting f = notes::ReadFormsPrinting();
            holder = f.holder;
            taken = holder.empty() || holder == "0" || holder == station;
            if (taken) {
                g_run.number = StartingNumber(f);
                notes::WriteFormsPrinting(station, g_run.number);
            }
        }
        if (taken) {
            g_run.formsLock = HeldLock::Registered(notes::FileName() + " 15", GiveFlagBack);
            FlushThroughDirectory();
            if (notes::ReadFormsPrinting().holder == station) return true;
            g_run.formsLock.HandOn();  // another station wrote after us: not ours to free
            continue;
        }
        PositionCursorAt(24, 1);
        Print("WAITING TO ACCESS PATIENT FILES - ");
        Pause(1);
    }
    PositionCursorAtAndClearLine(22, 1);
    Print("UNSUCCESSFUL ACCESS TO PATIENT FILES,");
    PositionCursorAtAndClearLine(23, 1);
    Print("BECAUSE OF FORMS PRINTING ON TERMINAL #" + holder + ".");
    Pause(9);
    return false;
}

void ReleaseFormsFlag()
{
    if (SingleUserInstallation()) return;
    g_run.formsLock.Release();
}

// ---------------------------------------------------------------------------
// Templates.

// Names of the other templates: files "EFORM" followed by more, asked of the
// directory itself.
bool OtherTemplatesExist()
{
    const std::string path = HostPath(TemplateFile(kDefaultTemplate));
    if (path.empty()) return false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path(), ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() > kDefaultTemplate.size() && n.starts_with(kDefaultTemplate)) return true;
    }
    return false;
}

bool LettersAndDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// The insurance part of a template name: the first two characters of the
// primary company's code (the secondary's for "RP"), one trailing blank
// dropped; only letters and digits, else none.
std::string InsurancePart(const std::vector<pt::Policy>& policies)
{
    if (policies.empty()) return {};
    std::string code = Left(policies[0].company, 2);
    if (code == "RP") code = policies.size() > 1 ? Left(policies[1].company, 2) : std::string();
    if (!code.empty() && code.back() == ' ') code.pop_back();
    return LettersAndDigits(code) ? UCase(code) : std::string();
}

// The first of EFORM + insurance + "." + doctor, EFORM + insurance,
// EFORM + "." + doctor, EFORM that exists.
std::string ChooseTemplate(bool others, const std::string& insurance, int doctor)
{
    const std::string base(kDefaultTemplate);
    if (!others) return base;
    const std::string dot = doctor > 0 ? "." + std::to_string(doctor) : std::string();
    std::vector<std::string> tries;
    if (!insurance.empty() && !dot.empty()) tries.push_back(base + insurance + dot);
    if (!insurance.empty()) tries.push_back(base + insurance);
    if (!dot.empty()) tries.push_back(base + dot);
    for (const std::string& t : tries)
        if (FileExists(TemplateFile(t))) return t;
    return base;
}

void LoadTemplate(const std::string& name)
{
    if (name == g_run.loaded) return;
    g_run.lines.clear();
    g_run.ownPage = false;
    const int f = FreeFileNumber();
    OpenRecordFile(TemplateFile(name), 0, f);
    FileCloser closer{f};
    for (int i = 0; i < kTemplateLines; ++i) {
        std::string line;
        if (TrapFile(f, [&] { ReadLine(f, line); })) {
            g_run.lines.push_back(line);
        } else {
            break;
        }
    }
    CloseFile(f);
    if (!g_run.lines.empty() && g_run.lines.back() == "P") {
        g_run.lines.pop_back();
        g_run.ownPage = true;
    }
    g_run.loaded = name;
}

void MakeDefaultTemplate()
{
    const std::string name = TemplateFile(kDefaultTemplate);
    if (FileExists(name)) return;
    const int f = FreeFileNumber();
    CreateRecordFile(name, 0, f);
    FileCloser closer{f};
    for (int i = 0; i < kBlankTemplateLines; ++i)
        for (const int c : {' ', '\r', '\n'}) PutByte(f, c);
    CloseFile(f);
}

// ---------------------------------------------------------------------------
// What the header block shows of a patient.

std::string CityLineOf(const pt::PatientRecord& r)
{
    std::string city;
    if (r.zip.starts_with("Z") && r.zip != "ZZZZZZZ") {
        const long rec = pt::CityLineRecord(r.zip);
        if (rec > 0) TrapAny([&] { city = pt::ReadCityLine(rec); });
    } else if (r.zip.starts_with("00")) {
        TrapAny([&] { FindZipCode(r.zip.substr(2), &city); });
    }
    return Trim(city);
}

std::vector<pt::Policy> PoliciesOf(const pt::PatientRecord& r)
{
    std::vector<pt::Policy> out;
    const long count = r.Number(&pt::PatientRecord::policyCount);
    const long first = r.Number(&pt::PatientRecord::policy1);
    for (long i = 0; i < count && i < 2 && first > 0; ++i) {
        pt::PolicyRecord p;
        if (TrapAny([&] { p = pt::ReadPolicy(first + i); })) break;
        out.push_back(p.policy);
    }
    return out;
}

std::string DoctorName(int doctor)
{
    std::string name;
    if (doctor >= 1 && doctor <= doctors::kMaxDoctors)
        TrapAny([&] { name = Trim(doctors::ReadAddress(doctor).name); });
    return name;
}

std::string Money(std::int64_t cents) { return FormatUsing("$$#####.##", {CentsToReal(cents)}); }

std::int64_t BalanceOf(long record)
{
    std::int64_t c = 0;
    TrapAny([&] { c = pt::ReadBalance(record - 1); });
    return c;
}

// The balance of the patient's whole account: the head's and every member's.
std::int64_t FamilyBalance(const pt::PatientMaster& m, long record, const pt::PatientRecord& r)
{
    const long head = r.Number(&pt::PatientRecord::familyHead) > 0 ? r.Number(&pt::PatientRecord::familyHead)
                                                                      : record;
    pt::PatientRecord headRecord = r;
    if (head != record) {
        const pt::PatientSlot s = m.Read(head);
        if (s.deleted) return BalanceOf(record);
        headRecord = s.record;
    }
    if (!ledger::IsFamilyHead(headRecord)) return BalanceOf(record);
    ledger::LedgerSources src;
    const ledger::Family family = ledger::WalkFamily(src, head, headRecord);
    std::int64_t sum = BalanceOf(head);
    for (long member : family.members) sum += BalanceOf(member);
    return sum;
}

std::string Pad(std::string s, std::size_t width)
{
    s.resize(std::max(width, s.size()), ' ');
    return s;
}

std::string TimeText(int hhmm)
{
    if (hhmm < 0) return {};
    const int h = hhmm / 100, m = hhmm % 100;
    return (h < 10 ? "0" : "") + std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

// The form number as 6 digits: a number that has outgrown them shows its
// last six (a damaged record 15 never stops the forms).
std::string FormNumberText(double number)
{
    const long long n = number >= 0 && number < 1e15 ? static_cast<long long>(number) : 0;
    return pt::Digits(static_cast<long>(n % 1000000), 6);
}

void Line(const std::string& s)
{
    std::string t = s;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    PrintLine(t);
}

// ---------------------------------------------------------------------------
// One form.

struct Patient {
    pt::PatientRecord r;
    long patient = 0;  // number
    int disk = 1;
};

void PrintHeaderBlock(const Visit& v, const Patient* p, int doctor)
{
    Line("ENCOUNTER FORM  " + FormNumberText(g_run.number));
    Line("--------------");
    const std::string number =
        p ? pt::PatientDisplayNumber(doctor, p->disk, p->patient) : std::string("-NP-");
    Line(Pad("Patient # " + number, 30) + Pad(TimeText(v.time), 15) + "Date:  " + ReorderDate(v.date));
    const std::string id = p ? (Trim(p->r.ssaId).empty() ? std::string("NOT ENTERED") : Trim(p->r.ssaId)) : "";
    Line(Pad("M.R.#     " + (p ? Trim(p->r.medicalRecord) : std::string()), 30) + Pad(v.purpose, 25) + "ID#:   " + id);
    std::string head, birth;
    if (p) {
        const long h = p->r.Number(&pt::PatientRecord::familyHead);
        head = Trim(p->r.name);
        if (h > 0)
            TrapAny([&] {
                const pt::PatientSlot s = pt::PatientMaster().Read(h);
                if (!s.deleted) head = Trim(s.record.name);
            });
        if (!Trim(p->r.birthDate).empty()) birth = ReorderDate(p->r.birthDate);
    }
    Line(Pad("Head of Acct: " + head, 45) + "Birth: " + birth);
    // The doctor the visit is with: an appointment's own, else the patient's.
    Line(DoctorName(v.doctor > 0 ? v.doctor : doctor));
    Line("");
    if (p) {
        Line(Trim(p->r.name));
        Line(Trim(p->r.address));
        Line(CityLineOf(p->r));
        Line("Phone: " + pt::ShowPhone(p->r.homePhone));
    } else {
        Line(v.name);
        Line("");
        Line("");
        Line("Phone: ");
    }
    if (p) {
        pt::PatientMaster m;
        Line(Pad("Family balance: " + Money(FamilyBalance(m, p->patient + 1, p->r)), 40) + "Patient balance:" +
             Money(BalanceOf(p->patient + 1)));
    } else {
        Line(Pad("Family balance: ", 40) + "Patient balance:");
    }
    Line("");
    Line("Diagnosis:");
    if (p) {
        std::vector<charges::WorkDiagnosis> dx;
        TrapAny([&] { dx = charges::ReadPatientDiagnoses(p->r.Number(&pt::PatientRecord::dxList)); });
        for (std::size_t i = 0; i < dx.size() && i < static_cast<std::size_t>(charges::kMostDiagnoses); ++i)
            Line("   " + Pad(dx[i].code, 7) + "  " + dx[i].description);
    }
    Line("Allergies:");
    if (p) {
        std::vector<std::string> names;
        for (const auto& a : pt::ReadAllergies(p->patient)) {
            if (names.size() == kMostAllergies) break;
            const auto drug = pt::ReadDrug(a.entry.drug);
            names.push_back(drug ? Trim(drug->Text) : std::string());
        }
        for (std::size_t i = 0; i < names.size(); i += 2)
            Line("   " + Pad(names[i], 37) + (i + 1 < names.size() ? names[i + 1] : std::string()));
    }
    std::string note;
    if (p) TrapAny([&] {
            if (const auto n = ledger::ReadLedgerNote(p->patient)) note = n->line1;
        });
    Line("Note:  " + Trim(note));
    const std::vector<pt::Policy> policies = p ? PoliciesOf(p->r) : std::vector<pt::Policy>{};
    for (int i = 0; i < 2; ++i) {
        std::string company, policy, assign;
        if (i < static_cast<int>(policies.size())) {
            const pt::Policy& pol = policies[i];
            const InsuranceName n = LookUpInsuranceName(pol.company);
            company = n.Found() ? Trim(n.Heading) : Trim(pol.company);
            policy = Trim(pol.number);
            assign = Trim(pol.assignment);
        }
        Line(Pad("Ins. #" + std::to_string(i + 1) + ": " + company, 40) + Pad("Policy #: " + policy, 28) +
             "Assign: " + assign);
    }
}

void PrintDrugHistory(const Patient& p)
{
    Line(std::string(22, ' ') + "D r u g   T r e a t m e n t   H i s t o r y");
    Line("");
    Line("Patient # " + std::to_string(p.patient) + "   " + Trim(p.r.name));
    Line(std::string(10, ' ') + Trim(p.r.address));
    Line(std::string(10, ' ') + CityLineOf(p.r));
    Line("");
    Line("Date                  Drug Name                     Dosage & Frequency");
    Line("");
    const auto treatments = pt::ReadDrugTreatments(p.patient);
    if (treatments.empty()) Line("NO DRUG TREATMENT ON FILE");
    for (const auto& t : treatments) {
        const auto drug = pt::ReadDrug(t.entry.drug);
        Line(Pad(t.entry.prescribed + " - " + t.entry.discontinued, 22) +
             Pad(drug ? Trim(drug->Text) : std::string(), 30) + t.entry.dosage);
    }
    Print(FormFeed());
}

// Prints the form of one visit and writes its number; false when the
// visit's patient is no live patient (nothing printed).
bool PrintForm(const Visit& v, bool others, const pt::PmasHeader& h)
{
    std::optional<Patient> p;
    if (v.record > 0) {
        pt::PatientMaster m;
        if (!pt::IsLivePatient(m, h, v.record)) return false;
        p = Patient{m.Read(v.record).record, v.record - 1, h.diskNo};
    }
    const int doctor = p ? static_cast<int>(p->r.Number(&pt::PatientRecord::doctor)) : v.doctor;
    LoadTemplate(ChooseTemplate(others, p ? InsurancePart(PoliciesOf(p->r)) : std::string(), doctor));
    PositionCursorAtAndClearLine(12, 30);
    Print(p ? std::to_string(p->patient) : std::string("-NP-"));
    Flush();
    g_run.number += 1;
    PrinterOn();
    PrintHeaderBlock(v, p ? &*p : nullptr, doctor);
    for (const std::string& l : g_run.lines) PrintLine(l);
    if (!g_run.ownPage) Print(FormFeed());
    if (g_run.drugHistory && p) PrintDrugHistory(*p);
    PrinterOff();
    WriteFlag(SingleUserInstallation() ? "0" : Block().TerminalNumber, g_run.number);
    return true;
}

// A key pressed while printing asks whether to stop.
bool AbortAsked()
{
    if (!KeyReady()) return false;
    if (GetKey() == 0) GetKey();  // the key pressed (an extended one has two codes)
    for (;;) {
        PositionCursorAtAndClearLine(20, 25);
        const std::string a = UCase(Trim(InputLine("ABORT (Y/N)?")));
        PositionCursorAtAndClearLine(20, 25);
        if (a == "Y") return true;
        if (a == "N") return false;
    }
}

bool PrinterReady()
{
    Title();
    PrintAt(9, 19, "P l a c e   p a p e r   i n   p r i n t e r .");
    PrintAt(11, 20, "      T u r n   p r i n t e r   o n .");
    PositionCursorAt(13, 12);
    return UCase(Trim(InputLine("P r e s s   R E T U R N   w h e n   r e a d y   (X to Exit):  "))) != "X";
}

void PrintVisits(const std::vector<Visit>& visits)
{
    PositionCursorAtAndClearLine(20, 10);
    g_run.drugHistory = Confirm("Do you wish to include drug treatment history? ");
    if (!PrinterReady()) return;
    Title();
    if (!TakeFormsFlag()) return;
    const bool others = OtherTemplatesExist();
    g_run.loaded.clear();
    PrintAt(10, 25, "- -   P R I N T I N G   - - ");
    const pt::PmasHeader h = pt::PatientMaster().ReadHeader();
    for (std::size_t i = 0; i < visits.size(); ++i) {
        PrintForm(visits[i], others, h);
        if (i + 1 < visits.size() && AbortAsked()) break;
    }
    ReleaseFormsFlag();
}

// ---------------------------------------------------------------------------
// The three ways of choosing the visits.

// A date typed, shown and confirmed; nothing for an empty answer.
std::optional<std::string> AskConfirmedDate(std::string_view prompt, std::string_view shown)
{
    for (;;) {
        Title();
        PositionCursorAt(6, 10);
        std::string d = Trim(InputLine(prompt));
        if (d.empty()) return std::nullopt;
        if (CheckDate(d, 1) != 0) {
            Pause(2);
            continue;
        }
        PositionCursorAt(8, 10);
        Print(std::string(shown) + ReorderDate(d));
        PositionCursorAt(10, 10);
        if (Confirm("Is this the correct date? ")) return d;
    }
}

void Current()
{
    const auto date = AskConfirmedDate("Enter appointment date: ", "Appointment Date: ");
    if (!date) return;
    if (!FileExists(ap::AppointmentFileName()) || !FileExists(ap::ScheduleFileName())) {
        PositionCursorAtAndClearLine(14, 10);
        Print("Sorry, there are no appointments on the system.  ");
        Pause(3);
        return;
    }
    std::vector<Visit> visits;
    {
        HeldLock lock = AcquireLock(ap::kLockName, StandardLockScheme("APPOINTMENT FILES"));
        if (!lock) return;
        // Only read under it: an error gives it back before its report.
        try {
            ap::Book book;
            for (int d = 1; d <= std::min(book.ScheduleCount(), ap::kMaxScheduleDoctors); ++d) {
                if (book.ReadSchedule(d).head == 0) continue;
                const ap::Book::Day day = book.LoadDay(d, *date);
                if (day.fault != ap::Fault::None) {
                    // That doctor's chain is broken: his forms are left out.
                    PositionCursorAtAndClearLine(22, 1);
                    PrintItems("cci", {"ERROR  -  END OF FILE TRYING TO LOAD DAILY SCHEDULE ", "DOCTOR #", d});
                    Pause(5);
                    continue;
                }
                for (const auto& e : day.entries) {
                    Visit v;
                    v.date = *date;
                    v.time = e.a.time;
                    v.purpose = Trim(e.a.purpose);
                    v.doctor = d;
                    v.name = Trim(e.a.name);
                    if (Trim(e.a.number) != Trim(ap::kNewPatient)) {
                        const auto n = WholeNumber(Trim(e.a.number));
                        if (n && *n >= 1) v.record = static_cast<long>(*n) + 1;
                    }
                    visits.push_back(v);
                }
            }
        } catch (...) {
            TrapAny([&] { lock.Release(); });
            throw;
        }
        lock.Release();
    }
    if (visits.empty()) {
        PositionCursorAtAndClearLine(14, 10);
        Print("There are no appointments for " + ReorderDate(*date) + ". ");
        Pause(3);
        return;
    }
    PrintVisits(visits);
}

// "SMITH, JOHN,523": the pieces of the answer; a piece that starts with a
// blank and is no number joins the name before it (once).
std::vector<std::string> SplitNames(std::string_view typed)
{
    std::vector<std::string> raw;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = typed.find(',', at);
        raw.emplace_back(typed.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    std::vector<std::string> out;
    bool joined = false;
    for (const std::string& piece : raw) {
        const bool number = WholeNumber(Trim(piece)).has_value();
        if (!out.empty() && !joined && !piece.empty() && piece[0] == ' ' && !number &&
            !WholeNumber(Trim(out.back())) && !Trim(piece).empty()) {
            out.back() += "," + piece;
            joined = true;
            continue;
        }
        joined = false;
        out.push_back(piece);
    }
    for (std::string& s : out) s = Trim(s);
    std::erase_if(out, [](const std::string& s) { return s.empty(); });
    return out;
}

void Individual()
{
    Title();
    PositionCursorAt(6, 5);
    const std::string typed = UCase(Trim(InputLine("Enter Patient Name(s) or Number(s): ")));
    if (typed.empty()) return;
    std::vector<Visit> visits;
    for (const std::string& piece : SplitNames(typed)) {
        Visit v;
        if (piece == "NP") {
            v.name = "NEW PATIENT";
        } else if (WholeNumber(piece)) {
            PositionCursorAtAndClearLine(8, 5);
            const auto n = pt::CheckPatientNumber(piece);
            if (!n) continue;
            v.record = *n + 1;
        } else {
            const std::string n = pt::SearchPatientByName(piece);
            if (n.empty()) continue;
            v.record = static_cast<long>(Val(n)) + 1;
        }
        visits.push_back(v);
    }
    if (visits.empty()) return;
    const auto date = AskConfirmedDate("Encounter Date: ", "Encounter Date: ");
    if (!date) return;
    for (Visit& v : visits) v.date = *date;
    PrintVisits(visits);
}

void FromList()
{
    const auto chosen = pt::ChooseSearchList();
    if (!chosen) return;
    std::vector<Visit> visits;
    for (long rec : chosen->records) {
        Visit v;
        v.record = rec;
        v.date = Block().WorkDate;
        visits.push_back(v);
    }
    if (visits.empty()) return;
    PrintVisits(visits);
}

void Menu()
{
    for (;;) {
        Title();
        PrintAt(5, 20, "What do you wish to do:");
        PrintAt(8, 25, "CU) Current encounter forms");
        PrintAt(10, 25, "ID) Individual encounter forms");
        PrintAt(12, 25, "LS) List of encounter forms");
        PositionCursorAt(15, 20);
        const std::string c = UCase(Trim(InputLine("Please enter your choice:")));
        if (c.empty()) return;
        if (c == "CU") Current();
        else if (c == "ID") Individual();
        else if (c == "LS") FromList();
    }
}

void RunProgram()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    ClearScreen();
    PrintAt(12, 25, "A   M O M E N T   P L E A S E  ");
    Flush();
    try {
        MakeDefaultTemplate();
        Menu();
    } catch (...) {
        // The flag is given back before the error goes to its report.
        if (g_run.formsLock) TrapAny([] { g_run.formsLock.Release(); });
        throw;
    }
    ClearScreen();
    PrintAt(12, 10, "R e t u r n i n g   t o   S e l e c t i o n   L i s t   - -  ");
    Chain(":QXMSLT");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXEF", [] { RunProgram(); }); }
