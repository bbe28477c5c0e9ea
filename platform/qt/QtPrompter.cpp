#include "platform/qt/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <utility>
#include <vector>

#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

namespace orv {
namespace {

QString Text(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

InstalledForm<QtPrompter::AboutForm>& TheAboutForm() {
    static NeverDestroyed<InstalledForm<QtPrompter::AboutForm>> form;
    return form.Get();
}

QMessageBox::Icon QtIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Error:
            return QMessageBox::Critical;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

QtPrompter::QtPrompter() : m_previous(SetPrompter(this)) {}

QtPrompter::~QtPrompter() { SetPrompter(m_previous); }

void QtPrompter::ShowError(const std::string& caption, const std::string& text) {
    QMessageBox::critical(QApplication::activeWindow(), Text(caption), Text(text));
}

void QtPrompter::SetAboutForm(AboutForm form) { TheAboutForm().Set(std::move(form)); }

bool QtPrompter::AboutFormInstalled() { return static_cast<bool>(TheAboutForm().Get()); }

void QtPrompter::ShowAbout(const std::string& productLine) {
    if (const AboutForm form = TheAboutForm().Get()) {
        form(QApplication::activeWindow(), productLine);
        return;
    }
    QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About"), Text(productLine));
}

bool QtPrompter::InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), Text(caption), Text(prompt),
                                                 QLineEdit::Normal, Text(value), &ok);
    if (ok) value = answer.toLocal8Bit().toStdString();
    return ok;
}

PromptAnswer QtPrompter::MessageBox(std::string_view caption, std::string_view text, PromptButtons buttons,
                                    PromptIcon icon) {
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    switch (buttons) {
    case PromptButtons::Ok: break;
    case PromptButtons::YesNo: shown = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::OkCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
    case PromptButtons::YesNoCancel: shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case PromptButtons::RetryCancel: shown = QMessageBox::Retry | QMessageBox::Cancel; break;
    case PromptButtons::AbortRetryIgnore: shown = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    }
    QMessageBox box(QtIcon(icon), Text(caption), Text(text), shown, QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Abort: return PromptAnswer::Abort;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Ignore: return PromptAnswer::Ignore;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    default: return UnansweredBox(buttons);
    }
}

std::string QtPrompter::QtFilter(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? filter.size() : bar;
        parts.emplace_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::string result;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns) {
            if (c == ';') c = ' ';
        }
        if (!result.empty()) result += ";;";
        // Qt reads the patterns from the parentheses; a description that shows them already
        // gives them itself.
        result += parts[i].find('(') != std::string::npos ? parts[i] : parts[i] + " (" + patterns + ")";
    }
    return result;
}

bool QtPrompter::FileName(FileDialogKind kind, std::string_view defaultExt, std::string_view filter,
                          const std::string& initialDir, std::string& fileName) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind == FileDialogKind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Text(defaultExt));
    dialog.setNameFilter(QString::fromStdString(QtFilter(filter)));
    if (!initialDir.empty()) dialog.setDirectory(QString::fromStdString(initialDir));
    if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().front().toStdString();
    return true;
}

bool QtPrompter::ChooseFolder(std::string_view title, std::string& folder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), Text(title), QString::fromStdString(folder));
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
}

}  // namespace orv
