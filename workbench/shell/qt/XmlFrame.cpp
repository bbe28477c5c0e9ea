#include "workbench/shell/qt/XmlFrame.h"

#include <QAction>
#include <QFont>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "automation/TraceRecord.h"
#include "automation/qt/BuilderTraceFrame.h"
#include "automation/xml/OrvXmlStream.h"
#include "engine/fields/HostFields.h"
#include "engine/profiles/XmlUtils.h"
#include "engine/session/OrvComApi.h"
#include "platform/Format.h"
#include "workbench/shell/RecordFields.h"
#include "platform/Prompter.h"
#include "workbench/shell/XmlTreeDocument.h"
#include "workbench/shell/qt/XMLTree.h"
#include "workbench/shell/qt/XmlHighlighter.h"
#include "templates/IXmlTemplateDesigner.h"
#include "templates/OrvXmlTemplate.h"
#include "platform/qt/Latin1.h"

namespace orv {

namespace {

constexpr int kTextView = 1;
constexpr int kTabWidth = 8;
// The printed page: margins, header and footer in millimetres.
constexpr double kMarginLeft = 25, kMarginRight = 15, kMarginTop = 25, kMarginBottom = 25, kHeaderHeight = 15,
                 kFooterHeight = 15;
// A name taken this often is no clash any more but a folder that keeps failing.
constexpr int kMaxNumberedNames = 100000;

std::string Bytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The template's output laid out as the screen documents are: two spaces a level.
std::string Reindent(const std::string& xml) {
    pugi::xml_document document;
    if (!ParseXmlText(document, xml, pugi::parse_default | pugi::parse_comments)) return xml;
    return PrintXmlChildren(document, true);
}

// Creates the file exclusively: the name, else "%s(%d)" of it from 2 on. Returns the
// descriptor and sets target.
int CreateExclusive(const std::string& fileName, std::string& target) {
    target = fileName;
    for (int number = 2;; ++number) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST || number > kMaxNumberedNames) throw std::system_error(errno, std::generic_category(), target);
        target = Format("%s(%d)", fileName.c_str(), number);
    }
}

void WriteNewFile(const std::string& fileName, std::string& target, std::string_view bytes) {
    const int fd = CreateExclusive(fileName, target);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(target.c_str());
        throw std::system_error(error, std::generic_category(), target);
    };
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(target.c_str());
        throw std::system_error(error, std::generic_category(), target);
    }
}

std::string Declared(const std::string& xml) { return std::string(kXmlDeclaration) + "\r\n" + xml; }

}  // namespace

