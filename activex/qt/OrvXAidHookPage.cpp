#include "activex/qt/OrvXAidHookPage.h"

#include <QVBoxLayout>

#include <memory>

#include "activex/PageFactories.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/KeyboardEditor.h"
#include "emulator/qt/OrvAidHook.h"
#include "engine/base/OrvExceptions.h"

namespace orv::activex {
namespace {

// The editor as the page shows it: a plain child. It keeps the fixed size it gives itself,
// which grows with its lists and its on-screen keyboard.
void Embed(TKeyboardEditor& editor, QWidget& page) { editor.setParent(&page, Qt::Widget); }

}  // namespace

TOrvXAidHookPage::TOrvXAidHookPage() : PropertyPage("TOrvXAidHookPage", kCaption, QSize(kWidth, kHeight)) {}

TOrvXAidHookPage::~TOrvXAidHookPage() = default;

void TOrvXAidHookPage::MakeEditor(std::int32_t handle, QWidget& page) {
    TOrvAidHook& hook = ResolveAs<TOrvAidHook>(handle);
    TOrvCustomKeyboardMap& map = hook.CurrentMap();
    // The stored keyboards join the map before the editor copies it, as the map's editor has them.
    map.BeginEdit();
    auto editor = std::make_unique<TKeyboardEditor>(&page);
    editor->SetKeyboardMap(&map);
    Embed(*editor, page);
    page.setWindowTitle(editor->windowTitle());
    auto* fill = new QVBoxLayout(&page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(editor.get(), 0, Qt::AlignLeft | Qt::AlignTop);
    editor->show();
    m_editor = editor.release();
    m_hook = &hook;
}

std::string TOrvXAidHookPage::Caption() const {
    try {
        return TKeyboardEditor::TitleFor(&ResolveAs<TOrvAidHook>(ControlHandle()).CurrentMap()).toStdString();
    } catch (const std::exception&) {
        // No control yet, or not a hook: Activate tells which.
        return kCaption;
    }
}

void TOrvXAidHookPage::ApplyEditor() {
    if (!m_editor) throw EOrvException("The keyboard page has no editor to apply");
    TOrvAidHook* hook = m_hook.Get();
    if (!hook) throw EOrvException("The keyboard hook this page edits no longer exists");
    TOrvKeyboards edited;
    edited.Assign(m_editor->Keyboards());
    if (const int active = m_editor->ActiveIndex(); active >= 0) edited.Select(active);
    hook->CurrentMap().EndEdit(edited);
}

void TOrvXAidHookPage::FreeEditor() {
    m_hook = nullptr;
    delete m_editor.data();
}

QSize TOrvXAidHookPage::EditorSize() const {
    QWidget holder;
    auto* probe = new TKeyboardEditor(&holder);
    Embed(*probe, holder);
    return probe->minimumSize();
}

com::ComPtr<com::IUnknown> CreateAidHookPage(com::IUnknown* outer) {
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "Property pages are not aggregated");
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(new TOrvXAidHookPage));
}

}  // namespace orv::activex
