#pragma once
// TOrvHotSpotsPage: the "Hot Spots Settings" page of the hotspot control. It embeds the
// hotspot editor (TOrvHotSpotsDlg) on the control's set; the editor works on a copy, so Apply
// (ApplyChanges) saves the copy to the set's profile store and hands it to the set. Closing the
// page without Apply drops what the editor wrote to the store, as the editor's Cancel does.
// The editor's Add, Modify and Delete touch no set until Apply, so the page offers Apply as
// soon as it shows.
//
// Threads: the GUI thread (PropertyPage).
#include <QPointer>

#include "activex/qt/PropertyPage.h"
#include "platform/ComponentLink.h"

namespace orv {
class TOrvHotSpotsDlg;
class TOrvHotspots;
}  // namespace orv

namespace orv::activex {

class TOrvHotSpotsPage final : public PropertyPage {
public:
    static constexpr const char* kCaption = "Hot Spots Settings";
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 268;

    TOrvHotSpotsPage();
    ~TOrvHotSpotsPage() override;

protected:
    void MakeEditor(std::int32_t handle, QWidget& page) override;
    void ApplyEditor() override;
    void FreeEditor() override;
    QSize EditorSize() const override;
    bool ChangedWhenShown() const override { return true; }

private:
    QPointer<TOrvHotSpotsDlg> m_editor;
    ComponentLink<TOrvHotspots> m_set;
    bool m_applied = false;
};

}  // namespace orv::activex
