// The key decoder over any bytes a terminal or a pipe could send, as a
// UTF-8 terminal and as an 8-bit one.
#include <string>
#include <vector>

#include "common/keys.h"
#include "fuzz/fuzz.h"

const std::vector<std::string>& QxFuzzSeeds()
{
    static const std::vector<std::string> seeds = {
        "\x1bOP\x1b[15~\x1b[21~\x1b[A\x1b[1~\x1b[[E\r\n\x7f\x03", "caf\xc3\xa9 \xe2\x82\xac\xff\x80",
        "\x1b[1;5A\x1b[200~paste\x1b[201~\x1b\x1b", "\x1b]0;title\x07\x1bP\x1b\\"};
    return seeds;
}

int QxFuzzOne(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool utf8 : {false, true}) {
        const std::vector<qx::KeyEvent> keys = qx::DecodeKeys(bytes, utf8);
        qxfuzz::Require(keys.size() <= bytes.size() + 1, "no more keys than bytes");
        for (const qx::KeyEvent& k : keys)
            qxfuzz::Require(k.extended ? k.code >= 0 && k.code < 256 : k.code >= 0 && k.code < 256,
                            "every key a character or an extended key");
    }
    return 0;
}
