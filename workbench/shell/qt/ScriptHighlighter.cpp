#include "workbench/shell/qt/ScriptHighlighter.h"

#include <QRegularExpression>

#include <algorithm>

namespace orv {

namespace {

void Count(std::size_t* work, qsizetype characters) {
    if (work) *work += static_cast<std::size_t>(characters);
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
    static const QRegularExpression remStart(QStringLiteral("^rem\\b"), QRegularExpression::CaseInsensitiveOption);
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
        bool comment = text[i] == u'\'';
        if (!comment && (i == 0 || !text[i - 1].isLetterOrNumber())) {
            Count(work, text.size() - i);
            comment = remStart.match(QStringView(text).mid(i)).hasMatch();
        }
        if (comment) {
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
    for (const ScriptRun& run : ScanScriptLine(text)) {
        const QTextCharFormat& format = run.kind == ScriptRunKind::Keyword  ? m_keyword
                                        : run.kind == ScriptRunKind::String ? m_string
                                                                            : m_comment;
        setFormat(run.start, run.length, format);
    }
}

}  // namespace orv
