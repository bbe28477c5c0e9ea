#pragma once
// TOrvTelnetPage: the "Connection Setting" page of the display session controls. It embeds
// the connection dialog (TOrvConnDlg) for the control's session; the page is modified as soon
// as a person edits anything in it. Apply writes the dialog's values into the session
// (ApplyChanges; a bad address or port fails with "Invalid input value" and writes nothing);
// closing the page closes the dialog as Cancel would and frees it.
//
// Threads: the GUI thread (PropertyPage).
#include <QPointer>

#include "activex/qt/PropertyPage.h"
#include "platform/ComponentLink.h"

namespace orv {
class TOrvConnDlg;
class TOrvTelnet;
}  // namespace orv

namespace orv::activex {

class TOrvTelnetPage final : public PropertyPage {
public:
    static constexpr const char* kCaption = "Connection Setting";
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 268;

    TOrvTelnetPage();
    ~TOrvTelnetPage() override;

protected:
    void MakeEditor(std::int32_t handle, QWidget& page) override;
    void ApplyEditor() override;
    void FreeEditor() override;
    QSize EditorSize() const override;

private:
    QPointer<TOrvConnDlg> m_editor;
    ComponentLink<TOrvTelnet> m_session;
};

}  // namespace orv::activex
