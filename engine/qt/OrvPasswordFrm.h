#pragma once
// TOrvPasswordFrm: "Client Certificate", the password of the client key, typed masked.
// GUI thread only.
#include <QDialog>

#include <string>

class QLineEdit;

namespace orv {

class TOrvPasswordFrm final : public QDialog {
public:
    explicit TOrvPasswordFrm(QWidget* parent = nullptr);
    // Modal; true with the typed text after "OK".
    bool Execute(std::string& password);

private:
    QLineEdit* m_password;
};

}  // namespace orv
