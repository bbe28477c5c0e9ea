#pragma once
// TOrvXAidHookPage: the "Keyboard Mapping" page of the keyboard hook control. It embeds the
// keyboard-map editor (TKeyboardEditor) on the hook's current map, as a plain child filling
// the page. Once it has its control, its title says which map it edits ("3270 Keyboard
// Mapping" or "5250 Keyboard Mapping"), to the frame (GetPageInfo) and on the page widget. The
// page is modified as soon as it shows.
//
// Apply copies the editor's working keyboards, the active one selected, into the current map
// and saves them to the map's store when it has one, as the map's own editor does when it
// closes; Cancel and closing copy nothing.
//
// Threads: the GUI thread (PropertyPage).
#include <QPointer>

#include "activex/qt/PropertyPage.h"
#include "platform/ComponentLink.h"

namespace orv {
class TKeyboardEditor;
class TOrvAidHook;
}  // namespace orv

namespace orv::activex {

class TOrvXAidHookPage final : public PropertyPage {
public:
    static constexpr const char* kCaption = "Keyboard Mapping";
    static constexpr int kWidth = 598;
    static constexpr int kHeight = 396;

    TOrvXAidHookPage();
    ~TOrvXAidHookPage() override;

protected:
    void MakeEditor(std::int32_t handle, QWidget& page) override;
    void ApplyEditor() override;
    void FreeEditor() override;
    QSize EditorSize() const override;
    bool ChangedWhenShown() const override { return true; }
    std::string Caption() const override;

private:
    QPointer<TKeyboardEditor> m_editor;
    ComponentLink<TOrvAidHook> m_hook;
};

}  // namespace orv::activex
