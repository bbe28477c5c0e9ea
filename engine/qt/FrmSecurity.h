#pragma once
// TfrmSecurity: the user id and password a 5250 session signs on with, asked by the
// connection dialog. No caption; both edits hold at most 10 characters and the password shows
// "*" for each. GUI thread only.
#include <QDialog>

#include <string>

class QLineEdit;

namespace orv {

class TfrmSecurity final : public QDialog {
public:
    static constexpr int kMaxLength = 10;

    explicit TfrmSecurity(QWidget* parent = nullptr);
    void SetValues(const std::string& userId, const std::string& password);
    std::string UserId() const;
    std::string Password() const;

private:
    QLineEdit* m_userId;
    QLineEdit* m_password;
};

}  // namespace orv
