// Record files: the text encoding on disk, the read rules and the error codes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/errors.h"
#include "common/recfile.h"
#include "harness/harness.h"

namespace fs = std::filesystem;
using namespace qx;

namespace {

// Each test runs in a scratch installation directory with drive A.
class RecFile : public ::testing::Test {
protected:
    // Reads the file straight from the host directory, past the record layer, so a test compares
    // what is really on disk. A file that cannot be opened reads as "", the same as an empty one.
    static std::string Bytes(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Places bytes on disk without the layer. Binary mode keeps CR LF as given, and any earlier
    // content is cut off first, so a test can put the same name again and again.
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    // A fixed-length record's bytes: text, blanks to length - 2, CR LF.
    static std::string FixedText(const std::string& text, std::size_t length)
    {
        // The text must be at most length - 2 characters: the subtraction is unsigned, and a
        // longer text would wrap to a huge blank count. For length 16400 and a text of 16383 it
        // adds 15 blanks and CR LF.
        return text + std::string(length - 2 - text.size(), ' ') + "\r\n";
    }
    // The code an operation raises, "" when none.
    template <class F>
    static std::string CodeOf(F&& f)
    {
        // RtError alone is turned into its letters. Any other exception passes through and fails
        // the test, so an unexpected kind of fault is never mistaken for an error code.
        try {
            f();
        } catch (const RtError& e) {
            return std::string(e.letters());
        }
        return "";
    }
    // The fixture is built anew for each test, so the names A:T and A:S used throughout do not
    // meet between tests. Relative host paths such as "A/T" count on this directory being the
    // current one.
    qxt::ScratchDirectory scratch_;
};

TEST_F(RecFile, IntegerZeroFillsTheRecordWithBlanksAndCrLf)
{
    CreateRecordFile("A:T", 10, 1);
    WriteRecord(1, 1, "i", {0});
    CloseFile(1);
    // Length 10 counts the CR LF: one digit, seven blanks and two line-end bytes.
    EXPECT_EQ(Bytes("A/T"), std::string("0       \r\n"));
}

TEST_F(RecFile, FieldsAreQuotedAndSeparatedAndRecordsPlacedByNumber)
{
    CreateRecordFile("A:T", 30, 1);
    // Record 2 is written before record 1 exists and must land at byte (2 - 1) * 30 = 30. Its text
    // takes 18 characters, so 10 blanks and CR LF fill the 30. The later write of record 1 must
    // leave it alone.
    WriteRecord(1, 2, "sirl", {"AB", -3, 12.5, 70000L});
    WriteRecord(1, 1, "s.s", {"x", "y"});
    CloseFile(1);
    std::string b = Bytes("A/T");
    ASSERT_EQ(b.size(), 60u);
    // The "." in "s.s" joins the two strings without a comma: 6 characters, 22 blanks and CR LF
    // make 30.
    EXPECT_EQ(b.substr(0, 30), "\"x\"\"y\"" + std::string(22, ' ') + "\r\n");
    EXPECT_EQ(b.substr(30, 30), "\"AB\",-3,12.5,70000" + std::string(10, ' ') + "\r\n");
}

// The encoder and the decoder read a type string alike: letters in either
// case, "." joining two items, anything else "TM" both ways.
TEST_F(RecFile, EncoderAndDecoderReadTypeStringsAlike)
{
    struct Case {
        const char* types;
        const char* written;  // the record's text; "" when the write raises
        const char* error;    // what writing and reading raise
    } cases[] = {
        {"si", "\"AB\",-3", ""},
        {"SI", "\"AB\",-3", ""},
        {"s.i", "\"AB\"-3", ""},
        {"sx", "", "TM"},
        {"s i", "", "TM"},
        {".si", "", "TM"},
        {"st", "", "TM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        std::string text;
        // When the encoder raises, the assignment inside the lambda never happens, so text is
        // still "" and matches the empty written text of the failing cases.
        EXPECT_EQ(CodeOf([&] { text = EncodeFields(c.types, {"AB", -3}); }), c.error);
        EXPECT_EQ(text, c.written);
        std::string s;
        int i = 0;
        // The decoder gets the comma form for each type string, so "s.i" must accept a comma
        // between the items here, and the form without one when its own text is read back below.
        EXPECT_EQ(CodeOf([&] { DecodeFields("\"AB\",-3", c.types, {s, i}); }), c.error);
        if (*c.error == 0) {
            EXPECT_EQ(s, "AB");
            EXPECT_EQ(i, -3);
            // What was written reads back as it was.
            s.clear();
            i = 0;
            DecodeFields(text, c.types, {s, i});
            EXPECT_EQ(s, "AB");
            EXPECT_EQ(i, -3);
        }
    }
}

TEST_F(RecFile, OverlongRecordRaisesErAndLeavesTheRecordUnchanged)
{
    CreateRecordFile("A:T", 10, 1);
    WriteRecord(1, 1, "s", {"abc"});
    // The quotes count towards the length: 7 characters and 2 quotes are 9, one more than the 10 -
    // 2 = 8 a record of this length can hold.
    EXPECT_EQ(CodeOf([] { WriteRecord(1, 1, "s", {"1234567"}); }), "ER");  // 9 characters
    WriteRecord(1, 1, "s", {"123456"});                                    // 8 fit
    std::string s;
    ReadRecord(1, 1, "s", {s});
    EXPECT_EQ(s, "123456");
    EXPECT_EQ(CodeOf([] { WriteRecord(1, 2, "s", {"1234567"}); }), "ER");
    // The refused write of record 2 must not have lengthened the file either, so the count stays
    // at 1.
    EXPECT_EQ(RecordCount(1), 1);
}

TEST_F(RecFile, ReadRules)
{
    struct Case {
        const char* record;  // the text of a record of length 40 (padded here)
        const char* types;
        std::string expect;  // fields read, joined by "|"
    };
    // Each case is one hand-made record read with one type string. The wrap case follows from 16
    // bits: 40000 - 65536 = -25536.
    const Case cases[] = {
        {"12.50", "i", "12"},                          // atoi stops at the point
        {"12.50", "r", "12.5"},
        {"7", "r", "7"},                               // written as "i", read as real
        {"1 2 , 3", "ii", "12|3"},                     // blanks in numbers are skipped
        {"\"a,b c\",5", "si", "a,b c|5"},              // commas kept inside quotes
        {"\"ab\"cd,5", "si", "ab|5"},                  // after the closing quote: skipped
        {"  ab,5", "si", "  ab|5"},                    // unquoted: leading blanks kept
        {"\"a\"b\"", "s", "a"},                        // a quote inside text cuts it
        {"40000", "i", "-25536"},                      // 16-bit wrap
        {"x", "i", "0"},
        {",", "ir", "0|0"},                            // an empty field reads 0
        {"\"\",\"z\"", "ss", "|z"},
    };
    for (const Case& c : cases) {
        std::string rec = c.record;
        // 38 characters of text and the CR LF added next give the record length of 40 used to open
        // the file.
        rec.resize(38, ' ');
        rec += "\r\n";
        Put("A/T", rec);
        OpenRecordFile("A:T", 40, 1);
        std::string got;
        std::string s;
        double r = 0;
        int i = 0;
        std::string types = c.types;
        // The read takes references to variables of the matching types, so each type string needs
        // its own branch. A new one without a branch leaves got empty, and the comparison below
        // fails unless an empty result is expected.
        if (types == "i") {
            ReadRecord(1, 1, "i", {i});
            got = std::to_string(i);
        } else if (types == "r") {
            ReadRecord(1, 1, "r", {r});
            std::ostringstream o;
            // The stream prints 12.5 and 7 in short form; std::to_string would give 12.500000 and
            // miss the expected text.
            o << r;
            got = o.str();
        } else if (types == "ii") {
            int j = 0;
            ReadRecord(1, 1, "ii", {i, j});
            got = std::to_string(i) + "|" + std::to_string(j);
        } else if (types == "si") {
            ReadRecord(1, 1, "si", {s, i});
            got = s + "|" + std::to_string(i);
        } else if (types == "s") {
            ReadRecord(1, 1, "s", {s});
            got = s;
        } else if (types == "ir") {
            ReadRecord(1, 1, "ir", {i, r});
            got = std::to_string(i) + "|" + std::to_string(static_cast<int>(r));
        } else if (types == "ss") {
            std::string s2;
            ReadRecord(1, 1, "ss", {s, s2});
            got = s + "|" + s2;
        }
        // File number 1 is opened again for the next case, and a number still in use is refused
        // with "DF".
        CloseFile(1);
        EXPECT_EQ(got, c.expect) << "record [" << c.record << "] as " << c.types;
    }
}

TEST_F(RecFile, ReadingPastARecordGivesReExceptOnTheLastRecordWhereEf)
{
    CreateRecordFile("A:T", 20, 1);
    for (int k = 1; k <= 4; ++k) WriteRecord(1, k, "ii", {k, k});
    int a, b, c;
    // Each record holds two fields and three are asked for. Record 2 has others after it, so the
    // shortage is "RE"; the same shortage in record 4, the last, is "EF".
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 2, "iii", {a, b, c}); }), "RE");
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 4, "iii", {a, b, c}); }), "EF");
    // A number past the last record is end of data, while 0 and -1 below are not record numbers at
    // all and give "RI".
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 5, "i", {a}); }), "EF");
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 0, "i", {a}); }), "RI");
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, -1, "i", {a}); }), "RI");
    // The file stays usable after the five refused reads, and record 3 gives 3 + 3 = 6.
    ReadRecord(1, 3, "ii", {a, b});
    EXPECT_EQ(a + b, 6);
}

