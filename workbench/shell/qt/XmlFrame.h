#pragma once
// The XML view: the selected trace record (event-manager message 4096) or a field list handed
// over, as the XML screen document of its fields ("OUTPUT" for a screen, "INPUT" for the fields
// sent with an AID) or, while the template designer is active and a template fits the screen,
// as that template's output; in the XML tree ("Tree View") and as text ("Text View").
//
// Saving a screen (SaveToFile) never overwrites a file: a taken name gets "(2)", "(3)" and so
// on after its extension, and the file is created exclusively, so two saves racing for one
// name both keep their documents. Files carry the ISO-8859-1 declaration, so every byte of the
// screen's 8-bit text survives.
//
// Threads: the GUI thread only; the subscription is synchronised.
#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "automation/TraceViewModel.h"
#include "engine/session/OrvEvMgr.h"

class QAction;
class QPlainTextEdit;
class QPrinter;
class QStackedWidget;
class QTabBar;

namespace orv {

class IXmlTemplateDesigner;
class THostFields;
class TOrvComApi;
class TXMLTree;
class XmlHighlighter;

class TXmlFrame final : public QFrame {
public:
    static constexpr const char* kFilter = "XML files|*.xml";
    static constexpr const char* kDefaultExt = "xml";

    explicit TXmlFrame(QWidget* parent = nullptr);
    ~TXmlFrame() override;

    TXMLTree* XMLTree() const { return m_tree; }
    QPlainTextEdit* edXML() const { return m_text; }
    QTabBar* TabSetXml() const { return m_tabs; }
    // actSave, actCopy, actPaste, actPrint; null for another name.
    QAction* Action(const std::string& name) const;

    // The live session, for its type text only; it outlives the frame or is set back to null.
    void SetSession(TOrvComApi* session) { m_session = session; }
    TOrvComApi* Session() const { return m_session; }
    // The template designer's face; it outlives the frame or is set back to null.
    void SetDesigner(IXmlTemplateDesigner* designer) { m_designer = designer; }
    IXmlTemplateDesigner* Designer() const { return m_designer; }
    bool DesignerActive() const;
    // The title of the designer's template (empty without one); with propose, an active
    // designer's template proposes it first.
    std::string TemplateTitle(bool propose) const;
    // Records are shown only while the trace viewer exists.
    void SetTraceViewer(QWidget* viewer) { m_traceViewer = viewer; }

    void RecordSelected(const OrvEvSender& sender);
    void ShowRecord(std::int32_t type, const TraceBytes& data);
    // Null keeps the loaded fields.
    void ShowFields(const THostFields* fields);
    void Render(bool input);
    // The name written: name, or name(2), name(3) ... when taken. std::system_error with the
    // system's reason when the file cannot be made or written; nothing is left behind then.
    std::string SaveToFile(const std::string& fileName);
    // The document a save writes (without the declaration).
    std::string SaveText();
    // The text view's lines, as Print lays them out on the printer's pages.
    void PrintTo(QPrinter& printer);

    void actSaveExecute();
    void actCopyExecute();
    void actPasteExecute();
    void actPrintExecute();
    void TabSetXmlChange(int index);

    const std::shared_ptr<THostFields>& Fields() const { return m_fields; }
    const std::string& LastFileName() const { return m_fileName; }
    // The terminal type of the documents: the session's type without a leading "TN".
    std::string TerminalType() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The loaded fields as a screen document: INPUT with the AID key, or OUTPUT.
    std::string ScreenDocument(bool input);
    // The template's output when the designer is active and, with select, a template fits.
    bool TemplateXml(bool select, std::string& xml) const;

    TXMLTree* m_tree = nullptr;
    QPlainTextEdit* m_text = nullptr;
    XmlHighlighter* m_highlighter = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTabBar* m_tabs = nullptr;
    QAction* m_actSave = nullptr;
    QAction* m_actCopy = nullptr;
    QAction* m_actPaste = nullptr;
    QAction* m_actPrint = nullptr;
    std::shared_ptr<THostFields> m_fields;
    std::shared_ptr<THostFields> m_joined;
    std::shared_ptr<THostFields> m_joinedInput;
    std::int32_t m_recordType = -1;
    TraceBytes m_recordData;
    std::string m_fileName;
    TOrvComApi* m_session = nullptr;
    IXmlTemplateDesigner* m_designer = nullptr;
    QPointer<QWidget> m_traceViewer;
};

}  // namespace orv
