#include "automation/hotspots/HotspotsEditor.h"

#include <utility>

#include "engine/base/OrvExceptions.h"
#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

namespace orv {

namespace {

InstalledForm<HotspotsEditorForm>& TheHotspotsEditor() {
    static NeverDestroyed<InstalledForm<HotspotsEditorForm>> form;
    return form.Get();
}

}  // namespace

void SetHotspotsEditorForm(HotspotsEditorForm form) { TheHotspotsEditor().Set(std::move(form)); }

bool HotspotsEditorInstalled() { return static_cast<bool>(TheHotspotsEditor().Get()); }

void ShowHotspotsEditor(TOrvHotspots& set, void* parent) {
    const HotspotsEditorForm form = TheHotspotsEditor().Get();
    if (!form) throw EOrvException(kNoHotspotsEditor);
    form(set, parent);
}

}  // namespace orv
