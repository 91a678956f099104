// The help text file: split into lines, topic lookup, and the rewrite of one
// topic through a file renamed into place.
#include "shell/helpfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/chain.h"
#include "common/drives.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/recfile.h"

namespace qx::help {

namespace {

// Takes off one LF and then one CR, so "x\r\n" and "x\n" both give "x".
std::string_view WithoutLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool EndsWithNewline(std::string_view s) { return !s.empty() && s.back() == '\n'; }

}  // namespace

std::string FileName() { return OnDrive(Drive::Programs, kFileName); }

// Each byte lands in a line or in the trailer, in order, so joining the lines and then the trailer
// gives the input back. ReplaceTopic relies on this to keep other topics unchanged. Empty input
// gives no lines.
HelpText Split(std::string_view bytes)
{
    HelpText t;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Tested at the start of a line only; a ^Z further along stays part of its line.
        if (bytes[pos] == '\x1a') {
            t.trailer = std::string(bytes.substr(pos));
            break;
        }
        std::size_t nl = bytes.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
        t.lines.emplace_back(bytes.substr(pos, end - pos));
        pos = end;
    }
    return t;
}

void LineFields(std::string_view line, std::string& first, std::string& second)
{
    first.clear();
    second.clear();
    const std::string_view text = WithoutLineEnd(line);
    // A line that does not decode as two strings is tried again as one, so a lone END can still
    // close a topic. Both fields are cleared after a failure, so a line that fits neither form
    // reads as two empty strings.
    try {
        DecodeFields(text, "ss", {first, second});
        return;
    } catch (const RtError&) {
    }
    first.clear();
    second.clear();
    try {
        DecodeFields(text, "s", {first});
    } catch (const RtError&) {
        first.clear();
    }
}

Topic FindTopic(const HelpText& t, std::string_view programCode, std::string_view helpKey)
{
    Topic topic;
    std::string a, b;
    std::size_t i = 0;
    for (; i < t.lines.size(); ++i) {
        LineFields(t.lines[i], a, b);
        // When a topic occurs twice, the first one is used.
        if (a == programCode && b == helpKey) break;
    }
    if (i == t.lines.size()) return topic;
    topic.found = true;
    topic.header = i;
    for (++i; i < t.lines.size(); ++i) {
        LineFields(t.lines[i], a, b);
        if (a == "END") break;
        // Lines past the limit are not stored, but the scan goes on, so `end` is still the topic's
        // real end.
        if (topic.text.size() < kMaxTopicLines) topic.text.push_back(b);
    }
    topic.end = i;
    return topic;
}

std::string TextLine(std::string_view text) { return EncodeFields("ss", {"", text}) + "\r\n"; }

std::string ReplaceTopic(const HelpText& t, std::string_view programCode,
                         std::string_view helpKey, const std::vector<std::string>& text)
{
    const Topic topic = FindTopic(t, programCode, helpKey);
    std::string out;
    const std::size_t before = topic.found ? topic.header : t.lines.size();
    for (std::size_t i = 0; i < before; ++i) out += t.lines[i];
    // Only the file's last line can lack a line end; it gets one here so that an appended header
    // starts on its own line.
    if (!out.empty() && !EndsWithNewline(out)) out += "\r\n";
    if (topic.found) {
        out += t.lines[topic.header];
        if (!EndsWithNewline(out)) out += "\r\n";
    } else {
        out += EncodeFields("ss", {programCode, helpKey}) + "\r\n";
    }
    for (const std::string& line : text) out += TextLine(line);
    // Text lines past those the editor held stay as they were.
    if (topic.found)
        for (std::size_t i = topic.header + 1 + kMaxTopicLines; i < topic.end; ++i) {
            // With the header at 10 and END at 215 there are 204 text lines: `text` replaces 11 to
            // 210, and this loop copies 211 to 214.
            out += t.lines[i];
            if (!EndsWithNewline(out)) out += "\r\n";
        }
    if (topic.found && topic.end < t.lines.size()) {
        for (std::size_t i = topic.end; i < t.lines.size(); ++i) out += t.lines[i];
    } else {
        // Reached for a new topic and for one that ran to the end of the file without an END line.
        out += EncodeFields("ss", {"END", ""}) + "\r\n";
    }
    out += t.trailer;
    return out;
}

bool ReadHelpFile(std::string& bytes)
{
    bytes.clear();
    const std::string path = HostPath(FileName());
    if (path.empty()) return false;
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // `bytes` may already hold part of the file here, so callers must go by the return value.
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteHelpFile(std::string_view bytes)
{
    const std::string path = HostPath(FileName());
    return !path.empty() && ReplaceFile(path, bytes);
}

}  // namespace qx::help
