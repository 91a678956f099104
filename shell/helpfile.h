// The help text file ":QXHELP.TXT" on the program drive: a sequential file of
// "ss" lines. A topic is a header line (program code, help key), its text
// lines (first field empty, second field one line of text) and a line whose
// first field is "END"; the end of the file also ends a topic.
//
// The file is handled as its bytes, so a rewrite of one topic keeps every
// other line byte for byte.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qx::help {

inline constexpr std::string_view kFileName = ":QXHELP.TXT";
inline constexpr std::size_t kMaxTopicLines = 200;  // text lines held per topic
inline constexpr std::size_t kShownWidth = 50;      // each shown cut to this

// ProgramDrive + ":QXHELP.TXT".
std::string FileName();

// The file's lines, each with its own line end (the last may have none).
// Parsing stops at an end-of-data mark (^Z): it and what follows stay in
// `trailer`.
struct HelpText {
    std::vector<std::string> lines;
    std::string trailer;
};
HelpText Split(std::string_view bytes);

// The two fields of a line ("" for a field it does not hold).
void LineFields(std::string_view line, std::string& first, std::string& second);

struct Topic {
    bool found = false;
    std::size_t header = 0;     // index of the header line
    std::size_t end = 0;        // index of the "END" line, or lines.size()
    std::vector<std::string> text;  // the text lines, at most kMaxTopicLines
};
Topic FindTopic(const HelpText& t, std::string_view programCode, std::string_view helpKey);

// The bytes of the file with the topic's text replaced by `text`: every line
// before the topic, its header, the new lines (and, kept, any text lines
// beyond the first kMaxTopicLines), its "END" line (written new when the
// topic had none) and every line after it. A topic that is not in the file
// is appended at its end.
std::string ReplaceTopic(const HelpText& t, std::string_view programCode,
                         std::string_view helpKey, const std::vector<std::string>& text);

// One text line as written: "","text" and CR LF.
std::string TextLine(std::string_view text);

// Reads the whole file; false when it does not exist or cannot be read.
bool ReadHelpFile(std::string& bytes);
// Writes the bytes to a new file beside the help file and renames it into
// place (a reader sees the old file or the new one). False, the old file
// untouched, when that fails.
bool WriteHelpFile(std::string_view bytes);

}  // namespace qx::help
