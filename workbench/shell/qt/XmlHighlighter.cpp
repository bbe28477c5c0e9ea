#include "workbench/shell/qt/XmlHighlighter.h"

#include <QRegularExpression>

namespace orv {

XmlHighlighter::XmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    m_markup.setForeground(QColor(0, 0, 255));
    m_name.setForeground(QColor(128, 0, 0));
    m_name.setFontWeight(QFont::Bold);
    m_attribute.setForeground(QColor(255, 0, 0));
    m_value.setForeground(QColor(0, 0, 255));
    m_entity.setForeground(QColor(0, 128, 128));
    m_comment.setForeground(QColor(128, 128, 128));
    m_comment.setFontItalic(true);
    m_cdata.setForeground(QColor(0, 128, 0));
}

int XmlHighlighter::Section(const QString& text, int from, const QString& end, const QTextCharFormat& format,
                            BlockState state) {
    const int found = text.indexOf(end, from);
    const int stop = found < 0 ? static_cast<int>(text.size()) : found + static_cast<int>(end.size());
    setFormat(from, stop - from, format);
    if (found < 0) setCurrentBlockState(state);
    return stop;
}

void XmlHighlighter::Tag(const QString& text, int start, int end) {
    setFormat(start, end - start, m_markup);
    static const QRegularExpression kName(QStringLiteral("^</?[?!]?([^\\s/>?]+)"));
    const QRegularExpressionMatch name = kName.match(QStringView(text).mid(start, end - start));
    if (name.hasMatch()) setFormat(start + static_cast<int>(name.capturedStart(1)), static_cast<int>(name.capturedLength(1)), m_name);
    static const QRegularExpression kAttribute(QStringLiteral("([^\\s=<>/?]+)\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    auto attributes = kAttribute.globalMatch(QStringView(text).mid(start, end - start));
    while (attributes.hasNext()) {
        const QRegularExpressionMatch match = attributes.next();
        setFormat(start + static_cast<int>(match.capturedStart(1)), static_cast<int>(match.capturedLength(1)), m_attribute);
        setFormat(start + static_cast<int>(match.capturedStart(2)), static_cast<int>(match.capturedLength(2)), m_value);
    }
}

void XmlHighlighter::highlightBlock(const QString& text) {
    setCurrentBlockState(InText);
    int at = 0;
    const int length = static_cast<int>(text.size());
    if (previousBlockState() == InComment) at = Section(text, 0, QStringLiteral("-->"), m_comment, InComment);
    if (previousBlockState() == InCData) at = Section(text, 0, QStringLiteral("]]>"), m_cdata, InCData);
    while (at < length) {
        if (text.mid(at, 4) == QLatin1String("<!--")) {
            at = Section(text, at, QStringLiteral("-->"), m_comment, InComment);
        } else if (text.mid(at, 9) == QLatin1String("<![CDATA[")) {
            at = Section(text, at, QStringLiteral("]]>"), m_cdata, InCData);
        } else if (text[at] == QLatin1Char('<')) {
            int end = text.indexOf(QLatin1Char('>'), at);
            end = end < 0 ? length : end + 1;
            Tag(text, at, end);
            at = end;
        } else if (text[at] == QLatin1Char('&')) {
            int end = text.indexOf(QLatin1Char(';'), at);
            end = end < 0 ? at + 1 : end + 1;
            setFormat(at, end - at, m_entity);
            at = end;
        } else {
            ++at;
        }
    }
}

}  // namespace orv