TEST_F(RecFile, AnIncompleteLastRecordIsEndOfData)
{
    // One full record of 10 bytes and 4 bytes of a second. The "2" is there to be read, but a
    // record short of its 10 bytes does not count as data.
    Put("A/T", "1       \r\n2   ");
    OpenRecordFile("A:T", 10, 1);
    int a = 0;
    ReadRecord(1, 1, "i", {a});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 2, "i", {a}); }), "EF");
}

TEST_F(RecFile, StringsKeepEveryByteButQuoteAndCr)
{
    // The length 12 is given because the text holds a zero byte, at which a plain literal would be
    // cut after "a". The comma, line feed, escape and Ctrl-Z in it would matter outside quotes.
    std::string v("a\0b\x1b[7m\x1a\xff,;\n", 12);
    CreateRecordFile("A:T", 40, 1);
    WriteRecord(1, 1, "si", {v, 9});
    std::string s;
    int i = 0;
    ReadRecord(1, 1, "si", {s, i});
    EXPECT_EQ(s, v);
    EXPECT_EQ(i, 9);
    std::string raw;
    ReadRawRecord(1, 1, raw);
    // The raw read leaves out the CR LF, so 40 becomes 38, with the padding blanks still there.
    // The string takes the first 14: 12 bytes and 2 quotes.
    EXPECT_EQ(raw.size(), 38u);
    EXPECT_EQ(raw.substr(0, 14), "\"" + v + "\"");
}

