/*
 * Feeds SCS print data, mostly EBCDIC text with control bytes, to TOrvScsDataStream and compares
 * the text that comes out. Tables hold one job per line; Job turns its notation into bytes,
 * Convert sets the translation table and runs Process, and Visible shows line ends as /, form
 * feeds as # and carriage returns as <. The converter keeps its position, formats and pending line
 * between calls, so later tests use one object several times, cut sequences short or split a whole
 * job. Process reports in Stop how far it got, and the caller passes the rest in again.
 */
#include "printing/OrvScsDataStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/OrvIntfLogg.h"
#include "printing/OrvDataStreamProcessor.h"
#include "tests/printing/ScsTestSupport.h"
#include "tests/support/LogTestSupport.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;
using test::Job;
using test::Visible;

struct Setup {
    int bottomMargin = 60;  // owners set it from the printer's lines before every call
    // When false, a page is ended by filling it with line ends up to the page length instead.
    bool formFeedChar = true;
};

struct Case {
    const char* name;
    const char* job;
    std::string text;  // flushed at the end
    Setup setup = {};
};

// Sets the table but not the bottom margin, which is left to the caller. Calls on the same object
// continue where the last one ended.
std::string Convert(TOrvScsDataStream& scs, const Bytes& bytes, bool flush = true) {
    scs.SetTranslationTable(&test::Cp037());
    return Visible(scs.Process(bytes, 0, flush).Text);
}

std::string Convert(const Case& c) {
    TOrvScsDataStream scs;
    scs.SetBottomMargin(c.setup.bottomMargin);
    scs.SetUseFormFeedChar(c.setup.formFeedChar);
    return Convert(scs, Job(c.job));
}

const Case kControls[] = {
    {"graphics", "'AB'", "AB"},
    {"NUL VCS ENP INP are ignored", "'A' 00 04 14 24 'B'", "AB"},
    {"HT without a stop prints a blank", "'A' 05 'B'", "A B"},
    {"GE skips its byte and prints a blank", "'A' 08 C1 'B'", "A B"},
    {"VT moves to the next stop, column kept", "2B C2 05 3C 01 3C 04 'A' 0B 'B'", "A/// B"},
    {"VT without a stop does nothing", "'A' 0B 'B'", "AB"},
    {"FF ends the line and the page", "'A' 0C 'B'", "A/#B"},
    {"CR returns without a new layer", "'AB' 0D 'C'", "CB"},
    {"NL", "'A' 15 'B'", "A/B"},
    {"NL on an empty line", "15 15 'A'", "//A"},
    {"BS then a character replaces it", "'A' 16 'B'", "B"},
    {"BS then a blank keeps the character", "'A' 16 40", "A"},
    {"BS at column 1 stays", "16 'A'", "A"},
    {"IRS", "'A' 1E 'B'", "A/B"},
    {"LF keeps the column", "'A' 25 'B'", "A/ B"},
    {"SA skips two bytes", "'A' 28 C1 C2 'C'", "AC"},
    {"TRN places its bytes untranslated", "35 02 0D 41", "<A"},
    {"TRN of nothing", "'A' 35 00 'B'", "AB"},
    {"RFF fills the page, then ends it", "'A' 3A 'B'", "A/////#B", {5}},
    {"RFF below the page length ends the page only", "'A' 15 15 15 3A 'B'", "A///#B", {2}},
    {"SUB prints a hyphen", "'A' 3F 'B'", "A-B"},
    {"a blank never erases", "'AB' 0D 40 'C'", "AC"},
};

