// Test-only program: exercises the run-time layer as a program meets it.
// The command tail chooses the case; lines to check are printed first.
#include <fcntl.h>

#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/strings.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "RTPROBE", [] {
        const std::string c = qx::CommandTail();
        if (c == "unhandled") {
            qx::PrintLine("LINE=" + std::to_string(__LINE__ + 1));
            qx::Raise(qx::Err::FC);
        } else if (c == "line0") {
            qx::RaiseAtLine(qx::Err::FC, 0, 0);
        } else if (c == "handler" || c == "unguarded") {
            qx::ArmProgramErrorHandler([] { return 12.5; }, [] { return -3.0; }, c == "handler");
            qx::PrintLine("LINE=" + std::to_string(__LINE__ + 1));
            qx::OpenRecordFile("A:MISSING", 10, 3);
        } else if (c == "outofrange" || c == "outofrange-unhandled") {
            if (c == "outofrange") qx::ArmProgramErrorHandler();
            std::vector<int> none;
            qx::PrintLine(std::to_string(none.at(3)));
        } else if (c == "chainmissing") {
            qx::ArmProgramErrorHandler();
            qx::Chain(":QXNOPE");
        } else if (c == "nonblocking") {
            // Input left non-blocking by the program's parent.
            ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
            qx::PrintLine(qx::InputLine("Type: ") == "abc" ? "GOT abc" : "wrong");
        } else if (c == "input2") {
            int a = -1, b = -1;
            qx::InputFields("? ", "ii", {a, b});
            qx::PrintLine("GOT " + std::to_string(a) + " " + std::to_string(b));
        } else if (c == "inputs") {
            std::string s, t;
            double r = 0;
            qx::InputFields("? ", "srs", {s, r, t});
            qx::PrintLine("GOT [" + s + "] " + qx::Str(r) + " [" + t + "]");
        } else if (c == "eof") {
            for (;;) qx::InputLine("Again: ");
        } else if (c == "sl") {
            std::string s(16000, 'x');
            qx::PrintLine("LINE=" + std::to_string(__LINE__ + 1));
            qx::Cat(s, s);
        } else if (c == "printerpipe") {
            // More than a pipe holds, so a printer command that reads
            // nothing is sure to be gone before the last write.
            qx::PrinterOn();
            for (int i = 0; i < 100; ++i) qx::PrintLine(std::string(1000, 'x'));
            qx::PrinterOff();
            qx::PrintLine("survived");
        } else if (c == "accents") {
            // PC text: to the screen, then to the printer.
            qx::PrintLine("JOS\x90");
            qx::PrinterOn();
            qx::PrintLine("MU\xa5OZ");
            qx::PrinterOff();
        } else if (c == "printer") {
            qx::PrintLine("on screen");
            qx::PrinterOn();
            qx::PrintItems("sts.", {"to printer\f", 20, "col"});
            qx::PrinterOff();
            qx::PrintLine("back");
        }
    });
}
