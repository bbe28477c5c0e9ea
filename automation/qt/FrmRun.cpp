/*
 * Shows a modal box that follows a file transfer and ends with it. SetIndFile hooks the box to the
 * component's events, which update the text and, on completion or abort, go through Finish. While
 * Execute waits, a timer also asks the component whether it has ended, and takes the same way out.
 * Finish acts once: the first end reported fixes the result. Abort, Escape and the close button
 * only request an abort, and the box stays until the end is seen.
 */
#include "automation/qt/FrmRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "automation/transfer/OrvIndFile.h"
#include "platform/Format.h"

namespace orv {

// The label and the button start without a parent; adding them to the layout makes them children
// of the box.
TfrmRun::TfrmRun(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_lblMsg(new QLabel),
      m_bAbort(new QPushButton(QStringLiteral("&Abort"))),
      m_check(new QTimer(this)) {
    setObjectName(QStringLiteral("frmRun"));
    setWindowTitle(QStringLiteral(" "));
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_bAbort->setObjectName(QStringLiteral("bAbort"));
    QFont bold = m_lblMsg->font();
    bold.setBold(true);
    m_lblMsg->setFont(bold);
    m_lblMsg->setAlignment(Qt::AlignCenter);
    m_lblMsg->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->addWidget(m_lblMsg, 1);
    column->addWidget(m_bAbort, 0, Qt::AlignHCenter);
    setFixedSize(kWidth, kHeight);
    connect(m_bAbort, &QPushButton::clicked, this, &TfrmRun::bAbortClick);
    connect(m_check, &QTimer::timeout, this, &TfrmRun::CheckEnded);
    // Back to the front when the application is activated again, where the box's owner may
    // have hidden it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive || !isVisible()) return;
        // Queued, so that raising the box waits until the current activation has been handled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                raise();
                activateWindow();
                m_bAbort->setFocus();
            },
            Qt::QueuedConnection);
    });
}

// The component's handlers capture this box, so they must be emptied before it goes.
TfrmRun::~TfrmRun() { SetIndFile(nullptr); }

// The pointer is not owned, and the component must stay alive until it is unbound, since unbinding
// writes to it. Binding the same component again just sets the handlers anew.
void TfrmRun::SetIndFile(TOrvIndFile* component) {
    if (m_component && m_component != component) {
        m_component->OnUpdateLength = nullptr;
        m_component->OnRunning = nullptr;
        m_component->OnComplete = nullptr;
        m_component->OnAborting = nullptr;
    }
    m_component = component;
    if (!m_component) return;
    m_component->OnUpdateLength = [this](TOrvIndFile&) { ShowLength(); };
    m_component->OnRunning = [this](TOrvIndFile&) { ShowRunning(); };
    m_component->OnComplete = [this](TOrvIndFile&) { ShowComplete(); };
    m_component->OnAborting = [this](TOrvIndFile&) { ShowAborted(); };
}

int TfrmRun::Execute() {
    // An event served before the loop started may already have ended the transfer.
    if (m_finished) return m_result;
    // Started before exec, which does not return until the box closes.
    m_check->start(kCheckMs);
    exec();
    m_check->stop();
    // The stored result is returned, the same value on this path and on the early one.
    return m_result;
}

void TfrmRun::showEvent(QShowEvent* event) {
    // Without the m_told test, text from an event that came before the box showed would be
    // overwritten.
    if (!m_told) SetMessage(QStringLiteral("Starting file transfer..."));
    QDialog::showEvent(event);
}

void TfrmRun::SetMessage(const QString& text) {
    m_lblMsg->setText(text);
    // Paints at once instead of waiting for the event loop, so the text shows even if the thread
    // stays busy.
    m_lblMsg->repaint();
}

QString TfrmRun::Message() const { return m_lblMsg->text(); }

void TfrmRun::ShowRunning() {
    if (!m_component) return;
    m_told = true;
    // After 2048 bytes of a receive the text reads "File transfer started: 2048 bytes received."
    const char* format = m_component->Direction() == ftReceive ? "File transfer started: %lld bytes received."
                                                               : "File transfer started: %lld bytes sent.";
    SetMessage(QString::fromLatin1(Format(format, static_cast<long long>(m_component->Bytes()))));
}

void TfrmRun::ShowLength() { ShowRunning(); }

void TfrmRun::ShowComplete() {
    m_told = true;
    SetMessage(QStringLiteral("File Transfer Complete."));
    Finish(QDialog::Accepted);
}

void TfrmRun::ShowAborted() {
    m_told = true;
    const std::string message = m_component ? m_component->AbortString() : std::string();
    SetMessage(QString::fromLatin1(Format("File transfer aborted. %s.", message.c_str())));
    Finish(QDialog::Rejected);
}

void TfrmRun::bAbortClick() {
    // m_aborting is never reset, so a box asks for an abort at most once, however often the
    // button, Escape or the close button is used.
    if (m_aborting || m_finished) return;
    m_aborting = true;
    m_bAbort->setEnabled(false);
    // Before the abort: an abort before the host started ends at once, with its own text.
    SetMessage(QStringLiteral("Aborting file transfer ..."));
    if (m_component) m_component->Abort();
}

void TfrmRun::Finish(int result) {
    if (m_finished) return;
    // Set before done, so that a reject or close event from here on goes to QDialog and does not
    // ask for another abort.
    m_finished = true;
    m_result = result;
    m_check->stop();
    QDialog::done(result);
}

void TfrmRun::CheckEnded() {
    if (!m_component || !m_component->TransferEnded()) return;
    // A completed state with an abort text still counts as rejected.
    Finish(m_component->FtState() == stCompleted && m_component->AbortString().empty() ? QDialog::Accepted
                                                                                       : QDialog::Rejected);
}

void TfrmRun::reject() {
    if (m_finished) {
        QDialog::reject();
        return;
    }
    bAbortClick();
}

void TfrmRun::closeEvent(QCloseEvent* event) {
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the box open until the transfer has ended.
    event->ignore();
    bAbortClick();
}

}  // namespace orv
