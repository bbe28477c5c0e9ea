/*
 * Provides the trace viewer, a tool window with an event tree beside an emulator, and connects it
 * to TOrvTrace through a hook of three functions. Show creates a window for a trace component on
 * first use and keeps it in a map keyed by the component's address. Closing the window only hides
 * it, so its content is there when Show runs again; Hide destroys it and drops the entry.
 */
#include "automation/qt/FrmTrace.h"

#include "automation/OrvTrace.h"
#include "automation/qt/BuilderTraceFrame.h"
#include "emulator/qt/OrvCustomEmulator.h"
#include "engine/session/OrvComApi.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>
#include <map>

namespace orv {

TfrmTrace::TfrmTrace(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmTrace"));
    setWindowTitle(QStringLiteral("Trace Viewer"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_pages = new QTabWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_frame = new TBuilderTraceFrame(m_pages);
    m_frame->setObjectName(QStringLiteral("BuilderTraceFrame1"));
    m_pages->addTab(m_frame, QStringLiteral("Events Tree"));
    m_emulator = new TOrvCustomEmulator(m_splitter);
    m_emulator->setObjectName(QStringLiteral("OrvEmulator1"));
    m_emulator->SetStyleName("[Standard]");
    m_emulator->Loaded();
    m_splitter->addWidget(m_pages);
    m_splitter->addWidget(m_emulator);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kPageWidth, kWidth - kPageWidth});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    setGeometry(8, 8, kWidth, kHeight);
    // Linked last, when both the frame and the emulator exist.
    m_frame->SetEmulator(m_emulator);
}

// The frame and the emulator are child widgets, destroyed after this body, so the link is cut
// while both are still alive.
TfrmTrace::~TfrmTrace() { m_frame->SetEmulator(nullptr); }

// Shrinks the window to the screen's free area, then moves it inside. The sizes include the window
// frame, while resize takes the size without it, so the border is subtracted.
void TfrmTrace::KeepOnScreen() {
    const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (where == nullptr) return;
    const QRect area = where->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize border = frame.size() - size();
    resize(size().boundedTo(area.size() - border));
    QRect fitted = frameGeometry();
    // QRect's right is left + width - 1, hence the + 1. On an area from 0 to 1919, a 600 wide
    // window at 1500 moves to 1320. The max keeps clamp's upper bound from falling below its lower
    // one when the window is wider than the area.
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), std::max(area.left(), area.right() - fitted.width() + 1)));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), std::max(area.top(), area.bottom() - fitted.height() + 1)));
    move(fitted.topLeft());
}

void TfrmTrace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    KeepOnScreen();
}

void TfrmTrace::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

namespace {

// The window of each trace component that opened one. Main thread only.
std::map<const TOrvTrace*, QPointer<TfrmTrace>>& Windows() {
    static std::map<const TOrvTrace*, QPointer<TfrmTrace>> windows;
    return windows;
}

void Show(TOrvTrace& trace) {
    QPointer<TfrmTrace>& window = Windows()[&trace];
    // Empty for a new entry, and also when the window was deleted elsewhere, since QPointer then
    // turns null. The window has no parent, so it lives until Hide deletes it.
    if (!window) window = new TfrmTrace();
    window->show();
    window->raise();
}

void Hide(TOrvTrace& trace) {
    const auto found = Windows().find(&trace);
    if (found == Windows().end()) return;
    // Deleting null is harmless if the window is already gone. The entry must go too, because its
    // key is an address that a later component could reuse.
    delete found->second.data();
    Windows().erase(found);
}

bool IsVisible(const TOrvTrace& trace) {
    // Uses find, because operator[] would add an entry for a component that has no window.
    const auto found = Windows().find(&trace);
    return found != Windows().end() && found->second && found->second->isVisible();
}

}  // namespace

void InstallTraceViewer() { TOrvTrace::SetViewerHook({&Show, &Hide, &IsVisible}); }

}  // namespace orv
