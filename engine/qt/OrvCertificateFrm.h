#pragma once
// TOrvCertificateFrm: "SSL Certificate Information", the host's certificate as the last TLS
// handshake showed it, with the faults found and whether each was accepted. A person answers
// "Proceed" or "Cancel"; anything but "Proceed" ends the connect ("Invalid certificate").
// GUI thread only.
#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace orv {

class TOrvTelnet;

class TOrvCertificateFrm final : public QDialog {
public:
    struct Fault {
        std::string text;
        bool accepted = false;
    };

    explicit TOrvCertificateFrm(QWidget* parent = nullptr);

    void SetIssuedTo(const std::string& subject);
    void SetIssuedBy(const std::string& issuer);
    void SetValidity(std::optional<SystemTimePoint> from, std::optional<SystemTimePoint> to);
    // Rows are kept sorted by their mark, accepted first; the list shows with its first row.
    void AddFault(const Fault& fault);
    // Fills the form from the session's TLS results.
    void Fill(const TOrvTelnet& session);
    // Modal; true for "Proceed".
    bool Execute();

private:
    QPlainTextEdit* m_issuedTo;
    QPlainTextEdit* m_issuedBy;
    QLabel* m_validFrom;
    QLabel* m_validTo;
    QTreeWidget* m_faults;
};

}  // namespace orv
