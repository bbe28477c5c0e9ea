#include "emulator/keyboard/KeyboardEditor.h"

#include <utility>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

namespace orv {

namespace {

InstalledForm<KeyboardEditorForm>& TheForm() {
    static NeverDestroyed<InstalledForm<KeyboardEditorForm>> form;
    return form.Get();
}

}  // namespace

void SetKeyboardEditorForm(KeyboardEditorForm form) { TheForm().Set(std::move(form)); }

bool KeyboardEditorInstalled() { return static_cast<bool>(TheForm().Get()); }

int TOrvCustomKeyboardMap::ShowEditor(void* parent) {
    const KeyboardEditorForm form = TheForm().Get();
    if (!form) return 0;
    BeginEdit();
    TOrvKeyboards edited;
    form(*this, edited, parent);
    return EndEdit(edited);
}

}  // namespace orv