const Case kPresentationPositions[] = {
    {"AHPP back overstrikes on a new layer", "'AB' 34 C0 01 'C' 15", "AB<C/"},
    {"AHPP forward leaves blanks", "'A' 34 C0 05 'B'", "A   B"},
    {"AHPP 0 counts as 1", "'AB' 34 C0 00 'C'", "AB<C"},
    {"AHPP beyond MPP wraps at the next character", "2B C1 02 0A 34 C0 0F 'A'", "/A"},
    {"AVPP down", "'A' 34 C4 03 'B'", "A//B"},
    {"AVPP to the current line", "'A' 34 C4 01 'B'", "AB"},
    {"AVPP up ends the page and moves down the next", "'A' 15 'B' 15 'C' 34 C4 02 'D'", "A/B/C/#/D"},
    {"AVPP 0 upwards goes to line 1 of the next page", "'A' 15 'B' 34 C4 00 'C'", "A/B/#C"},
    {"RHPP", "'A' 34 C8 03 'B'", "A   B"},
    {"RHPP not below MPP does nothing", "2B C1 02 0A 'A' 34 C8 0A 'B'", "AB"},
    {"RVPP", "'A' 34 4C 02 'B'", "A//B"},
    {"RVPP not below MPL does nothing", "'A' 34 4C 05 'B'", "AB", {5}},
    {"an unknown function reads its value and ignores it", "'A' 34 C1 C2 'B'", "AB"},
};

// 2B is followed by a function and a count that includes itself. In C1 06 50 01 50 0A 14 that is
// MPP 80, left margin 1, a byte that sets no stop, and stops at 10 and 20: nine blanks, A, nine
// blanks, B, then a plain blank as no stop is left. A new left margin applies from the next line
// or CR. For MPP 0, column FF is 255, so 5 letters and 249 blanks stand before X.
const Case kControlSequences[] = {
    {"SHF left margin after the line end", "2B C1 03 50 05 'A' 15 'B' 0D 'C'", "A/    C"},
    {"SHF tabs and HT, then no stop left", "2B C1 06 50 01 50 0A 14 05 'A' 05 'B' 05 'C'",
     "         A         B C"},
    {"SHF MPP wraps a long line", "2B C1 02 05 'ABCDEFG'", "ABCDE/FG"},
    {"SHF MPP 0 gives 1024", "2B C1 02 00 35 05 41 42 43 44 45 34 C0 FF 'X'", "ABCDE" + std::string(249, ' ') + "X"},
    {"SHF left margin not below MPP gives 1", "2B C1 03 0A 0A 'A' 15 'B'", "A/B"},
    {"SHF tab beyond MPP is not set", "2B C1 05 0A 01 0A 0F 05 'A'", " A"},
    {"SHF with count 1 resets the format", "2B C1 03 50 05 2B C1 01 15 'A'", "/A"},
    {"SVF margins and the page end", "2B C2 04 05 02 04 'A' 15 'B' 15 'C' 15 'D' 15 'E'", "A/B/C/D/#/E"},
    {"SVF bottom margin not below MPL gives MPL", "2B C2 04 03 01 09 'A' 15 'B' 15 'C' 15 'D'", "A/B/C/#D"},
    {"SVF top margin not below MPL gives 1", "2B C2 04 03 05 03 'A' 15 'B' 15 'C' 15 'D'", "A/B/C/#D"},
    {"SVF MPL 0 gives 1", "2B C2 02 00 'A' 15 'B'", "A/#B"},
    {"SVF vertical tab beyond MPL is not set", "2B C2 05 05 01 05 09 'A' 0B 'B'", "AB"},
    {"SLD count 2 skips one byte", "'A' 2B C6 02 C2 'B'", "AB"},
    {"SLD count 1 skips nothing more", "'A' 2B C6 01 'B'", "AB"},
    {"SLD count 3 skips nothing", "'A' 2B C6 03 C2 'B'", "ABB"},
    {"STO skips count - 1", "'A' 2B C8 03 C2 C3 'B'", "AB"},
    {"D1 skips count - 1", "'A' 2B D1 02 C2 'B'", "AB"},
    {"D2 skips count - 1", "'A' 2B D2 02 C2 'B'", "AB"},
    {"D3 with count 0 skips nothing", "'A' 2B D3 00 'B'", "AB"},
    {"an unknown function consumes only itself", "2B C3 C4", "D"},
};

