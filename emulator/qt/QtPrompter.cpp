/*
 * Answers the program's prompts with modal Qt dialogs over the active window, and puts the
 * previous prompter back when it goes. Program text is read as Latin-1 on its way into the
 * dialogs; the answers come back as bytes through the reference parameters, which change only when
 * the user accepts.
 */
#include "emulator/qt/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "emulator/qt/FrmAbout.h"

namespace orv {

namespace {

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// "Text (*.ext)|*.ext|..." becomes Qt's "Text (*.ext);;..." (the descriptions carry the patterns).
QString QtFilter(std::string_view filter) {
    // Descriptions and patterns alternate, so the even parts are the descriptions: "Text
    // (*.txt)|*.txt|All (*.*)|*.*" gives "Text (*.txt);;All (*.*)".
    QStringList parts = Latin1(filter).split(QLatin1Char('|'));
    QStringList shown;
    for (qsizetype i = 0; i < parts.size(); i += 2) shown << parts[i];
    return shown.join(QStringLiteral(";;"));
}

}  // namespace

QtPrompter::QtPrompter() : m_previous(SetPrompter(this)) {}

// Prompters that overlap must go in the reverse order of their creation, or an older one would be
// put back after its end.
QtPrompter::~QtPrompter() { SetPrompter(m_previous); }

void QtPrompter::ShowError(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, Latin1(caption), Latin1(text), QMessageBox::Ok, QApplication::activeWindow());
    box.raise();
    box.exec();
}

void QtPrompter::ShowAbout(const std::string& /*productLine*/) {
    TfrmAbout about(QApplication::activeWindow());
    about.Execute();
}

bool QtPrompter::InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), Latin1(caption), Latin1(prompt),
                                                 QLineEdit::Normal, Latin1(value), &ok);
    // Cancel leaves value as it was; an empty answer confirmed with OK does replace it.
    if (!ok) return false;
    // Characters outside Latin-1 do not survive this conversion.
    value = answer.toLatin1().toStdString();
    return true;
}

void QtPrompter::ShowMessage(std::string_view caption, std::string_view text, bool question) {
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, Latin1(caption), Latin1(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool QtPrompter::Confirm(std::string_view caption, std::string_view text) {
    // Anything but Yes counts as a refusal, closing the box included.
    return QMessageBox::question(QApplication::activeWindow(), Latin1(caption), Latin1(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompter::OpenFile(std::string_view filter, std::string_view defaultExt, std::string_view folder,
                          std::string& fileName) {
    QFileDialog dialog(QApplication::activeWindow(), {}, Latin1(folder), QtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The suffix is added to a name typed without one.
    dialog.setDefaultSuffix(Latin1(defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // The path is returned in the local 8-bit encoding, unlike the Latin-1 used for the other
    // texts here.
    fileName = dialog.selectedFiles().first().toLocal8Bit().toStdString();
    return true;
}

}  // namespace orv
