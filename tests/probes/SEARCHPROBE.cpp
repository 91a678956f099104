// Test-only program: the name search as a program runs it.
//
//   SEARCHPROBE KEY   runs SearchPatientByName(KEY) and shows
//                     "RESULT=<answer>|" on row 22, then ends.
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "patients/lookup.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "SEARCHPROBE", [&] {
        const std::string key = argc > 1 ? argv[1] : "";
        const std::string result = qx::patients::SearchPatientByName(key);
        qx::PrintAt(22, 0, "RESULT=" + result + "|");
        qx::PrintLine();
        qx::End();
    });
}