TEST_F(RecFile, ControlZOutsideQuotesIsEndOfData)
{
    Put("A/T", std::string("\x1a         \r\n", 12));
    OpenRecordFile("A:T", 12, 1);
    int i = 0;
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 1, "i", {i}); }), "EF");
    std::string s;
    // An unquoted string does not take the Ctrl-Z as text, although inside quotes the same byte is
    // kept as data.
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 1, "s", {s}); }), "EF");
}

TEST_F(RecFile, SequentialFieldsStreamAcrossLines)
{
    // Length 0 makes the file sequential: it is written and read by lines and fields, not by
    // record number.
    CreateRecordFile("A:S", 0, 2);
    WriteLine(2, "si", {"one", 1});
    WriteLine(2, "sir", {"two", 2, 2.5});
    // Byte 26 is Ctrl-Z, which goes to disk as it is, with no line end after it.
    PutByte(2, 26);
    CloseFile(2);
    EXPECT_EQ(Bytes("A/S"), "\"one\",1\r\n\"two\",2,2.5\r\n\x1a");
    OpenRecordFile("A:S", 0, 2);
    std::string a, b;
    int i = 0, j = 0;
    double r = 0;
    // After "one" and 1 the first line is used up, so the third item comes from the second line,
    // leaving 2 and 2.5 unread there.
    ReadFields(2, "sis", {a, i, b});  // takes fields from two lines
    EXPECT_EQ(a, "one");
    EXPECT_EQ(i, 1);
    EXPECT_EQ(b, "two");
    ReadFields(2, "ir", {j, r});      // the rest of the line is left for the next read
    EXPECT_EQ(j, 2);
    EXPECT_DOUBLE_EQ(r, 2.5);
    // What comes next is the Ctrl-Z, so the read gives end of data before the physical end of the
    // file.
    EXPECT_EQ(CodeOf([&] { ReadFields(2, "s", {a}); }), "EF");
}

