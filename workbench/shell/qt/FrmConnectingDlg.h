#pragma once
// The "Connecting..." box the terminal shows modally while its session connects: the host in
// a bold, centred label and a "&Cancel" button that ends it with QDialog::Rejected (the
// caller disconnects then). The session's handlers end it with Accepted. While it is up, the
// application's re-activation brings it to the front again.
//
// Threads: the GUI thread only.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace orv {

class TfrmConnectingDlg final : public QDialog {
public:
    explicit TfrmConnectingDlg(QWidget* parent = nullptr);

    void SetHostText(const std::string& text);
    std::string HostText() const;
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QLabel* m_lblHost;
    QPushButton* m_cancel;
};

}  // namespace orv