const Case kPaging[] = {
    {"the bottom margin ends the page at the next character", "'1' 15 '2' 15 '3' 15 '4' 15 '5' 15 '6'",
     "1/2/3/4/5/#6", {5}},
    {"FF without the form feed byte pads the page", "'A' 15 'B' 15 0C 'C'", "A/B////C", {5, false}},
    {"padding stops at the page length", "'A' 15 'B' 15 'C' 15 'D'", "A/B/C/D", {3, false}},
    {"a wrapped bottom line never lands below the margin", "'A' 15 2B C1 02 03 'BCDE'", "A/BCD/#E", {2}},
    {"top margin lines follow the page end", "2B C2 04 04 03 04 'A' 0C 'B'", "A/#//B"},
};

class ScsTable : public ::testing::TestWithParam<Case> {};

TEST_P(ScsTable, TextOut) { EXPECT_EQ(GetParam().text, Convert(GetParam())) << GetParam().job; }

// GoogleTest takes only letters, digits and underscores here and wants unique names, so two cases
// of one table must differ in more than punctuation.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    // isalnum is undefined for negative values, and char may be signed, hence the cast.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Controls, ScsTable, ::testing::ValuesIn(kControls), CaseName);
INSTANTIATE_TEST_SUITE_P(PresentationPositions, ScsTable, ::testing::ValuesIn(kPresentationPositions), CaseName);
INSTANTIATE_TEST_SUITE_P(ControlSequences, ScsTable, ::testing::ValuesIn(kControlSequences), CaseName);
INSTANTIATE_TEST_SUITE_P(Paging, ScsTable, ::testing::ValuesIn(kPaging), CaseName);

TEST(ScsDataStream, EveryOtherControlPrintsABlank) {
    // Controls with a rule of their own, including 05 and 08, which can also print a blank. The
    // other 45 of the 64 values below 0x40 are tried one by one.
    const std::set<int> known = {0x00, 0x04, 0x05, 0x08, 0x0B, 0x0C, 0x0D, 0x14, 0x15, 0x16, 0x1E,
                                 0x24, 0x25, 0x28, 0x2B, 0x34, 0x35, 0x3A, 0x3F};
    for (int b = 0; b < 0x40; ++b) {
        if (known.contains(b))
            continue;
        TOrvScsDataStream scs;
        scs.SetBottomMargin(60);
        Bytes job = Job("'A'");
        // The byte is appended raw, between an A and a B, so a control that swallowed its
        // neighbour would lose the B.
        job.push_back(static_cast<std::uint8_t>(b));
        job.push_back(Job("'B'")[0]);
        EXPECT_EQ("A B", Convert(scs, job)) << "control " << b;
    }
}

// A sequence cut off by the end of the data stays unconsumed, and the text before it comes out.
struct Cut {
    const char* job;
    // Offset of the first byte not consumed. It is 1 throughout the table, as A is the only
    // complete item in each job.
    std::size_t stop;
    const char* text;
};

TEST(ScsDataStream, CutSequencesStopBeforeThemselves) {
    // A count promises more than is there: 2B C1 04 50 needs three parameters after the count and
    // has one, 35 03 C1 C2 needs three bytes and has two. Even with the flush the rest is neither
    // printed nor skipped.
    const Cut kCuts[] = {
        {"'A' 08", 1, "A"},          {"'A' 28 C1", 1, "A"},       {"'A' 2B", 1, "A"},
        {"'A' 2B C1", 1, "A"},       {"'A' 2B C1 04 50", 1, "A"}, {"'A' 2B C2 03", 1, "A"},
        {"'A' 2B C6", 1, "A"},       {"'A' 2B C6 02", 1, "A"},    {"'A' 2B C8 03 C1", 1, "A"},
        {"'A' 2B D1", 1, "A"},       {"'A' 2B D2 03 C1", 1, "A"}, {"'A' 2B D3", 1, "A"},
        {"'A' 34", 1, "A"},          {"'A' 34 C0", 1, "A"},       {"'A' 34 C4", 1, "A"},
        {"'A' 34 C8", 1, "A"},       {"'A' 34 4C", 1, "A"},       {"'A' 2B C2 03 05", 1, "A"},
        {"'A' 35", 1, "A"},          {"'A' 35 03 C1 C2", 1, "A"},
    };
    for (const auto& cut : kCuts) {
        TOrvScsDataStream scs;
        scs.SetBottomMargin(60);
        scs.SetTranslationTable(&test::Cp037());
        const auto out = scs.Process(Job(cut.job), 0, true);
        EXPECT_EQ(cut.stop, out.Stop) << cut.job;
        EXPECT_EQ(cut.text, Visible(out.Text)) << cut.job;
    }
}

