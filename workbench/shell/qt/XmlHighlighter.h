#pragma once
// Colours of XML text: markup, element and attribute names, attribute values, entity
// references, comments (across lines) and CDATA sections.
//
// Threads: the GUI thread only.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace orv {

class XmlHighlighter final : public QSyntaxHighlighter {
public:
    explicit XmlHighlighter(QTextDocument* document);

    const QTextCharFormat& NameFormat() const { return m_name; }
    const QTextCharFormat& CommentFormat() const { return m_comment; }

protected:
    void highlightBlock(const QString& text) override;

private:
    enum BlockState { InText = 0, InComment = 1, InCData = 2 };
    // Colours a section that may run on; returns where it ends (text length when it runs on).
    int Section(const QString& text, int from, const QString& end, const QTextCharFormat& format, BlockState state);
    void Tag(const QString& text, int start, int end);

    QTextCharFormat m_markup;
    QTextCharFormat m_name;
    QTextCharFormat m_attribute;
    QTextCharFormat m_value;
    QTextCharFormat m_entity;
    QTextCharFormat m_comment;
    QTextCharFormat m_cdata;
};

}  // namespace orv
