// Running the pick list and taking its answer.
#include "common/picklist.h"

#include <string>

#include "common/chain.h"
#include "common/drives.h"
#include "common/recfile.h"
#include "common/runprog.h"
#include "common/shadow.h"

namespace qx {

// Starts the pick list program with a command tail and reads back the record number from a small
// answer file. RunPickList fills a PickListTail and PutPickListTail turns it into text;
// TakePickListTail does the reverse and rejects malformed text. The choice comes back through the
// answer file, while the exit status decides whether the screen is redrawn.
std::string PutPickListTail(const PickListTail& t)
{
    std::string s = t.list + t.drive + "+" + t.station;
    if (t.fee != 0) s.append(1, '+').append(1, t.fee);
    return s;
}

std::optional<PickListTail> TakePickListTail(std::string_view tail)
{
    auto digits = [](std::string_view s) {
        if (s.empty()) return false;
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (tail.size() < 2) return std::nullopt;
    PickListTail t;
    t.list = std::string(tail.substr(0, 2));
    // Searching from index 2 makes the drive whatever lies between the code and the first plus, so
    // "PC+2" is valid with an empty drive.
    const std::size_t plus = tail.find('+', 2);
    if (plus == std::string_view::npos) return std::nullopt;
    t.drive = std::string(tail.substr(2, plus - 2));
    if (t.drive.size() > 1) return std::nullopt;
    if (t.drive.size() == 1) {
        const char d = t.drive[0];
        if (d >= 'a' && d <= 'z')
            t.drive[0] = static_cast<char>(d - 'a' + 'A');
        else if (d < 'A' || d > 'Z')
            return std::nullopt;
    }
    // For "PCA+12+3" the pluses are at 3 and 6, so the station takes 6 - 3 - 1 = 2 characters,
    // "12". Without a second plus it runs to the end.
    const std::size_t second = tail.find('+', plus + 1);
    t.station = std::string(
        tail.substr(plus + 1, second == std::string_view::npos ? std::string_view::npos : second - plus - 1));
    if (!digits(t.station)) return std::nullopt;
    if (second != std::string_view::npos && second + 1 < tail.size()) t.fee = tail[second + 1];
    return t;
}

int RunPickList(std::string_view listCode, std::string_view feeArgument)
{
    const ChainCommon& b = Block();
    const std::string answer = OnDrive(Drive::SystemFiles, "ACTMPX" + b.TerminalNumber);
    // An answer left by an earlier run must not pass for this run's choice.
    DeleteFile(answer);
    PickListTail tail{std::string(listCode), b.SystemFileDrive, b.TerminalNumber};
    if (feeArgument.size() >= 2 && feeArgument[0] == '+') tail.fee = feeArgument[1];
    const int status = RunProgram(b.ProgramDrive + ":ORVANTES.EXE", PutPickListTail(tail));
    if (status != kPickListLeftMessage) RedrawScreen();
    if (!FileExists(answer)) return 0;
    int chosen = 0;
    const int f = FreeFileNumber();
    try {
        // Length 0 opens the file as sequential, which ReadFields requires; a fixed length would
        // raise RU.
        OpenRecordFile(answer, 0, f);
        try {
            ReadFields(f, "i", {chosen});
        } catch (const RtError&) {
            // Caught here so that CloseFile still runs after a failed read; the outer handler
            // covers a failed open or close.
            chosen = 0;
        }
        CloseFile(f);
    } catch (const RtError&) {
        chosen = 0;
    }
    DeleteFile(answer);
    return chosen > 0 ? chosen : 0;
}

}  // namespace qx