TEST(ScsDataStream, CutShfHasResetTheFormatAlready) {
    TOrvScsDataStream scs;
    scs.SetBottomMargin(60);
    scs.SetTranslationTable(&test::Cp037());
    // The first SHF takes five bytes; the second lacks its count, so Stop points at its 2B. Its
    // reset has happened by then, and reading the sequence again from the start only repeats it.
    EXPECT_EQ(5u, scs.Process(Job("2B C1 03 50 05 2B C1"), 0, false).Stop);
    // The left margin of 5 is gone: a new line starts at column 1.
    EXPECT_EQ("/A", Visible(scs.Process(Job("15 'A'"), 0, true).Text));
}

TEST(ScsDataStream, PendingLineWaitsForTheLineEndOrAFlush) {
    TOrvScsDataStream scs;
    scs.SetBottomMargin(60);
    // The line stays open because later bytes may still overprint it; nothing comes out until 15
    // ends it.
    EXPECT_EQ("", Convert(scs, Job("'AB'"), false));
    EXPECT_EQ("AB/", Convert(scs, Job("15"), false));
    EXPECT_EQ("C", Convert(scs, Job("'C'"), true));
    // The flush kept the column: the next text goes on after C.
    EXPECT_EQ(" D", Convert(scs, Job("'D'"), true));
}

TEST(ScsDataStream, PageEndWaitsForTheNextCharacter) {
    TOrvScsDataStream scs;
    scs.SetBottomMargin(2);
    // The second 15 moves past bottom margin 2, yet no # appears, even with a flush. A job that
    // stops here therefore does not end on an extra page.
    EXPECT_EQ("A/B/", Convert(scs, Job("'A' 15 'B' 15")));
    EXPECT_EQ("#C", Convert(scs, Job("'C'")));
}

TEST(ScsDataStream, StartOffsetSkipsTheBytesBeforeIt) {
    TOrvScsDataStream scs;
    scs.SetBottomMargin(60);
    scs.SetTranslationTable(&test::Cp037());
    // Offset 3 is the C. Stop counts from the beginning of the buffer, not from the offset, so it
    // is 4.
    const auto out = scs.Process(Job("'AB' 15 'C'"), 3, true);
    EXPECT_EQ("C", Visible(out.Text));
    EXPECT_EQ(4u, out.Stop);
    EXPECT_THROW(scs.Process(Job("'A'"), 2, true), std::out_of_range);
}

TEST(ScsDataStream, ResetForgetsThePendingLineAndTheFormats) {
    TOrvScsDataStream scs;
    scs.SetBottomMargin(60);
    // Sets MPP 10 and left margin 5 and leaves ABC unflushed, so there is both a format and a
    // pending line to forget.
    Convert(scs, Job("2B C1 03 0A 05 15 'ABC'"), false);
    scs.Reset();
    scs.SetBottomMargin(60);
    // Line 1, column 1, MPP 1024, left margin 1 again.
    EXPECT_EQ("X/Y", Convert(scs, Job("'X' 15 'Y'")));
}

// Also used for the page length, where the second number counts the line ends written as padding.
struct LimitCase {
    int value;
    int width;  // characters on the first line of a long run
};

TEST(ScsDataStream, MaxPrintPositionKeepsEveryWidthUpTo1024) {
    // 300 and 257 do not fit in one byte, unlike the values an SHF can carry. Values below 1 or
    // above 1024 give 1024.
    const LimitCase kCases[] = {{300, 300}, {1, 1}, {1024, 1024}, {257, 257}, {0, 1024}, {-5, 1024}, {1025, 1024}};
    for (const auto& c : kCases) {
        TOrvScsDataStream scs;
        scs.SetBottomMargin(60);
        scs.SetMaxPrintPosition(c.value);
        // 1100 letters are more than the widest line holds, so even at 1024 there is a first line
        // end, and its index is the width.
        const std::string text = Convert(scs, Bytes(1100, 0xC1));
        EXPECT_EQ(static_cast<std::size_t>(c.width), text.find('/')) << c.value;
    }
}