TEST_F(RecFile, SequentialLinesAndEndOfFile)
{
    // Three line ends in one file: CR LF, a line feed alone, and none at all before the end of the
    // file. Each line is returned without its end, and the last still counts as a line.
    Put("A/S", "first line\r\nsecond\nthird");
    OpenRecordFile("A:S", 0, 3);
    std::string l;
    ReadLine(3, l);
    EXPECT_EQ(l, "first line");
    ReadLine(3, l);
    EXPECT_EQ(l, "second");
    ReadLine(3, l);
    EXPECT_EQ(l, "third");
    EXPECT_EQ(CodeOf([&] { ReadLine(3, l); }), "EF");
}

TEST_F(RecFile, SequentialBufferCrossesManyBlocks)
{
    CreateRecordFile("A:S", 0, 1);
    // The lines grow and shrink, with strings of 0 to 39 characters, and come to 13440 bytes in
    // all. Buffer ends therefore fall at many different places: inside numbers, strings and line
    // ends.
    for (int k = 0; k < 500; ++k) WriteLine(1, "is", {k, std::string(k % 40, 'x')});
    CloseFile(1);
    OpenRecordFile("A:S", 0, 1);
    for (int k = 0; k < 500; ++k) {
        int i = -1;
        std::string s;
        ReadFields(1, "is", {i, s});
        // ASSERT stops at the first line out of step, since one field lost at a buffer end would
        // shift all later ones.
        ASSERT_EQ(i, k);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(k % 40));
    }
    CloseFile(1);
}

TEST_F(RecFile, WriteAfterUnreadBufferedDataIsRefused)
{
    Put("A/S", "1\r\n2\r\n");
    OpenRecordFile("A:S", 0, 1);
    int i = 0;
    ReadFields(1, "i", {i});
    // The first read has also taken the second line into the buffer, so the file position is
    // already past data the program has not seen. A write now would land in the wrong place, and
    // "WR" refuses it.
    EXPECT_EQ(CodeOf([] { WriteLine(1, "i", {3}); }), "WR");
    ReadFields(1, "i", {i});
    // Everything read: a write continues the file.
    WriteLine(1, "i", {3});
    CloseFile(1);
    // The 3 appears once: the refused write left nothing behind for the accepted one to bring
    // along.
    EXPECT_EQ(Bytes("A/S"), "1\r\n2\r\n3\r\n");
}

TEST_F(RecFile, ANumberFieldKeepsAtMost126Characters)
{
    // The same field in a record (read in place) and in a sequential file
    // (read byte by byte): "1" and 129 zeros is read as "1" and 125 zeros.
    const std::string field = "1" + std::string(129, '0');
    std::string rec = field + ",";
    // The field and its comma are 131 characters; blanks fill up to 198, and CR LF makes the
    // record length of 200.
    rec.resize(198, ' ');
    Put("A/T", rec + "\r\n");
    Put("A/S", field + "\r\n");
    double fixed = 0, sequential = 0;
    OpenRecordFile("A:T", 200, 1);
    ReadRecord(1, 1, "r", {fixed});
    OpenRecordFile("A:S", 0, 2);
    ReadFields(2, "r", {sequential});
    // Cutting the 130 characters to 126 changes the value: all of them would be 1e129, while "1"
    // and 125 zeros is 1e125.
    EXPECT_EQ(fixed, 1e125);
    EXPECT_EQ(sequential, 1e125);
}

TEST_F(RecFile, ALineLongerThanAStringValueRaisesSl)
{
    // 16380 is the longest string value. The line end does not count towards it, so the first line
    // just fits and the second is one character over.
    Put("A/S", std::string(16380, 'x') + "\r\n" + std::string(16381, 'y') + "\n");
    OpenRecordFile("A:S", 0, 1);
    std::string l;
    ReadLine(1, l);
    EXPECT_EQ(l.size(), 16380u);
    EXPECT_EQ(CodeOf([&] { ReadLine(1, l); }), "SL");
}

