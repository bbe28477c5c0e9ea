// The script view's colours: what a line's keywords, strings and comments are, and that a line
// costs work in proportion to its length, however it is made.
#include "workbench/shell/qt/ScriptHighlighter.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <string>
#include <vector>

namespace orv {
namespace {

constexpr auto K = ScriptRunKind::Keyword;
constexpr auto S = ScriptRunKind::String;
constexpr auto C = ScriptRunKind::Comment;

TEST(ScriptHighlighter, KeywordsStringsAndCommentsOfALine) {
    const struct {
        const char* line;
        std::vector<ScriptRun> runs;
    } kCases[] = {
        {"Dim x", {{0, 3, K}}},
        {"x = \"a \"\"b\"\" ' c\" ' note", {{4, 13, S}, {18, 6, C}}},
        {"x = \"unended", {{4, 8, S}}},
        {"If a Then ' done", {{0, 2, K}, {5, 4, K}, {10, 6, C}}},
        {"Rem note", {{0, 8, C}}},
        {"x = 1: REM hi", {{7, 6, C}}},
        {"x=1:rem", {{4, 3, C}}},
        {"premium = remark + rem_x", {}},
        {"\"if\" rem", {{1, 2, K}, {0, 4, S}, {5, 3, C}}},
        {"", {}},
    };
    for (const auto& c : kCases) EXPECT_EQ(ScanScriptLine(QString::fromLatin1(c.line)), c.runs) << c.line;
}

TEST(ScriptHighlighter, TheWorkOfALineGrowsWithItsLengthOnly) {
    constexpr int kLength = 20000;
    const char* kPieces[] = {" ", "x = 1 + 2 ", ". ", "a \"\" ", "REMx "};
    for (const char* piece : kPieces) {
        QString line;
        while (line.size() < kLength) line += QString::fromLatin1(piece);
        std::size_t work = 0;
        ScanScriptLine(line, &work);
        EXPECT_LE(work, 8u * static_cast<std::size_t>(line.size())) << '"' << piece << "\" repeated";
    }
}

TEST(ScriptHighlighter, TheViewColoursWhatItShows) {
    QPlainTextEdit edit;
    new ScriptHighlighter(edit.document());
    edit.setPlainText(QStringLiteral("Dim s ' a comment\ns = \"text\""));
    const auto formats = [&](int block) { return edit.document()->findBlockByNumber(block).layout()->formats(); };
    const auto first = formats(0);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].start, 0);
    EXPECT_EQ(first[0].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(first[1].start, 6);
    EXPECT_TRUE(first[1].format.fontItalic());
    const auto second = formats(1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].start, 4);
    EXPECT_EQ(second[0].length, 6);

    // Past its coloured part a long line shows its keywords and strings plain; a comment that
    // starts in that part runs to the line's end.
    constexpr int kLong = ScriptHighlighter::kMaxColouredLine + 100;
    const QString beyond = QString(ScriptHighlighter::kMaxColouredLine, u' ') + QStringLiteral("Dim \"s\"");
    const QString comment = QStringLiteral("Dim a ' ") + QString(kLong, u'x');
    edit.setPlainText(beyond + QLatin1Char('\n') + comment);
    EXPECT_TRUE(formats(0).isEmpty());
    const auto long2 = formats(1);
    ASSERT_EQ(long2.size(), 2);
    EXPECT_EQ(long2[1].start, 6);
    EXPECT_EQ(long2[1].length, comment.size() - 6);
}

}  // namespace
}  // namespace orv
