#include <gtest/gtest.h>

#include "templates/TemplateText.h"

namespace orv {
namespace {

TEST(TemplateText, MakeXmlNameTurnsCaptionsIntoElementNames) {
    const struct {
        const char* caption;
        const char* name;
    } kCases[] = {
        {"Customer name:", "CustomerName"}, {"1st line", "Item"},   {"ship__to", "ship_to"},
        {"Total-", "Total"},                {" Order no.", "OrderNo"}, {"***", ""},
        {"-x", "Item"},                     {"_a b", "_aB"},        {"Gr\xE4\xDF" "e", "GrE"},
        {"a-_b", "a-b"},
    };
    for (const auto& c : kCases) EXPECT_EQ(MakeXmlName(c.caption), c.name) << c.caption;
}

TEST(TemplateText, EscapeXmlTextEscapesEveryMarkupCharacterOnce) {
    EXPECT_EQ(EscapeXmlText("<A & B> \"q\" 'a'\r\n"), "&lt;A &amp; B&gt; &quot;q&quot; &apos;a&apos;\r\n");
    EXPECT_EQ(BlankControlBytes(std::string("a\x01\tb\r\n\x1f", 7)), "a \tb\r\n ");
}

TEST(TemplateText, ScreenPieceFollowsRowsAndStopsAtTheScreenEnd) {
    // Three rows of four columns.
    const std::string screen = "abcdefghijkl";
    const struct {
        int row, col, len;
        const char* piece;
    } kCases[] = {
        {1, 2, 2, "bc"},     {1, 3, 4, "cdef"},  // runs on into the next row
        {3, 3, 9, "kl"},     {1, 2, 0, "bcd"},   // cut at the screen end; to the row end
        {2, 5, 0, ""},       {2, 5, 3, ""},      // a column beyond the row
        {2, -1, 3, "efgh"},  {4, -1, -1, ""},    // the whole row; a row beyond the screen
        {4, 1, 2, ""},       {-1, 3, 3, "abcdefghijkl"},
        {3, 4, -1, "l"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ScreenPiece(screen, 3, 4, c.row, c.col, c.len), c.piece) << c.row << "," << c.col << "," << c.len;
    }
}

TEST(TemplateText, DecimalsAreStrict32BitNumbers) {
    const struct {
        const char* text;
        bool ok;
        std::int32_t value;
    } kCases[] = {
        {"12", true, 12},   {"-3", true, -3},        {"+4", true, 4},          {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"1099511627776", false, 0},
        {"12x", false, 0},  {" 1", false, 0},        {"", false, 0},           {"-", false, 0},
    };
    for (const auto& c : kCases) {
        std::int32_t value = 0;
        EXPECT_EQ(ParseDecimal(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TemplateText, FilesAre8BitUnlessTheyAreUtf8WithoutAnotherDeclaration) {
    EXPECT_EQ(DecodeTemplateBytes("<a t=\"\xE4\"/>"), "<a t=\"\xE4\"/>");
    EXPECT_EQ(DecodeTemplateBytes("<a t=\"\xC3\xA4\"/>"), "<a t=\"\xE4\"/>");
    const std::string declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xC3\xA4\"/>";
    EXPECT_EQ(DecodeTemplateBytes(declared), declared);
    EXPECT_EQ(DecodeTemplateBytes("<a t=\"\xE2\x82\xAC\"/>"), "<a t=\"\x80\"/>");
}

TEST(TemplateText, WordsAndCase) {
    EXPECT_EQ(CountWords("Name"), 1);
    EXPECT_EQ(CountWords("a ,b  *c"), 3);
    EXPECT_EQ(CountWords("JOHN SMITH"), 1);
    EXPECT_TRUE(IsUpperCaseText("MAIN MENU 1"));
    EXPECT_FALSE(IsUpperCaseText("Main"));
}

}  // namespace
}  // namespace orv
