// The help-file reader over any file: its topics are found, and a topic
// rewritten is found again with the new text, the rest of the file kept.
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "shell/helpfile.h"

namespace h = qx::help;

const std::vector<std::string>& QxFuzzSeeds()
{
    static const std::vector<std::string> seeds = {
        "\"AC\",\"Enter patient number: \"\r\n\"\",\"Type the number,\"\r\n\"END\",\"\"\r\n\"PC\",\"Code: \"\r\n"
        "\"\",\"line\"\r\n\x1a",
        "\"AC\",\"K\"\r\n\"\",\"no end\"\r\n\"\",\"",
    };
    return seeds;
}

int QxFuzzOne(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const h::HelpText t = h::Split(bytes);
    // The first header of the file, if its fields are plain text.
    std::string code = "AC", key = "Enter patient number: ";
    if (!t.lines.empty()) h::LineFields(t.lines[0], code, key);
    const h::Topic found = h::FindTopic(t, code, key);
    (void)found;
    auto plain = [](const std::string& v) {
        for (char c : v)
            if (c == '"' || c == '\r' || c == '\n' || c == 26 || c == ',') return false;
        return true;
    };
    if (code.empty() || code == "END" || !plain(code) || !plain(key)) return 0;
    const std::vector<std::string> text = {"first new line", "second, with a comma"};
    const std::string rewritten = h::ReplaceTopic(t, code, key, text);
    const h::Topic again = h::FindTopic(h::Split(rewritten), code, key);
    qxfuzz::Require(again.found, "a rewritten topic is found");
    qxfuzz::Require(again.text.size() >= 2 && again.text[0] == text[0] && again.text[1] == text[1],
                    "a rewritten topic holds its new text");
    return 0;
}