TEST(ScsDataStream, MaxPageLengthSetsThePadding) {
    const LimitCase kCases[] = {{5, 5}, {256, 256}, {0, 256}, {-1, 256}, {257, 256}};
    for (const auto& c : kCases) {
        TOrvScsDataStream scs;
        scs.SetUseFormFeedChar(false);
        scs.SetMaxPageLength(c.value);
        const std::string text = Convert(scs, Job("'A' 0C"));
        EXPECT_EQ(c.width, std::count(text.begin(), text.end(), '/')) << c.value;
    }
}

TEST(ScsDataStream, BottomMarginRaisesAShorterPageLength) {
    TOrvScsDataStream scs;
    scs.SetUseFormFeedChar(false);
    scs.SetBottomMargin(4);
    // The margin of 4 has lifted the page length to 4, so the padding is four line ends.
    EXPECT_EQ("A////", Convert(scs, Job("'A' 0C")));
    scs.SetMaxPageLength(6);
    scs.SetBottomMargin(2);  // a shorter margin keeps the longer page
    EXPECT_EQ("B//////", Convert(scs, Job("'B' 0C")));
}

TEST(ScsDataStream, WithoutATableTheProcessTableTranslates) {
    // The table belongs to the whole process and other tests read it too, so it is put back before
    // anything is compared.
    const TranslationTable saved = ProcessHostToDisplay();
    TranslationTable mine = saved;
    mine[0xC1] = 'z';
    SetProcessHostToDisplay(mine);
    TOrvScsDataStream scs;
    const std::string text = scs.Process(Job("C1"), 0, true).Text;
    SetProcessHostToDisplay(saved);
    EXPECT_EQ("z", text);

    // Handed over by address and declared before the stream, so it outlives it. Here q comes out,
    // so the stream's own table goes before the process table.
    TranslationTable own{};
    own[0xC1] = 'q';
    TOrvScsDataStream owned;
    owned.SetTranslationTable(&own);
    EXPECT_EQ("q", owned.Process(Job("C1"), 0, true).Text);
}

TEST(DataStreamProcessor, PassesItsInputThrough) {
    TOrvDataStreamProcessor plain;
    const Bytes bytes = {'a', 0x0C, 'b', 0x2B};
    const auto out = plain.Process(bytes, 1, false);
    // The literal is split because b is a hex digit and would otherwise become part of the \x
    // escape.
    EXPECT_EQ(std::string("\x0C" "b\x2B"), out.Text);
    EXPECT_EQ(4u, out.Stop);
    EXPECT_THROW(plain.Process(bytes, 5, false), std::out_of_range);
}

