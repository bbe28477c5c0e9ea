// Visible controls' widgets: made under the plug's parking widget, owned by their control.
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <stdexcept>

#include "activex/ControlWidget.h"
#include "activex/qt/NativeWidgets.h"
#include "activex/qt/QtPlug.h"

namespace orv::activex {
namespace {

std::atomic<std::size_t> madeWidgets{0};

class ParkedWidget final : public ControlWidget {
public:
    explicit ParkedWidget(QWidget* widget) : m_widget(widget) {}
    ~ParkedWidget() override { delete m_widget.data(); }
    ParkedWidget(const ParkedWidget&) = delete;
    ParkedWidget& operator=(const ParkedWidget&) = delete;

    com::NativeWindow Window() const override { return m_widget ? WindowOf(m_widget) : 0; }
    bool Visible() const override { return m_widget && !m_widget->isHidden(); }
    void SetVisible(bool value) override {
        if (m_widget) m_widget->setVisible(value);
    }
    bool Enabled() const override { return m_widget && m_widget->isEnabled(); }
    void SetEnabled(bool value) override {
        if (m_widget) m_widget->setEnabled(value);
    }
    void* QtWidget() const override { return m_widget.data(); }

private:
    QPointer<QWidget> m_widget;  // null once the application took it down
};

}  // namespace

std::unique_ptr<ControlWidget> MakeControlWidget(WidgetMaker maker) {
    QWidget* parking = ParkingWidget();
    if (!parking) throw std::runtime_error(kNeedsApplicationText);
    auto* widget = static_cast<QWidget*>(maker(parking));
    if (!widget) throw std::runtime_error("The control made no widget");
    // A child is shown with its parent; the parking widget itself is never shown.
    widget->show();
    ++madeWidgets;
    return std::make_unique<ParkedWidget>(widget);
}

std::size_t MadeControlWidgets() { return madeWidgets.load(); }

}  // namespace orv::activex
