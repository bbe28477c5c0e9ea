#pragma once
// The parked widget of a control whose component is itself a widget: the component fills the
// frame and belongs to its control, so the frame lets go of it before Qt would delete it with
// the frame (a container or the application taking the frame down).
//
// Threads: the GUI thread.
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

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

    void Hold(QWidget& engine) {
        m_engine = &engine;
        layout()->addWidget(&engine);
        engine.show();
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

private:
    QPointer<QWidget> m_engine;
};

}  // namespace orv::activex