// Lines of the process log, from a private folder at level 1.
class ScsLogTest : public testing::LogFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, since the ini file below is written to its folder.
        LogFixture::SetUp();
        const std::string ini = Path("Telnet.ini");
        std::ofstream(ini, std::ios::binary) << "[scs]\r\nLogLevel=1\r\nLogDir=" << m_dir.string() << "\r\n";
        StartProcessLog(ini, "scs");
    }
    void TearDown() override {
        // Logging is turned off before the base fixture takes down its part.
        SetLogLevel(0);
        LogFixture::TearDown();
    }
    std::size_t Count(const std::string& text) {
        // Lines still held back would be missing from the file read below.
        FlushProcessLog();
        const std::string log = testing::ReadFile(m_dir / "scs_261214.LOG");
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(ScsLogTest, UnknownControlSequenceIsLogged) {
    TOrvScsDataStream scs;
    // C3 consumes only itself, so the next 2B starts a second sequence, whose function 0A is
    // unknown as well. That gives two messages.
    Convert(scs, Job("2B C3 2B 0A"));
    EXPECT_EQ(1u, Count("SCS_SET received an invalid parameter $C3\r\n"));
    EXPECT_EQ(1u, Count("SCS_SET received an invalid parameter $0A\r\n"));
}

TEST_F(ScsLogTest, OverstrikeLayersAreBoundedAndLoggedOncePerLine) {
    // Twenty passes over column 1: the first fifteen keep their layers, the rest land on
    // the sixteenth, where the last one stays.
    std::string job = "'A'";
    std::string expected = "A";
    // B to U are twenty letters, each sent back to column 1 by AHPP, which opens a new layer as
    // long as one is left.
    for (char c = 'B'; c <= 'U'; ++c)
        job += " 34 C0 01 '" + std::string(1, c) + "'";
    // A takes the first layer and B to O the next fourteen. P opens the sixteenth and Q to U
    // overwrite it, so U stands where P would.
    for (char c = 'B'; c <= 'P'; ++c)
        expected += std::string("<") + (c == 'P' ? 'U' : c);
    static_assert(TOrvScsDataStream::kMaxOverstrikeLayers == 16);
    TOrvScsDataStream scs;
    scs.SetBottomMargin(60);
    EXPECT_EQ(expected + "/" + expected + "/", Convert(scs, Job(job + " 15 " + job + " 15")));
    // Five passes go beyond the limit on each of the two lines, but one message is written per
    // line; the new line starts counting afresh.
    EXPECT_EQ(2u, Count("passes over one line"));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Feeds the job in pieces ending at the given offsets, as an owner does: each call gets the
// unconsumed tail of the last one in front of its new bytes, and only the last call flushes.
std::string FeedInPieces(const Bytes& job, const std::vector<std::size_t>& ends) {
    // One converter serves all the pieces, since its position and formats have to carry over. The
    // offsets in ends must rise and finish with the job's size, or the tail would be missing.
    TOrvScsDataStream scs;
    scs.SetTranslationTable(&test::Cp037());
    std::string text;
    Bytes pending;
    std::size_t from = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        // Set before every call. The job's own vertical format also asks for bottom margin 6, so
        // the number of calls makes no difference to the margin.
        scs.SetBottomMargin(6);
        pending.insert(pending.end(), job.begin() + static_cast<std::ptrdiff_t>(from),
                       job.begin() + static_cast<std::ptrdiff_t>(ends[i]));
        from = ends[i];
        const auto out = scs.Process(pending, 0, i + 1 == ends.size());
        text += out.Text;
        // Only what was consumed goes. A sequence cut by the piece stays at the front and is read
        // again from its first byte, with more data behind it.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(out.Stop));
    }
    return text;
}

TEST(ScsDataStream, SplitPointsGiveTheSameText) {
    // Mixes formats, tabs, overstrikes, skipped bytes, untranslated bytes, wrapping and page ends,
    // so that cuts fall inside sequences with counts and values as well as between characters.
    const Bytes job = Job(
        "2B C1 06 28 03 28 0A 14 2B C2 05 0A 02 06 04 'TITLE' 15 05 'A' 05 'B' 15 'XY' 34 C0 04 'Z' 16 '_' 15"
        "28 C1 C2 08 C3 35 03 41 42 43 2B C6 02 C1 2B C8 03 C1 C2 'Q' 0B 'V' 34 4C 01 'W' 34 C8 02 'R' 15"
        "'1' 15 '2' 15 '3' 15 '4' 3F 2B C1 02 05 'ABCDEFGHIJ' 0C 'P2' 34 C4 01 'UP' 3A 'END' 25 'LF'");
    const std::string whole = FeedInPieces(job, {job.size()});
    ASSERT_NE(std::string::npos, Visible(whole).find("#"));  // the job crosses pages

    // One byte a call is the hardest split: a sequence of several bytes is tried again each time
    // until it is complete.
    std::vector<std::size_t> byteByByte;
    for (std::size_t i = 1; i <= job.size(); ++i)
        byteByByte.push_back(i);
    EXPECT_EQ(Visible(whole), Visible(FeedInPieces(job, byteByByte)));
    // Runs through both ends: cut 0 starts with an empty piece, and a cut at the job's size leaves
    // the last call with no new bytes, only the flush.
    for (std::size_t cut = 0; cut <= job.size(); ++cut)
        EXPECT_EQ(Visible(whole), Visible(FeedInPieces(job, {cut, job.size()}))) << "cut at " << cut;
}

}  // namespace
}  // namespace orv
