#include "activex/qt/OrvXPrinterPage.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "activex/PageFactories.h"
#include "printing/PrinterSession.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/qt/OrvPrinterEd.h"

namespace orv::activex {
namespace {

constexpr QSize kPage3287{283, 294};
constexpr QSize kPage3812{225, 212};
constexpr QSize kPageLpd{283, 294};

// The editor as a page shows it: a plain child without its own buttons, as small as its
// controls allow.
void Embed(TOrvPrinterEd& editor, QWidget& page) {
    editor.setWindowTitle(QString());
    editor.setParent(&page, Qt::Widget);
    for (const char* name : {"bOk", "bCancel"}) {
        if (auto* button = editor.findChild<QPushButton*>(QString::fromLatin1(name))) button->hide();
    }
    editor.setMinimumSize(0, 0);
    editor.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The printer of either printer session.
TOrvPrinter& SessionPrinter(std::int32_t handle) {
    auto* session = ComponentHandles::ResolveAs<PrinterSession>(handle);
    if (!session) throw com::OleError(E_INVALIDARG, kPageControlText);
    return session->Printer();
}

// The printer of the LPD server's default queue.
TOrvPrinter& LpdQueuePrinter(std::int32_t handle) {
    auto* server = ComponentHandles::ResolveAs<TOrvLPD>(handle);
    if (!server) throw com::OleError(E_INVALIDARG, kPageControlText);
    return server->QueuePrinter();
}

com::ComPtr<com::IUnknown> MakePrinterPage(com::IUnknown* outer, const char* className, QSize nominal,
                                           TOrvXPrinterPage::PrinterOf printerOf = &SessionPrinter) {
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "Property pages are not aggregated");
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(new TOrvXPrinterPage(className, nominal, printerOf)));
}

}  // namespace

TOrvXPrinterPage::TOrvXPrinterPage(const char* className, QSize nominal, PrinterOf printerOf)
    : PropertyPage(className, kCaption, nominal), m_printerOf(printerOf) {}

TOrvXPrinterPage::~TOrvXPrinterPage() = default;

void TOrvXPrinterPage::MakeEditor(std::int32_t handle, QWidget& page) {
    TOrvPrinter& printer = m_printerOf(handle);
    auto editor = std::make_unique<TOrvPrinterEd>(&page);
    editor->SetPrinter(&printer);
    Embed(*editor, page);
    auto* fill = new QVBoxLayout(&page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(editor.get());
    editor->show();
    m_editor = editor.release();
    m_applied = false;
}

// Nothing to write: the editor changed the printer as the person worked.
void TOrvXPrinterPage::ApplyEditor() { m_applied = true; }

void TOrvXPrinterPage::FreeEditor() {
    if (!m_editor) return;
    TOrvPrinterEd* editor = m_editor;
    m_editor = nullptr;
    if (!m_applied) editor->reject();
    delete editor;
}

QSize TOrvXPrinterPage::EditorSize() const {
    QWidget holder;
    auto* probe = new TOrvPrinterEd(&holder);
    Embed(*probe, holder);
    return probe->sizeHint();
}

com::ComPtr<com::IUnknown> CreatePrinterPage3287(com::IUnknown* outer) {
    return MakePrinterPage(outer, "TOrvXPrinterEdPage", kPage3287);
}

com::ComPtr<com::IUnknown> CreatePrinterPage3812(com::IUnknown* outer) {
    return MakePrinterPage(outer, "TOrvXPrinterPage3812", kPage3812);
}

com::ComPtr<com::IUnknown> CreateLpdPrinterPage(com::IUnknown* outer) {
    return MakePrinterPage(outer, "TOrvXLPDPrinterPage", kPageLpd, &LpdQueuePrinter);
}

}  // namespace orv::activex