TEST_F(RecFile, AStringFieldLongerThanAStringValueRaisesSl)
{
    const std::string most(16380, 'x'), over(16381, 'y');
    Put("A/S", most + "," + "\"" + most + "\"\r\n" + over + "\r\n\"" + over + "\"\r\n");
    OpenRecordFile("A:S", 0, 1);
    std::string a, b;
    // Both fields are exactly at the limit, one bare and one in quotes. The quotes do not count,
    // so the second fits as well.
    ReadFields(1, "ss", {a, b});
    EXPECT_EQ(a, most);
    EXPECT_EQ(b, most);
    EXPECT_EQ(CodeOf([&] { ReadFields(1, "s", {a}); }), "SL");
    CloseFile(1);
    // The quoted field is the first thing in a new file, so the result does not depend on where
    // the failed read above stopped.
    Put("A/Q", "\"" + over + "\"\r\n");
    OpenRecordFile("A:Q", 0, 1);
    EXPECT_EQ(CodeOf([&] { ReadFields(1, "s", {a}); }), "SL");
    CloseFile(1);
    // A record long enough to hold such a field.
    Put("A/R", FixedText("\"" + over + "\"", 16400) + FixedText(over, 16400));
    // A record gives the same "SL" for both forms, quoted in record 1 and bare in record 2, so the
    // limit holds for the in-place reader too.
    OpenRecordFile("A:R", 16400, 1);
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 1, "s", {a}); }), "SL");
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, 2, "s", {a}); }), "SL");
}

TEST_F(RecFile, AReadAfterAWriteDoesNotReadTheWrittenLineBack)
{
    CreateRecordFile("A:S", 0, 1);
    WriteLine(1, "i", {1});
    int i = 0;
    // The line written is still in the buffer, yet a read must not hand it back: it goes on from
    // the end of the file, and closing then puts the line on disk once.
    EXPECT_EQ(CodeOf([&] { ReadFields(1, "i", {i}); }), "EF");
    CloseFile(1);
    EXPECT_EQ(Bytes("A/S"), "1\r\n");
}

