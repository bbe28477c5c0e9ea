#include "activex/qt/OrvTelnetPage.h"

#include <memory>

#include "activex/PageFactories.h"
#include "engine/base/OrvExceptions.h"
#include "engine/qt/OrvConnDlg.h"
#include "engine/session/OrvTelnet.h"

namespace orv::activex {

TOrvTelnetPage::TOrvTelnetPage() : PropertyPage("TOrvTelnetPage", kCaption, QSize(kWidth, kHeight)) {}

TOrvTelnetPage::~TOrvTelnetPage() = default;

void TOrvTelnetPage::MakeEditor(std::int32_t handle, QWidget& page) {
    TOrvTelnet& session = ResolveAs<TOrvTelnet>(handle);
    // Owned here until Execute makes the page its parent.
    auto editor = std::make_unique<TOrvConnDlg>(&page);
    editor->SetSession(&session);
    editor->SetOnEdit([this] { SetDirty(true); });
    editor->Execute();
    m_editor = editor.release();
    m_session = &session;
}

void TOrvTelnetPage::ApplyEditor() {
    if (!m_editor) throw EOrvException("The connection page has no dialog to apply");
    if (!m_session) throw EOrvException("The session this page edits no longer exists");
    m_editor->ApplyChanges();
}

void TOrvTelnetPage::FreeEditor() {
    m_session = nullptr;
    if (!m_editor) return;
    TOrvConnDlg* editor = m_editor;
    m_editor = nullptr;
    editor->CloseEmbedded(false);
    delete editor;
}

// The dialog as Activate embeds it, with no session: the display sessions' layout.
QSize TOrvTelnetPage::EditorSize() const {
    QWidget holder;
    auto* probe = new TOrvConnDlg(&holder);
    probe->Execute();
    return holder.size();
}

com::ComPtr<com::IUnknown> CreateTelnetPage(com::IUnknown* outer) {
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "Property pages are not aggregated");
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(new TOrvTelnetPage));
}

}  // namespace orv::activex
