#include "activex/qt/OrvXEmulatorPage.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "activex/PageFactories.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/ScrSettings.h"
#include "engine/base/OrvExceptions.h"

namespace orv::activex {

TOrvXEmulatorPage::TOrvXEmulatorPage() : PropertyPage("TOrvXEmulatorPage", kCaption, QSize(kWidth, kHeight)) {}

TOrvXEmulatorPage::~TOrvXEmulatorPage() = default;

void TOrvXEmulatorPage::MakeEditor(std::int32_t handle, QWidget& page) {
    TOrvEmulator& emulator = ResolveAs<TOrvEmulator>(handle);
    auto editor = std::make_unique<TScrSettings>(emulator, &page);
    editor->setParent(&page, Qt::Widget);
    // The frame's OK, Cancel and Apply close and apply the page.
    editor->bOk().hide();
    editor->bCancel().hide();
    auto* fill = new QVBoxLayout(&page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(editor.get());
    editor->show();
    m_editor = editor.release();
    m_emulator = &emulator;
}

void TOrvXEmulatorPage::ApplyEditor() {
    if (!m_editor) throw EOrvException("The screen page has no dialog to apply");
    if (!m_emulator) throw EOrvException("The screen this page edits no longer exists");
    m_editor->ApplyToScreen();
}

void TOrvXEmulatorPage::FreeEditor() {
    m_emulator = nullptr;
    delete m_editor.data();
}

QSize TOrvXEmulatorPage::EditorSize() const {
    if (m_editor) return m_editor->minimumSizeHint();
    TOrvEmulator screen;
    TScrSettings probe(screen);
    return probe.minimumSizeHint();
}

com::ComPtr<com::IUnknown> CreateEmulatorPage(com::IUnknown* outer) {
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "Property pages are not aggregated");
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(new TOrvXEmulatorPage));
}

}  // namespace orv::activex