TEST_F(RecFile, AFailedBufferWriteRaisesDwAndLosesNothingAlreadyBuffered)
{
    const std::string line = "\"" + std::string(60, 'x') + "\"\r\n";  // 64 bytes
    pid_t pid = ::fork();
    // The size limit, the ignored signal and the open file belong to the child alone, and it
    // leaves through _exit so that it never returns into the test runner. Left at its default,
    // SIGXFSZ would end the process instead of letting the write fail.
    if (pid == 0) {
        // The file may grow to 200 bytes only: the second buffer of 128 fails.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        const rlim_t old = lim.rlim_cur;
        lim.rlim_cur = 200;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        int failures = 0;
        CreateRecordFile("A:S", 0, 1);
        for (int k = 0; k < 2000; ++k)
            if (CodeOf([] { WriteLine(1, "s", {std::string(60, 'x')}); }) == "DW") ++failures;
        // Raising the soft limit again is allowed because the hard limit was left as it was.
        lim.rlim_cur = old;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        WriteLine(1, "s", {"END"});
        CloseFile(1);
        ::_exit(failures == 1997 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes("A/S"), line + line + line + line + "\"END\"\r\n");
}

TEST_F(RecFile, OpenedFileIsWrittenFromTheStartWithoutShortening)
{
    Put("A/S", "abcdefghij\r\n");
    OpenRecordFile("A:S", 0, 1);
    WriteLine(1, "i", {1});
    CloseFile(1);
    // Opening does not truncate: the 3 bytes of the new line replace "abc", and the other 9 stay
    // as they were.
    EXPECT_EQ(Bytes("A/S"), "1\r\ndefghij\r\n");
}

TEST_F(RecFile, SlotAndOpenErrors)
{
    int i = 0;
    EXPECT_EQ(CodeOf([] { OpenRecordFile("A:NOPE", 10, 1); }), "OE");
    EXPECT_EQ(CodeOf([] { OpenRecordFile("A:../x", 10, 1); }), "OE");
    EXPECT_EQ(CodeOf([] { CreateRecordFile("A:a/b", 10, 1); }), "ME");
    EXPECT_EQ(CodeOf([] { CreateRecordFile("Q:X", 10, 1); }), "ME");  // no such drive
    // File numbers are checked as well as names: 42 is out of range, and a buffer argument of 0 is
    // refused with a code of its own.
    EXPECT_EQ(CodeOf([] { CreateRecordFile("A:X", 10, 42); }), "NF");
    EXPECT_EQ(CodeOf([] { CreateRecordFile("A:X", 10, 1, 0); }), "BN");
    EXPECT_EQ(CodeOf([&] { ReadRecord(5, 1, "i", {i}); }), "FU");
    EXPECT_EQ(CodeOf([] { CloseFile(5); }), "CU");
    // File number 1 must still be free here, although several creations with it have just failed.
    CreateRecordFile("A:X", 10, 1);
    EXPECT_EQ(CodeOf([] { CreateRecordFile("A:Y", 10, 1); }), "DF");
    CreateRecordFile("A:S", 0, 2);
    EXPECT_EQ(CodeOf([] { WriteRecord(2, 1, "i", {1}); }), "RU");
    // Numbers 1 and 2 are in use, and the free number offered is the highest one, not the next.
    EXPECT_EQ(FreeFileNumber(), kMaxFileNumber);
    CloseAndDelete(1);
    EXPECT_FALSE(FileExists("A:X"));
}

// A record number whose byte offset does not fit in a file offset must not
// wrap round onto a record near the start of the file.
TEST_F(RecFile, AHugeRecordNumberNeverReachesAnotherRecord)
{
    CreateRecordFile("A:R", 16, 1);
    WriteRecord(1, 2, "c", {"KEEP"});
    const long wraps = (1L << 60) + 2;  // (k-1)*16 is 2^64 + 16
    EXPECT_EQ(CodeOf([&] { WriteRecord(1, wraps, "c", {"LOST"}); }), "DW");
    // Here (k-1)*16 would wrap to -32, a negative offset, so a check against positive overflow
    // results alone would not do.
    EXPECT_EQ(CodeOf([] { WriteRecord(1, LONG_MAX, "c", {"LOST"}); }), "DW");
    std::string s;
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, wraps, "s", {s}); }), "EF");
    EXPECT_EQ(CodeOf([&] { ReadRecord(1, LONG_MAX, "s", {s}); }), "EF");
    CloseFile(1);
    const std::string bytes = Bytes("A/R");
    // Two records of 16 bytes: neither refused write made the file longer or touched record 2.
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes.substr(16), "\"KEEP\"" + std::string(8, ' ') + "\r\n");
}

TEST_F(RecFile, FileTrapsCatchOnlyTheirFileAndTheirCodes)
{
    // The trap is armed for number 3 before any file is open under it, and still catches the
    // failing open. False tells that an error was caught.
    EXPECT_FALSE(TrapFile(3, [] { OpenRecordFile("A:MISSING", 10, 3); }));
    EXPECT_EQ(ErrCode(), "OE");
    CreateRecordFile("A:T", 20, 3);
    WriteRecord(3, 1, "i", {1});
    // Both records hold one field, so asking for two fails in each: "RE" in record 1, which has a
    // successor, and "EF" in record 2, the last.
    WriteRecord(3, 2, "i", {2});
    int a, b;
    // "RE" goes past a trap armed for the file, to the any-error trap.
    EXPECT_EQ(TrapAny([&] { TrapFile(3, [&] { ReadRecord(3, 1, "ii", {a, b}); }); }), Err::RE);
    // "EF" on another file is not this trap's.
    EXPECT_EQ(TrapAny([&] { TrapFile(4, [&] { ReadRecord(3, 2, "ii", {a, b}); }); }), Err::EF);
    EXPECT_FALSE(TrapFile(3, [&] { ReadRecord(3, 9, "i", {a}); }));
}

