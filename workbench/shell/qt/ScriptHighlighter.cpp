#include "workbench/shell/qt/ScriptHighlighter.h"

#include <QRegularExpression>

#include <algorithm>

namespace orv {

namespace {

void Count(std::size_t* work, qsizetype characters) {
    if (work) *work += static_cast<std::size_t>(characters);
}

// What a regular expression's \b takes for a word character: ASCII letters, digits and "_".
bool IsWordCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// "Rem" in any case at `at`, not followed by a word character. Compared in place: a regular
// expression would check the whole rest of the line at every place it is asked, and a long
// line of blanks would cost its length squared.
bool RemAt(const QString& text, int at, std::size_t* work) {
    static constexpr char16_t kRem[] = u"rem";
    for (int i = 0; i < 3; ++i) {
        Count(work, 1);
        if (at + i >= text.size() || text[at + i].toLower() != QChar(kRem[i])) return false;
    }
    Count(work, 1);
    return at + 3 >= text.size() || !IsWordCharacter(text[at + 3]);
}

}  // namespace

std::vector<ScriptRun> ScanScriptLine(const QString& text, std::size_t* work) {
    std::vector<ScriptRun> runs;
    static const QRegularExpression keywords(
        QStringLiteral("\\b(and|as|byref|byval|call|case|class|const|dim|do|each|else|elseif|empty|end|eqv|"
                       "erase|error|exit|explicit|false|for|function|get|goto|if|imp|in|is|let|loop|mod|new|"
                       "next|not|nothing|null|on|option|or|preserve|private|property|public|redim|resume|"
                       "select|set|step|sub|then|to|true|until|wend|while|with|xor)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    Count(work, text.size());
    for (auto it = keywords.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        runs.push_back({static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                        ScriptRunKind::Keyword});
    }
    // Strings and comments left to right, so a quote in a comment or a "'" in a string
    // does not start the other.
    for (int i = 0; i < text.size(); ++i) {
        Count(work, 1);
        if (text[i] == u'"') {
            int end = i + 1;
            while (end < text.size()) {
                Count(work, 1);
                if (text[end] == u'"') {
                    if (end + 1 < text.size() && text[end + 1] == u'"') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            runs.push_back({i, std::min<int>(end + 1, static_cast<int>(text.size())) - i, ScriptRunKind::String});
            i = end;
            continue;
        }
        if (text[i] == u'\'' || ((i == 0 || !text[i - 1].isLetterOrNumber()) && RemAt(text, i, work))) {
            runs.push_back({i, static_cast<int>(text.size()) - i, ScriptRunKind::Comment});
            break;
        }
    }
    return runs;
}

ScriptHighlighter::ScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    m_keyword.setFontWeight(QFont::Bold);
    m_keyword.setForeground(Qt::darkBlue);
    m_comment.setForeground(Qt::darkGreen);
    m_comment.setFontItalic(true);
    m_string.setForeground(Qt::darkRed);
}

void ScriptHighlighter::highlightBlock(const QString& text) {
    const bool cut = text.size() > kMaxColouredLine;
    for (ScriptRun run : ScanScriptLine(cut ? text.left(kMaxColouredLine) : text)) {
        // A comment runs to the end of the line, however long.
        if (run.kind == ScriptRunKind::Comment) run.length = static_cast<int>(text.size()) - run.start;
        const QTextCharFormat& format = run.kind == ScriptRunKind::Keyword  ? m_keyword
                                        : run.kind == ScriptRunKind::String ? m_string
                                                                            : m_comment;
        setFormat(run.start, run.length, format);
    }
}

}  // namespace orv
