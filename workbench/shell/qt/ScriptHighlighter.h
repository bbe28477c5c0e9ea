#pragma once
// The script view's colours: keywords in any case, "'" and Rem comments, strings with doubled
// quotes. A line is scanned by ScanScriptLine, which the highlighter paints.
//
// Threads: the GUI thread (QSyntaxHighlighter).
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <cstddef>
#include <vector>

namespace orv {

enum class ScriptRunKind { Keyword, String, Comment };

struct ScriptRun {
    int start;
    int length;
    ScriptRunKind kind;
    bool operator==(const ScriptRun&) const = default;
};

// The runs of one line, keywords first, then strings and the comment left to right. work, when
// given, adds the characters the scan looks at, those handed to a regular expression included.
std::vector<ScriptRun> ScanScriptLine(const QString& line, std::size_t* work = nullptr);

class ScriptHighlighter final : public QSyntaxHighlighter {
public:
    // Colours cost the view's layout time per run; a line longer than this shows its keywords
    // and strings in its first part only (a comment still runs to its end).
    static constexpr int kMaxColouredLine = 20000;

    explicit ScriptHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_keyword, m_comment, m_string;
};

}  // namespace orv
