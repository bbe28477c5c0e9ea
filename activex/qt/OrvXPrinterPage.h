#pragma once
// TOrvXPrinterPage: the "Printer Setup" page of the controls that print. It embeds the
// printer editor (TOrvPrinterEd) on the printer the edited control gives, without its own
// buttons, border or caption. The editor works on that printer directly, so the page is
// modified as soon as it shows and Apply adds nothing; closing the page without Apply (the
// frame's Cancel) puts the printer back as it was when the page showed, as the editor's own
// Cancel does. One class serves every such control: each names its page class, size and the
// way its component gives the printer.
//
// Threads: the GUI thread (PropertyPage).
#include <QPointer>

#include "activex/qt/PropertyPage.h"

namespace orv {
class TOrvPrinter;
class TOrvPrinterEd;
}  // namespace orv

namespace orv::activex {

class TOrvXPrinterPage final : public PropertyPage {
public:
    static constexpr const char* kCaption = "Printer Setup";
    // The printer of the component a handle denotes; throws OleError for anything else.
    using PrinterOf = TOrvPrinter& (*)(std::int32_t handle);

    TOrvXPrinterPage(const char* className, QSize nominal, PrinterOf printerOf);
    ~TOrvXPrinterPage() override;

protected:
    void MakeEditor(std::int32_t handle, QWidget& page) override;
    void ApplyEditor() override;
    void FreeEditor() override;
    QSize EditorSize() const override;
    bool ChangedWhenShown() const override { return true; }

private:
    PrinterOf m_printerOf;
    QPointer<TOrvPrinterEd> m_editor;
    bool m_applied = false;
};

}  // namespace orv::activex
