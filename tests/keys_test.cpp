// The key decoder: the bytes of each terminal's keys to the programs' codes.
#include "common/keys.h"

#include <set>

#include "common/codepage.h"

#include "harness/harness.h"

namespace {

using qx::KeyEvent;
using qxt::Dialect;
using qxt::Key;

// An expected plain character, with its code in the PC set.
KeyEvent C(int c) { return {false, c}; }
// An expected extended key, with its second code; X(0) stands for input that is no known key.
KeyEvent X(int code) { return {true, code}; }
using Events = std::vector<KeyEvent>;

// Turns events into text for comparing and for a readable failure: F1 and then z becomes "x59 c122
// ". The leading letter keeps the Up key, x72, apart from a typed H, c72.
std::string Show(const Events& ev)
{
    std::string s;
    for (const KeyEvent& k : ev) {
        s += k.extended ? 'x' : 'c';
        s += std::to_string(k.code);
        s += ' ';
    }
    return s;
}

// Every key of every dialect the harness sends decodes to one event.
TEST(KeyDecoder, DecodesEveryKeyOfEveryDialect)
{
    // The wanted event depends on the key alone, so each dialect is held to the same table.
    const std::vector<std::pair<Key, KeyEvent>> keys = {
        {Key::kEnter, C(13)},        {Key::kBackspace, C(8)},     {Key::kCtrlC, X(qx::kKeyBreak)},
        {Key::kF1, X(qx::kKeyF1)},   {Key::kF2, X(qx::kKeyF2)},   {Key::kF3, X(qx::kKeyF3)},
        {Key::kF4, X(qx::kKeyF4)},   {Key::kF5, X(qx::kKeyF5)},   {Key::kF6, X(qx::kKeyF6)},
        {Key::kF7, X(qx::kKeyF7)},   {Key::kF8, X(qx::kKeyF8)},   {Key::kF9, X(qx::kKeyF9)},
        {Key::kF10, X(qx::kKeyF10)}, {Key::kUp, X(qx::kKeyUp)},   {Key::kDown, X(qx::kKeyDown)},
        {Key::kLeft, X(qx::kKeyLeft)}, {Key::kRight, X(qx::kKeyRight)}, {Key::kHome, X(qx::kKeyHome)},
        {Key::kEnd, X(qx::kKeyEnd)}, {Key::kPgUp, X(qx::kKeyPgUp)}, {Key::kPgDn, X(qx::kKeyPgDn)},
    };
    for (Dialect d : qxt::AllDialects())
        for (const auto& [key, want] : keys) {
            const std::string bytes = qxt::KeyBytes(key, d);
            // The z behind the key shows that exactly the bytes of the key were used. A sequence
            // ended too early would leave extra events before the z, and one read too far would
            // swallow it.
            EXPECT_EQ(Show(qx::DecodeKeys(bytes + "z")), Show({want, C('z')}))
                << qxt::DialectName(d) << " " << qxt::Printable(bytes);
        }
}

struct Case {
    const char* what;
    // A std::string and not a plain pointer, as one case contains a zero byte and needs its
    // length.
    std::string bytes;
    Events want;
};

TEST(KeyDecoder, DecodesTheFormsOfOtherTerminalsAndOddInput)
{
    // An unknown or cut sequence gives one X(0), never its bytes as typed text. A control
    // character that cuts it short remains a key of its own, so ESC [ 1 CR is X(0) and then Enter.
    // Modifiers are dropped: ESC [ 1;5 A is plain Up. A mouse report takes three more bytes after
    // its M, so only the q is left. The 20-digit parameter is too large for 64 bits and must still
    // end as one unknown key.
    const Case cases[] = {
        {"CR LF is one Enter", "a\r\nb", {C('a'), C(13), C('b')}},
        {"LF alone", "\n\n", {C(13), C(13)}},
        {"CR CR is two", "\r\r", {C(13), C(13)}},
        {"DEL and 8", "\x7f\b", {C(8), C(8)}},
        {"rxvt Home, End, F1, F5", "\x1b[7~\x1b[8~\x1b[11~\x1b[15~", {X(71), X(79), X(59), X(63)}},
        {"rxvt modified with ^ and $", "\x1b[11^\x1b[17$", {X(59), X(64)}},
        {"screen/tmux Home End", "\x1b[1~\x1b[4~", {X(71), X(79)}},
        {"vt100 application cursor keys", "\x1bOA\x1bOD\x1bOH\x1bOF", {X(72), X(75), X(71), X(79)}},
        {"xterm modified keys", "\x1b[1;5A\x1b[1;2P\x1b[15;2~", {X(72), X(59), X(63)}},
        {"old modified SS3", "\x1bO2P", {X(59)}},
        {"keypad Enter and digits", "\x1bOM\x1bOp\x1bOy", {C(13), C('0'), C('9')}},
        {"Insert Delete F11 F12", "\x1b[2~\x1b[3~\x1b[23~\x1b[24~", {X(82), X(83), X(133), X(134)}},
        {"an unknown sequence is one key", "\x1b[99z" "a", {X(0), C('a')}},
        {"unknown tilde code", "\x1b[200~x", {X(0), C('x')}},
        {"private parameters", "\x1b[?1;2c", {X(0)}},
        {"mouse report swallowed", "\x1b[M !!q", {X(0), C('q')}},
        {"Linux console F6 and an unknown [[ key", "\x1b[17~\x1b[[Z", {X(64), X(0)}},
        {"lone Esc at the end", "\x1b", {C(27)}},
        {"Esc Esc", std::string("\x1b\x1b"), {C(27), C(27)}},
        {"Esc then a letter", "\x1bx", {C(27), C('x')}},
        {"sequence cut short by Enter", "\x1b[1\r", {X(0), C(13)}},
        {"sequence cut short at the end", "\x1b[", {X(0)}},
        {"SS3 cut short by Enter", "\x1bO\r", {X(0), C(13)}},
        {"Linux form cut short by Enter", "\x1b[[\r", {X(0), C(13)}},
        {"SS3 and Linux forms cut short by DEL", "\x1bO\x7f\x1b[[\x7f", {X(0), C(8), X(0), C(8)}},
        {"a huge parameter", "\x1b[99999999999999999999~z", {X(0), C('z')}},
        {"Ctrl-C", "\x03", {X(3)}},
        {"0 and 1 are no extended prefix", std::string("\x00\x01z", 3), {X(0), X(0), C('z')}},
        {"other control characters pass", "\t\x1a", {C(9), C(26)}},
        {"high bytes pass", "\xe9", {C(0xe9)}},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(qx::DecodeKeys(c.bytes)), Show(c.want)) << c.what;
}

TEST(KeyDecoder, PickListFormIsTenThousandPlusTheSecondCode)
{
    // Plain characters keep their code. Extended keys are moved up by 10000, so Up, 72, becomes
    // 10072 and cannot be taken for the letter H.
    EXPECT_EQ(qx::PickListCode(C('a')), 'a');
    EXPECT_EQ(qx::PickListCode(C(13)), 13);
    EXPECT_EQ(qx::PickListCode(X(qx::kKeyUp)), 10072);
    EXPECT_EQ(qx::PickListCode(X(qx::kKeyPgDn)), 10081);
    // From the bytes to the list code in one go: ESC O B decodes to Down, 80, and so to 10080.
    EXPECT_EQ(qx::PickListCode(qx::DecodeKeys(qxt::KeyBytes(Key::kDown, Dialect::kXtermApp))[0]), 10080);
}

// Typed characters come in the PC set: from a UTF-8 terminal as their PC
// codes (one a character, or refused when the set has none), from an 8-bit
// terminal as the bytes they are.
TEST(KeyDecoder, CharactersComeInThePcSet)
{
    // An extended event, so that a refused character cannot be mistaken for any typed one.
    const KeyEvent refused = X(qx::kKeyNotPcCharacter);
    struct Case {
        const char* what;
        std::string bytes;
        // Chooses how bytes from 80 hex up are read: as parts of UTF-8 characters, or each as a PC
        // code.
        bool utf8;
        Events want;
    };
    // The two bytes c3 89 are one character and give the single code 90. A broken sequence is
    // refused once, and the byte that broke it is still decoded: c3 followed by CR gives a refusal
    // and then Enter. The euro literal is split before the A, which would otherwise be read as
    // another hex digit.
    const std::vector<Case> cases = {
        {"UTF-8 accents", "JOS\xc3\x89 MU\xc3\x91OZ", true,
         {C('J'), C('O'), C('S'), C(0x90), C(' '), C('M'), C('U'), C(0xa5), C('O'), C('Z')}},
        {"UTF-8 c cedilla, u umlaut, box corner", "\xc3\x87\xc3\xbc\xe2\x95\x92", true,
         {C(0x80), C(0x81), C(0xd5)}},
        {"not in the PC set: euro sign, then a letter", "\xe2\x82\xac" "A", true, {refused, C('A')}},
        {"no UTF-8: a lone continuation byte, a cut sequence", "\x89x\xc3", true,
         {refused, C('x'), refused}},
        {"a cut sequence keeps the key that cut it", "\xc3\r", true, {refused, C(13)}},
        {"8-bit terminal: the bytes are PC codes", "JOS\x90 \xa5\xff", false,
         {C('J'), C('O'), C('S'), C(0x90), C(' '), C(0xa5), C(0xff)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(qx::DecodeKeys(c.bytes, c.utf8)), Show(c.want)) << c.what;
}

// Every PC code has its own character and comes back from it; the UTF-8 of
// stored text is that character's.
TEST(PcCharacterSet, EveryCodeRoundTrips)
{
    // Collects the characters seen so far; insert reports false when two codes share one, which
    // would make the way back ambiguous.
    std::set<char32_t> seen;
    // Covers the control codes below 32 as well, not only the printable ones.
    for (int code = 0; code < 256; ++code) {
        const char32_t c = qx::PcToUnicode(static_cast<unsigned char>(code));
        EXPECT_TRUE(seen.insert(c).second) << code;
        EXPECT_EQ(qx::UnicodeToPc(c), code);
    }
    // The result for a character outside the set is -1, which no code from 0 to 255 can equal.
    EXPECT_EQ(qx::UnicodeToPc(U'\u20ac'), -1);
    // Accented letters and box characters each grow from one byte to two or three, while the plain
    // letters stay as they are.
    EXPECT_EQ(qx::PcToUtf8("JOS\x90 MU\xa5OZ \xb5\xc6"), "JOS\u00c9 MU\u00d1OZ \u2561\u255e");
}

}  // namespace
