#pragma once
// TOrvXEmulatorPage: the "Screen Settings" page of the screen control. It embeds the "Screen
// Properties" dialog (TScrSettings) of the control's emulator as a plain child filling the
// page. Apply writes the dialog's working style onto the screen; Cancel and closing write
// nothing and free the dialog.
//
// Threads: the GUI thread (PropertyPage).
#include <QPointer>

#include "activex/qt/PropertyPage.h"
#include "platform/ComponentLink.h"

namespace orv {
class TOrvEmulator;
class TScrSettings;
}  // namespace orv

namespace orv::activex {

class TOrvXEmulatorPage final : public PropertyPage {
public:
    static constexpr const char* kCaption = "Screen Settings";
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 284;

    TOrvXEmulatorPage();
    ~TOrvXEmulatorPage() override;

protected:
    void MakeEditor(std::int32_t handle, QWidget& page) override;
    void ApplyEditor() override;
    void FreeEditor() override;
    QSize EditorSize() const override;
    bool ChangedWhenShown() const override { return true; }

private:
    QPointer<TScrSettings> m_editor;
    ComponentLink<TOrvEmulator> m_emulator;
};

}  // namespace orv::activex
