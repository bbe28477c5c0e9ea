#include "activex/qt/OrvHotSpotsPage.h"

#include <memory>

#include "activex/PageFactories.h"
#include "automation/hotspots/OrvHotspots.h"
#include "automation/qt/OrvHotSpotsDlg.h"
#include "engine/base/OrvExceptions.h"

namespace orv::activex {

TOrvHotSpotsPage::TOrvHotSpotsPage() : PropertyPage("TOrvHotSpotsPage", kCaption, QSize(kWidth, kHeight)) {}

TOrvHotSpotsPage::~TOrvHotSpotsPage() = default;

void TOrvHotSpotsPage::MakeEditor(std::int32_t handle, QWidget& page) {
    TOrvHotspots& set = ResolveAs<TOrvHotspots>(handle);
    // Owned here until Execute makes the page its parent.
    auto editor = std::make_unique<TOrvHotSpotsDlg>(&page);
    editor->SetHotspots(&set);
    editor->Execute();
    m_editor = editor.release();
    m_set = &set;
    m_applied = false;
}

void TOrvHotSpotsPage::ApplyEditor() {
    if (!m_editor) throw EOrvException("The hot spots page has no editor to apply");
    if (!m_set) throw EOrvException("The hot spot set this page edits no longer exists");
    m_editor->ApplyChanges();
    m_applied = true;
}

void TOrvHotSpotsPage::FreeEditor() {
    if (!m_editor) return;
    TOrvHotSpotsDlg* editor = m_editor;
    m_editor = nullptr;
    // The editor's Cancel reaches the set's store, which only a live set still names.
    if (!m_applied && m_set) editor->reject();
    m_set = nullptr;
    delete editor;
}

// The editor as Activate embeds it, on an empty set without a store.
QSize TOrvHotSpotsPage::EditorSize() const {
    QWidget holder;
    TOrvHotspots set;
    auto* probe = new TOrvHotSpotsDlg(&holder);
    probe->SetHotspots(&set);
    probe->Execute();
    const QSize size = holder.size().expandedTo(probe->sizeHint());
    delete probe;
    return size;
}

com::ComPtr<com::IUnknown> CreateHotSpotsPage(com::IUnknown* outer) {
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "Property pages are not aggregated");
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(new TOrvHotSpotsPage));
}

}  // namespace orv::activex
