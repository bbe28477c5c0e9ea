#pragma once
// TfrmRun: the small box TOrvIndFile::Run shows while a transfer runs. It takes the
// component's four progress events (OnRunning, OnUpdateLength, OnComplete, OnAborting),
// shows the bytes moved, and closes when the transfer completes (accepted) or aborts
// (rejected). "&Abort" aborts once; closing the box asks for the same abort, since the
// transfer must end before Run may go on. Unbinding, and the box's end, leave the four
// events empty.
//
// Threads: the GUI thread; the component's events reach it there (Run switches the
// component's hand-off on while the box shows).
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace orv {

class TOrvIndFile;

class TfrmRun final : public QDialog {
public:
    static constexpr int kWidth = 296;
    static constexpr int kHeight = 71;
    static constexpr int kCheckMs = 200;  // how soon the box sees a transfer end no event told of

    explicit TfrmRun(QWidget* parent = nullptr);
    ~TfrmRun() override;

    // The old component's four events are cleared, the new one's set to the box's handlers
    // (replacing the application's); null unbinds.
    void SetIndFile(TOrvIndFile* component);
    // Shows the box modally until the transfer has ended: QDialog::Accepted when it completed.
    int Execute();

    void ShowRunning();
    void ShowLength();
    void ShowComplete();
    void ShowAborted();
    void bAbortClick();

    QString Message() const;
    QPushButton& AbortButton() const { return *m_bAbort; }

    // Escape: the abort, until the transfer has ended.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetMessage(const QString& text);
    void Finish(int result);
    void CheckEnded();

    TOrvIndFile* m_component = nullptr;
    QLabel* m_lblMsg;
    QPushButton* m_bAbort;
    QTimer* m_check;
    bool m_aborting = false;
    bool m_told = false;  // an event set the text before the box showed
    bool m_finished = false;
    int m_result = QDialog::Rejected;
};

}  // namespace orv