TEST_F(RecFile, AWriteIsSeenAtOnceByAnotherProcess)
{
    CreateRecordFile("A:T", 40, 1);
    WriteRecord(1, 3, "sr", {"shared", 1.0 / 3});
    pid_t pid = ::fork();
    if (pid == 0) {
        // The child sees the parent's write without any close, and writes back.
        int rc = 1;
        try {
            std::string s;
            double r = 0;
            OpenRecordFile("A:T", 40, 2);
            ReadRecord(2, 3, "sr", {s, r});
            // The real went through its text on disk, which keeps 12 digits of 1/3, so the value
            // is compared with that text and not with 1.0 / 3.
            if (s == "shared" && r == 0.333333333333) {
                WriteRecord(2, 1, "s", {"child"});
                rc = 0;
            }
            CloseFile(2);
        } catch (...) {
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string s;
    // The parent reads through the file it has had open all along, so the record must come from
    // the file and not from a copy kept since its own write.
    ReadRecord(1, 1, "s", {s});
    EXPECT_EQ(s, "child");
}

TEST_F(RecFile, DesignatorsMapToDriveDirectories)
{
    // The drive letter becomes an upper-case directory. A name without a drive, or with nothing
    // before the colon, stays in the installation directory itself.
    EXPECT_EQ(HostPath("A:PMAS"), "A/PMAS");
    EXPECT_EQ(HostPath("b:NOTES"), "B/NOTES");
    EXPECT_EQ(HostPath("SYSPAR"), "SYSPAR");
    EXPECT_EQ(HostPath(":ACTMPX3"), "ACTMPX3");
    // An empty result means refused: parent directories, slashes, a second colon and an empty name
    // cannot be turned into a path.
    for (const char* bad : {"A:..", "A:x/y", "A:", "", "..", "/etc/passwd", "A:a:b"})
        EXPECT_EQ(HostPath(bad), "") << bad;
    // The length 5 carries the zero byte and the Y into the call. Cut at the zero, the name would
    // be the valid "A:X".
    EXPECT_EQ(HostPath(std::string("A:X\0Y", 5)), "");
}

// Arbitrary bytes through the decoders: only the layer's own error codes.
TEST_F(RecFile, ArbitraryBytesNeverCrashTheDecoders)
{
    // The seed is constant, so a failing round comes back with the same bytes on the next run.
    std::mt19937 rng(20261231);
    const char alphabet[] = "0123456789-+.,\" E\r\n\x1a\x00ab";
    for (int round = 0; round < 3000; ++round) {
        // At most 59 bytes, so the same data opened later with length 20 has no more than two
        // complete records, and record 3 must give "EF".
        std::size_t n = rng() % 60;
        std::string bytes;
        for (std::size_t k = 0; k < n; ++k)
            bytes += (rng() % 4 == 0) ? static_cast<char>(rng() % 256)
                                      : alphabet[rng() % (sizeof alphabet - 1)];
        std::string s1, s2;
        int i = 0;
        long l = 0;
        double r = 0;
        std::string code = CodeOf([&] { DecodeFields(bytes, "silrs", {s1, i, l, r, s2}); });
        EXPECT_TRUE(code.empty() || code == "RE" || code == "EF") << code;
        // The same bytes as a fixed-length file and as a sequential file.
        Put("A/F", bytes);
        if (code.empty()) {
            // The in-memory decoder (which takes short cuts) and the
            // byte-by-byte stream reader agree on every value.
            std::string t1, t2;
            int j = 0;
            long m = 0;
            double q = 0;
            OpenRecordFile("A:F", 0, 1);
            EXPECT_EQ(CodeOf([&] { ReadFields(1, "silrs", {t1, j, m, q, t2}); }), "");
            CloseFile(1);
            EXPECT_TRUE(t1 == s1 && j == i && m == l && q == r && t2 == s2)
                << testing::PrintToString(bytes);
        }
        OpenRecordFile("A:F", 20, 1);
        code = CodeOf([&] { ReadRecord(1, 1 + rng() % 3, "sirs", {s1, i, r, s2}); });
        EXPECT_TRUE(code.empty() || code == "RE" || code == "EF") << code;
        CloseFile(1);
        OpenRecordFile("A:F", 0, 1);
        // This loop has no end of its own: it stops when a read raises, so a reader that returned
        // fields for ever at the end of the file would hang here. "RE" is no valid outcome, as
        // fields run on over line ends.
        code = CodeOf([&] {
            for (;;) ReadFields(1, "si", {s1, i});
        });
        EXPECT_EQ(code, "EF");
        // Reading goes on from where the fields stopped. With at most 59 bytes in the file, 100
        // lines cannot be there, so the end must be reached.
        code = CodeOf([&] {
            for (int k = 0; k < 100; ++k) ReadLine(1, s1);
        });
        EXPECT_EQ(code, "EF");
        CloseFile(1);
    }
}

}  // namespace
