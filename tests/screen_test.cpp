// Cursor addressing, clearing and the input field, byte for byte.
#include "common/screen.h"

#include <unistd.h>

#include <cstdio>
#include <functional>

#include "common/console.h"
#include "common/printing.h"
#include "common/shadow.h"
#include "harness/harness.h"

namespace {

// What `body` writes to standard output.
std::string Output(const std::function<void()>& body)
{
    // Text still waiting in the buffer must go to the old output first, or it would turn up in the
    // capture.
    qx::Flush();
    std::FILE* tmp = std::tmpfile();
    // Descriptor 1 itself is switched, and this duplicate is the way back to the real output.
    const int saved = ::dup(1);
    ::dup2(::fileno(tmp), 1);
    body();
    // This flush has to run while descriptor 1 still points at the temporary file; after the
    // switch back, the tail of the text would miss the capture.
    qx::Flush();
    ::dup2(saved, 1);
    ::close(saved);
    std::string out;
    // The duplicated descriptor shares its file offset with tmp, which therefore stands at the end
    // after the writes; without the rewind nothing would be read.
    std::rewind(tmp);
    char buf[4096];
    // Appending by count keeps NUL bytes, where a C string would end.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, tmp)) > 0;) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

// The lead-in "ANSI" is a keyword and is not sent: it selects the form with decimal row and column
// between ESC [ and f.
qx::ChainCommon Ansi(int rowOffset, int colOffset)
{
    qx::ChainCommon b;
    b.CursorLeadIn = "ANSI";
    b.RowOffset = rowOffset;
    b.ColumnOffset = colOffset;
    return b;
}

// With a lead-in of its own the terminal gets each coordinate as one character, number plus
// offset. RowFirst 1 sends the row first, 0 the column.
qx::ChainCommon LeadIn(std::string lead, int rowOffset, int colOffset, int rowFirst)
{
    qx::ChainCommon b;
    b.CursorLeadIn = std::move(lead);
    b.RowOffset = rowOffset;
    b.ColumnOffset = colOffset;
    b.RowFirst = rowFirst;
    return b;
}

TEST(CursorBytes, AnsiAndLeadInForms)
{
    // Worked cases: ANSI with offsets 1 turns 5,10 into 6;11. With offsets of 32 the characters
    // are 5+32=37 and 10+32=42. In the crossed case with the row first, the row gets the column
    // offset, 5+32=37, and the column the row offset, 10+100=110. High codes wrap at 256:
    // 79+200=279 is sent as 23.
    struct Case {
        const char* what;
        qx::ChainCommon b;
        int row, col;
        std::string want;
    } cases[] = {
        {"ANSI, offsets 1", Ansi(1, 1), 5, 10, "\x1b[6;11f"},
        {"ANSI, offsets 0", Ansi(0, 0), 24, 1, "\x1b[24;1f"},
        {"ANSI, different offsets", Ansi(2, -1), 5, 10, "\x1b[7;9f"},
        {"lead-in 27 61, offsets 32, row first", LeadIn("\x1b=", 32, 32, 1), 5, 10, "\x1b=\x25\x2a"},
        {"column first", LeadIn("\x1b=", 32, 32, 0), 5, 10, "\x1b=\x2a\x25"},
        // The first character carries the column offset, the second the row offset.
        {"crossed offsets, row first", LeadIn("\x1bY", 100, 32, 1), 5, 10, std::string("\x1bY") + char(37) + char(110)},
        {"crossed offsets, column first", LeadIn("\x1bY", 100, 32, 0), 5, 10, std::string("\x1bY") + char(42) + char(105)},
        {"lead-in with a NUL", LeadIn(std::string("\x1b\0", 2), 0, 0, 1), 1, 2, std::string("\x1b\0\x01\x02", 4)},
        {"high codes", LeadIn("~", 200, 200, 1), 24, 79, std::string("~") + char(224) + char(23)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qxt::Printable(qx::CursorBytes(c.b, c.row, c.col)), qxt::Printable(c.want)) << c.what;
}

TEST(CursorBytes, PositionCursorAtSetsTheRowAndColumnAndMoves)
{
    // The cursor keeps the row and column as they were asked for, without the offsets, so a later
    // PositionCursor adds them once and sends the same bytes.
    qx::Block() = Ansi(1, 1);
    EXPECT_EQ(Output([] { qx::PositionCursorAt(5, 10); }), "\x1b[6;11f");
    EXPECT_EQ(qx::Cursor().row, 5);
    EXPECT_EQ(qx::Cursor().col, 10);
    EXPECT_EQ(Output([] { qx::PositionCursor(); }), "\x1b[6;11f") << "the two integers are kept";
}

TEST(ClearToEndOfScreen, NoceosBlanksRowsToTwentyTwoAndComesBack)
{
    qx::Block() = Ansi(1, 1);
    // The ten characters after NOCEOS are what is printed on each row; digits stand here for
    // blanks so that they can be seen, and XYZ shows that the rest is left out.
    qx::Block().ClearToEndSeq = "NOCEOS" + std::string("1234567890") + "XYZ";
    qx::Cursor() = {20, 4};
    // Rows 20, 21 and 22 make three lines. The move back to 20,4 then goes out as 21;5 because
    // both offsets are 1.
    const std::string line = "1234567890\r\n";
    EXPECT_EQ(qxt::Printable(Output([] { qx::ClearToEndOfScreen(); })),
              qxt::Printable(line + line + line + "\x1b[21;5f"));
    EXPECT_EQ(qx::Cursor().row, 20);
    EXPECT_EQ(qx::Cursor().col, 4);
}

TEST(ClearToEndOfScreen, SequenceIsPrintedWithALineEnd)
{
    qx::Block() = Ansi(1, 1);
    // Without the NOCEOS mark the sequence is sent once, whatever the row, and no cursor move
    // follows.
    qx::Block().ClearToEndSeq = "\x1b[0J";
    qx::Cursor() = {3, 1};
    EXPECT_EQ(Output([] { qx::ClearToEndOfScreen(); }), "\x1b[0J\r\n");
}

TEST(TerminalControl, ClearScreenReverseAndInputField)
{
    qx::Block() = Ansi(1, 1);
    qx::Block().ClearScreenSeq = "\x1b[2J";
    qx::Block().ReverseOnSeq = "\x1b[7m";
    qx::Block().ReverseOffSeq = "\x1b[0m";
    // The cursor is sent home after the clear: a terminal of today, unlike
    // the PC's console driver, leaves it on its row.
    EXPECT_EQ(Output([] { qx::ClearScreen(); }), "\x1b[2J\x1b[H\r\n");
    EXPECT_EQ(Output([] { qx::ReverseOn(); qx::ReverseOff(); }), "\x1b[7m\x1b[0m");
    // The field is drawn as four marks and then four backspaces, which leave the cursor on its
    // first place. A width of 0 sends nothing at all.
    EXPECT_EQ(Output([] { qx::ShowInputField("_", 4); }), "____\b\b\b\b");
    EXPECT_EQ(Output([] { qx::ShowInputField("_", 0); }), "");
}

TEST(TerminalControl, ClearLineStopsShortOfTheLastColumn)
{
    qx::Block() = Ansi(1, 1);
    qxt::Screen s;
    // A screen full of x shows exactly which cells the clearing touches: columns 10 to 78 turn
    // blank, while 9 and 79 keep their x. Writing in the last cell of the bottom row can make a
    // terminal scroll.
    s.Feed(std::string(25 * 80, 'x'));
    s.Feed(Output([] { qx::PositionCursorAtAndClearLine(24, 10); }));
    EXPECT_EQ(s.Text(24, 0, 11), "xxxxxxxxxx ");
    EXPECT_EQ(s.Text(24, 79, 1), "x");
    EXPECT_EQ(s.Text(24, 78, 1), " ");
    EXPECT_EQ(s.Cursor(), (qxt::Position{24, 10}));
}

TEST(PrintListPageHeader, LaysOutTheHeaderAndFeedsFromPageTwo)
{
    qx::Block() = Ansi(1, 1);
    qx::Block().WorkDate = "123126";
    qx::Block().FormFeedCode1 = 27;
    qx::Block().FormFeedCode2 = 12;
    const std::string heading = " INDEX  PR. CODE  TOS   DESCRIPTION                                CHARGE";
    const std::string first =
        Output([&] { qx::PrintListPageHeader(1, "INSURANCE TYPE: A", "P R O C E D U R E   C O D E S", heading); });
    const std::string rule(70, '=');
    // The title starts in column 24 and is 29 characters long, so 16 blanks bring the date to
    // column 69. The dashes below are as long as the title. Page 1 starts with the heading text
    // and no form feed.
    const std::string want = "INSURANCE TYPE: A\r\n" + std::string(24, ' ') + "P R O C E D U R E   C O D E S" +
                             std::string(69 - 24 - 29, ' ') + "12/31/26\r\n" + std::string(24, ' ') +
                             std::string(29, '-') + "\r\n\r\n" + std::string(63, ' ') + "P a g e    1 \r\n" +
                             rule + "\r\n" + heading + "\r\n" + rule + "\r\n\r\n";
    EXPECT_EQ(qxt::Printable(first), qxt::Printable(want));
    const std::string second = Output([&] { qx::PrintListPageHeader(2, "X", "T", "H"); });
    // Four bytes are enough here: the codes 27 and 12, then the line end that follows them.
    EXPECT_EQ(qxt::Printable(second.substr(0, 4)), qxt::Printable("\x1b\x0c\r\n"));
    EXPECT_NE(second.find("P a g e    2 "), std::string::npos);
}

// A printer is sent each form-feed code that is set, in order, and no NUL
// byte for a code of 0 (none).
TEST(FormFeed, SendsTheCodesThatAreSet)
{
    struct Case {
        int code1, code2;
        std::string want;
    };
    // The codes are tested one by one: 0,12 still sends the 12, and two equal codes are both sent.
    for (const Case& c : {Case{27, 12, "\x1b\x0c"}, Case{12, 0, "\x0c"}, Case{0, 12, "\x0c"}, Case{0, 0, ""},
                          Case{12, 12, "\x0c\x0c"}}) {
        SCOPED_TRACE(std::to_string(c.code1) + "," + std::to_string(c.code2));
        qx::Block() = Ansi(1, 1);
        qx::Block().FormFeedCode1 = c.code1;
        qx::Block().FormFeedCode2 = c.code2;
        EXPECT_EQ(qxt::Printable(qx::FormFeed()), qxt::Printable(c.want));
    }
    qx::Block().FormFeedCode1 = 12;
    qx::Block().FormFeedCode2 = 0;
    const std::string second = Output([&] { qx::PrintListPageHeader(2, "X", "T", "H"); });
    // With one code sent instead of two, the fourth byte is already the X of the heading; a NUL
    // would push it out of the four.
    EXPECT_EQ(qxt::Printable(second.substr(0, 4)), qxt::Printable("\x0c\r\nX")) << "no NUL before the page";
}

}  // namespace

namespace {

// A terminal with its own strings (no ANSI): the shadow follows what the
// screen routines did, and the redraw gives the same picture through the
// same strings, the cursor last.
TEST(ScreenShadow, RedrawsThroughALeadInTerminalsStrings)
{
    qx::ChainCommon b = LeadIn("\x1b=", 32, 32, 1);
    b.ClearScreenSeq = "\x1a";
    b.ReverseOnSeq = "\x1b)";
    b.ReverseOffSeq = "\x1b(";
    qx::Block() = b;
    // The shadow outlives a single test, so what earlier tests drew must be dropped before this
    // picture is built.
    qx::ResetShadow();
    Output([] {
        qx::ClearScreen();
        qx::PrintAt(3, 5, "NAME");
        qx::ReverseOn();
        qx::Print("X");
        qx::ReverseOff();
        qx::PrintAt(10, 2, "AB");
        qx::PositionCursorAt(12, 7);
    });
    // Taken before the redraw, to prove afterwards that redrawing leaves the shadow as it was.
    const std::string picture = qx::ShadowPicture();
    // Reverse is switched off and the screen cleared before any text is sent. X needs no cursor
    // move because it follows NAME directly, but AB does: row 10+32=42, column 2+32=34. The last
    // move, 12+32=44 and 7+32=39, puts the cursor back.
    const std::string redraw = Output([] { qx::RedrawScreen(); });
    EXPECT_EQ(qxt::Printable(redraw),
              qxt::Printable(std::string("\x1b(\x1a\r\n") + "\x1b=" + char(35) + char(37) + "NAME\x1b)X\x1b(" +
                             "\x1b=" + char(42) + char(34) + "AB" + "\x1b=" + char(44) + char(39)));
    EXPECT_EQ(qx::ShadowPicture(), picture);
    EXPECT_EQ(qx::Cursor().row, 12);
    EXPECT_EQ(qx::Cursor().col, 7);
}

}  // namespace