TXmlFrame::TXmlFrame(QWidget* parent)
    : QFrame(parent), m_fields(THostFields::Create()), m_joined(THostFields::Create()),
      m_joinedInput(THostFields::Create(m_joined)) {
    setObjectName(QStringLiteral("XmlFrame"));
    m_pages = new QStackedWidget(this);
    m_tree = new TXMLTree(m_pages);
    m_tree->Document().XmlNamespaces = {"xsl", "xwl", "ee"};
    m_tree->SetValueColumn(1);
    m_tree->Document().UseTextNodes = false;
    m_tree->Document().HideDocumentElement = false;
    m_text = new QPlainTextEdit(m_pages);
    m_text->setObjectName(QStringLiteral("edXML"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(13);
    m_text->setFont(courier);
    m_text->setTabStopDistance(QFontMetricsF(courier).horizontalAdvance(QLatin1Char(' ')) * kTabWidth);
    m_highlighter = new XmlHighlighter(m_text->document());
    m_pages->addWidget(m_tree);
    m_pages->addWidget(m_text);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSetXml"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->addTab(QStringLiteral("Tree View"));
    m_tabs->addTab(QStringLiteral("Text View"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_tabs);
    const auto action = [this](const char* name, const char* caption, void (TXmlFrame::*handler)()) {
        auto* made = new QAction(QString::fromLatin1(caption), this);
        made->setObjectName(QString::fromLatin1(name));
        connect(made, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return made;
    };
    m_actSave = action("actSave", "&Save", &TXmlFrame::actSaveExecute);
    m_actCopy = action("actCopy", "&Copy", &TXmlFrame::actCopyExecute);
    m_actPaste = action("actPaste", "&Paste", &TXmlFrame::actPasteExecute);
    m_actPrint = action("actPrint", "P&rint", &TXmlFrame::actPrintExecute);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { TabSetXmlChange(index); });
    GlobalEvMgr().AddEvent(nullptr, kTraceSelectEvent, 0, true, OrvEvHandler(*this, &TXmlFrame::RecordSelected));
}

TXmlFrame::~TXmlFrame() {
    GlobalEvMgr().RemoveEvent(kTraceSelectEvent, OrvEvHandler(*this, &TXmlFrame::RecordSelected));
    m_joinedInput->Clear();
    m_joined->Clear();
    m_fields->Clear();
}

QAction* TXmlFrame::Action(const std::string& name) const {
    for (QAction* action : {m_actSave, m_actCopy, m_actPaste, m_actPrint})
        if (action->objectName().toStdString() == name) return action;
    return nullptr;
}

void TXmlFrame::RecordSelected(const OrvEvSender& sender) {
    const auto* data = std::any_cast<const TTraceData*>(&sender);
    if (!data || !*data) return;
    m_recordType = (*data)->Type;
    m_recordData = (*data)->Data;
    if (isVisible()) ShowRecord(m_recordType, m_recordData);
}

void TXmlFrame::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_recordData) ShowRecord(m_recordType, m_recordData);
}

void TXmlFrame::ShowRecord(std::int32_t type, const TraceBytes& data) {
    if ((type != trScreen && type != trInput) || !data || !m_traceViewer) return;
    LoadRecordFields(*m_fields, *data);
    Render(type == trInput);
}

void TXmlFrame::ShowFields(const THostFields* fields) {
    if (fields) {
        m_fields->Clear();
        m_fields->CopyFrom(fields);
    }
    Render(false);
}

std::string TXmlFrame::TerminalType() const { return m_session ? TerminalTypeOf(m_session->GetSessionType()) : std::string(); }

bool TXmlFrame::DesignerActive() const { return m_designer && m_designer->GetActive(); }

std::string TXmlFrame::TemplateTitle(bool propose) const {
    TOrvXmlTemplate* templ = m_designer ? m_designer->GetXmlTemplate() : nullptr;
    if (!templ) return {};
    if (propose && m_designer->GetActive()) templ->MakeTitle();
    return templ->Title();
}

bool TXmlFrame::TemplateXml(bool select, std::string& xml) const {
    if (!m_designer || !m_designer->GetActive()) return false;
    TOrvXmlTemplate* templ = m_designer->GetXmlTemplate();
    if (!templ || (select && !templ->SelectTemplate())) return false;
    xml = Reindent(templ->GetXml());
    return true;
}

std::string TXmlFrame::ScreenDocument(bool input) {
    TOrvComApi::JoinFields(*m_fields, *m_joined, *m_joinedInput);
    TOrvXmlStream stream;
    if (input) {
        stream.SetDirection(kInputDirection);
        stream.SetFields(m_joinedInput);
        stream.SetKey(m_joinedInput->AidText());
    } else {
        stream.SetDirection(kOutputDirection);
        stream.SetFields(m_joined);
    }
    stream.SetTerminalType(TerminalType());
    return stream.GetXml();
}

void TXmlFrame::Render(bool input) {
    std::string xml;
    if (!TemplateXml(true, xml)) xml = ScreenDocument(input);
    try {
        m_tree->SetXml(xml);
    } catch (const EXmlParseError& e) {
        // A template's output that does not parse: the text view says why.
        m_tree->Clear();
        m_text->setPlainText(QString::fromUtf8(e.what()));
        return;
    }
    TabSetXmlChange(m_tabs->currentIndex());
}

std::string TXmlFrame::SaveText() {
    std::string xml;
    if (TemplateXml(false, xml)) return xml;
    return ScreenDocument(false);
}

std::string TXmlFrame::SaveToFile(const std::string& fileName) {
    const std::string text = Declared(SaveText());
    std::string target;
    WriteNewFile(fileName, target, text);
    return target;
}

void TXmlFrame::actSaveExecute() {
    std::string name = m_fileName;
    if (!PromptFileName(FileDialogKind::Save, kDefaultExt, kFilter, {}, name)) return;
    try {
        WriteDocumentFile(name, Declared(Bytes(m_text->toPlainText())));
    } catch (const std::exception& e) {
        if (Prompter* prompter = CurrentPrompter()) prompter->ShowError("XML", e.what());
        return;
    }
    m_fileName = name;
}

void TXmlFrame::actCopyExecute() { m_text->copy(); }

void TXmlFrame::actPasteExecute() { m_text->paste(); }

void TXmlFrame::actPrintExecute() {
    QPrinter printer;
    printer.setDocName(QStringLiteral("XML"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintTo(printer);
}

void TXmlFrame::PrintTo(QPrinter& printer) {
    printer.setPageMargins(QMarginsF(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom), QPageLayout::Millimeter);
    QTextDocument document;
    QFont courier = m_text->font();
    courier.setPointSize(10);
    document.setDefaultFont(courier);
    QTextOption option;
    option.setTabStopDistance(QFontMetricsF(courier).horizontalAdvance(QLatin1Char(' ')) * kTabWidth);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(m_text->toPlainText());
    XmlHighlighter colours(&document);
    colours.rehighlight();
    QPainter painter(&printer);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double dotsPerMm = printer.resolution() / 25.4;
    const double header = kHeaderHeight * dotsPerMm, footer = kFooterHeight * dotsPerMm;
    const QRectF body(0, header, page.width(), page.height() - header - footer);
    // The document lays out in the painter's units: scale from screen to printer dots.
    const double scale = printer.resolution() / static_cast<double>(logicalDpiY());
    document.setPageSize(QSizeF(body.width() / scale, body.height() / scale));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(static_cast<int>(13 * scale));
    const int pages = std::max(1, document.pageCount());
    for (int number = 1; number <= pages; ++number) {
        if (number > 1) printer.newPage();
        painter.setFont(arial);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, page.width(), header), Qt::AlignLeft | Qt::AlignVCenter, printer.docName());
        painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(number).arg(pages));
        painter.save();
        painter.translate(0, header);
        painter.scale(scale, scale);
        const QRectF shown(0, (number - 1) * body.height() / scale, body.width() / scale, body.height() / scale);
        painter.translate(0, -shown.top());
        document.drawContents(&painter, shown);
        painter.restore();
    }
}

void TXmlFrame::TabSetXmlChange(int index) {
    if (index == kTextView) {
        m_pages->setCurrentWidget(m_text);
        m_text->setPlainText(Latin1(m_tree->Xml()));
    } else {
        m_pages->setCurrentWidget(m_tree);
    }
}

}  // namespace orv
