// The list-maintenance program of the two-field code lists: the diagnosis
// codes (QXIC) and the drug codes (QXDL) are one program driven by a row of
// texts each. It holds the list's lock for the whole run, keeps the index
// open, views, prints, adds, changes and deletes codes keeping the index
// entry by entry, and leaves through the index rebuild, handing the lock on.
#pragma once
#include <string_view>

namespace qx {

struct CodeListProgram {
    std::string_view Program;        // "QXIC"
    std::string_view ListCode;       // "IC": files and lock (FindCodeList)
    std::string_view Title;          // the spaced title of the screens
    std::string_view Plural;         // "ICD Codes": menu and warnings
    std::string_view Singular;       // "ICD Code": menu
    int TextWidth;                   // 27 / 20
    std::string_view TextPrompt;     // "Enter ICD description:            "
    std::string_view TextTooLong;    // "" = asked again without a message
    std::string_view CodePrompt;     // "Enter ICD CODE number: "
    std::string_view LineMask;       // " #####\)  &       & "
    std::string_view PagePrompt;     // "Enter Index #, Name or Press RETURN ..."
    std::string_view ChangePrompt;   // the choice of a code to change
    std::string_view DeletePrompt;
    std::string_view FullMessage;    // "The List of ICD Codes is FULL ("
    std::string_view IndexNumber;    // "The Index Number for this ICD is"
    std::string_view Printing;       // "---   P R I N T I N G   I C D   C O D E S   ---"
    std::string_view PrintTitle;     // the title of a printed page
    std::string_view PrintHeading;   // " INDEX   ICD CODE      DESCRIPTION"
    std::string_view Deleting;       // "I'M DELETING THIS ICD CODE NOW --       "
    std::string_view Waiting;        // "WAITING TO ACCESS ICD FILE - "
};

extern const CodeListProgram kDiagnosisCodeProgram;
extern const CodeListProgram kDrugCodeProgram;

// The program's body (run under Main); does not return.
[[noreturn]] void RunCodeListProgram(const CodeListProgram& row);

}  // namespace qx
