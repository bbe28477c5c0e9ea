#pragma once
// The "Trace Viewer" window: the event tree of the trace frame on the left (page "Events
// Tree"), a splitter, and an unbound emulator on the right that shows the selected screen.
// A trace component opens it with ShowTrace (InstallTraceViewer); closing it only hides it.
#include <QWidget>

class QSplitter;
class QTabWidget;

namespace orv {

class TBuilderTraceFrame;
class TOrvCustomEmulator;

class TfrmTrace final : public QWidget {
public:
    // Room for the events tree and an 80-column screen at a legible size, on the smallest
    // screens still in use; a smaller screen shrinks it to fit.
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 480;
    static constexpr int kPageWidth = 220;

    explicit TfrmTrace(QWidget* parent = nullptr);
    ~TfrmTrace() override;

    TBuilderTraceFrame& BuilderTraceFrame1() const { return *m_frame; }
    TOrvCustomEmulator& OrvEmulator1() const { return *m_emulator; }
    QTabWidget& PageControl1() const { return *m_pages; }

    // Moves and, when it must, shrinks the window so that all of it lies on its screen's
    // available area.
    void KeepOnScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* m_pages = nullptr;
    QSplitter* m_splitter = nullptr;
    TBuilderTraceFrame* m_frame = nullptr;
    TOrvCustomEmulator* m_emulator = nullptr;
};

// Makes ShowTrace, HideTrace and Visible of every trace component open, free and ask this
// window (one per trace component). Call once on the main thread after the application exists.
void InstallTraceViewer();

}  // namespace orv
