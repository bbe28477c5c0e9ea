#pragma once
// The snapshot view: an emulator bound to no session, inside a panel with a red 2-pixel
// border, on which the trace viewer draws every traced screen and the template designer can
// work as on the live screen. A double click selects the field under the pointer; nothing is
// ever sent, since there is no session.
//
// Threads: the GUI thread only.
#include <QFrame>
#include <QPoint>

#include <functional>

class QMenu;

namespace orv {

class TOrvEmulator;

class TScreenSnapshotFrame final : public QFrame {
public:
    explicit TScreenSnapshotFrame(QWidget* parent = nullptr);
    ~TScreenSnapshotFrame() override;

    TOrvEmulator* ScreenSnapshot() const { return m_screen; }
    QMenu* pmContext() const { return m_pmContext; }
    // Fills the context menu each time it opens (the template designer's menu); the point is
    // where it was asked for, in the screen's client pixels.
    std::function<void(TOrvEmulator&, QMenu&, QPoint clientPoint)> OnContextPopup;

private:
    QFrame* m_panel = nullptr;
    TOrvEmulator* m_screen = nullptr;
    QMenu* m_pmContext = nullptr;
};

}  // namespace orv
