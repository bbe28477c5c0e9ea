#pragma once
// The parked widget of a control whose component is itself a widget: the component fills the
// frame and belongs to its control, so the frame lets go of it before Qt would delete it with
// the frame (a container or the application taking the frame down).
//
// Threads: the GUI thread.
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <stdexcept>

#include "activex/ControlWidget.h"
#include "activex/qt/QtPlug.h"

namespace orv::activex {

class EngineFrame final : public QWidget {
public:
    explicit EngineFrame(QWidget* parent) : QWidget(parent) {
        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    ~EngineFrame() override { Release(); }
    EngineFrame(const EngineFrame&) = delete;
    EngineFrame& operator=(const EngineFrame&) = delete;

    // hint: the size a container lays the frame out at first (empty: the component's own);
    // the frame grows as the component's size policy says.
    void Hold(QWidget& engine, QSize hint = {}) {
        m_engine = &engine;
        m_hint = hint;
        setSizePolicy(engine.sizePolicy());
        layout()->addWidget(&engine);
        engine.show();
    }
    QSize sizeHint() const override {
        if (m_hint.isValid()) return m_hint;
        return m_engine ? m_engine->sizeHint() : QWidget::sizeHint();
    }
    // The component leaves the frame, hidden and without a parent.
    void Release() {
        if (!m_engine) return;
        m_engine->hide();
        m_engine->setParent(nullptr);
        m_engine = nullptr;
    }

    // WidgetMaker of such controls.
    static void* Make(void* parking) { return new EngineFrame(static_cast<QWidget*>(parking)); }

    // The frame of a control's widget (ControlWidget::QtWidget), or null.
    static EngineFrame* Of(const ControlWidget* widget) {
        return widget ? static_cast<EngineFrame*>(widget->QtWidget()) : nullptr;
    }

private:
    QPointer<QWidget> m_engine;
    QSize m_hint;
};

// A control's component that is itself a widget: made only where there is an application (a
// widget made without one ends the process), and set up at once.
template <class Engine>
std::unique_ptr<Engine> MakeWidgetComponent() {
    if (!ParkingWidget()) throw std::runtime_error(kNeedsApplicationText);
    auto engine = std::make_unique<Engine>();
    engine->Loaded();
    return engine;
}

}  // namespace orv::activex
