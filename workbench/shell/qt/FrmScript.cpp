#include "workbench/shell/qt/FrmScript.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "automation/transfer/OrvIndFile.h"
#include "engine/session/OrvSync.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/AnsiText.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatcher.h"
#include "platform/Prompter.h"
#include "workbench/shell/qt/ScriptHighlighter.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv {

namespace {

constexpr const char* kAbortCode = "86664004";

bool ValidUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

bool EndsWithJs(const std::string& path) {
    return path.size() >= 3 && QString::fromStdString(path.substr(path.size() - 3)).compare(".js", Qt::CaseInsensitive) == 0;
}

}  // namespace

TScriptFrame::TScriptFrame(QWidget* parent)
    : QWidget(parent), m_script(new QPlainTextEdit(this)), m_editMenu(new QMenu(QStringLiteral("&Edit"), this)),
      m_activeScript(std::make_unique<script::TActiveScript>()) {
    setObjectName(QStringLiteral("ScriptFrame"));
    m_script->setObjectName(QStringLiteral("mScript"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    m_script->setFont(font);
    m_script->setLineWrapMode(QPlainTextEdit::NoWrap);
    new ScriptHighlighter(m_script->document());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_script);
    m_activeScript->SetScriptType(script::stVBScript);

    AddAction("actNew", "&New", 0, &TScriptFrame::actNewExecute);
    AddAction("actOpen", "&Open", 1, &TScriptFrame::actOpenExecute);
    AddAction("actSave", "&Save", 3, &TScriptFrame::actSaveExecute);
    AddAction("actRun", "&Run", kRunImage, &TScriptFrame::RunOrStop)->setCheckable(true);
    QAction* cut = AddAction("actCut", "Cu&t", 5, nullptr);
    QAction* copy = AddAction("actCopy", "&Copy", 6, nullptr);
    QAction* paste = AddAction("actPaste", "&Paste", 7, nullptr);
    QAction* del = AddAction("actDelete", "&Delete", 8, nullptr);
    AddAction("actPrint", "P&rint", 2, &TScriptFrame::actPrintExecute);
    AddAction("actProperties", "Properties", 12, nullptr);
    AddAction("actHelp", "&Help", 13, nullptr);
    QAction* search = AddAction("actSearch", "Search", 11, &TScriptFrame::actSearchExecute);
    QAction* undo = AddAction("actUndo", "&Undo", 9, nullptr);
    QAction* redo = AddAction("actRedo", "&Redo", 10, nullptr);
    connect(cut, &QAction::triggered, m_script, &QPlainTextEdit::cut);
    connect(copy, &QAction::triggered, m_script, &QPlainTextEdit::copy);
    connect(paste, &QAction::triggered, m_script, &QPlainTextEdit::paste);
    connect(del, &QAction::triggered, m_script, [this] { m_script->textCursor().removeSelectedText(); });
    connect(undo, &QAction::triggered, m_script, &QPlainTextEdit::undo);
    connect(redo, &QAction::triggered, m_script, &QPlainTextEdit::redo);

    m_editMenu->addAction(undo);
    m_editMenu->addAction(redo);
    m_editMenu->addSeparator();
    m_editMenu->addAction(cut);
    m_editMenu->addAction(copy);
    m_editMenu->addAction(paste);
    m_editMenu->addAction(del);
    m_editMenu->addSeparator();
    m_editMenu->addAction(search);
}

TScriptFrame::~TScriptFrame() = default;

QAction* TScriptFrame::AddAction(const char* name, const char* caption, int image, void (TScriptFrame::*handler)()) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (handler) connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    m_actions[name] = {action, image};
    return action;
}

QAction* TScriptFrame::Action(const std::string& name) const {
    const auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second.first;
}

int TScriptFrame::ImageIndex(const std::string& name) const {
    const auto it = m_actions.find(name);
    return it == m_actions.end() ? -1 : it->second.second;
}

void TScriptFrame::SetRunState(bool running) {
    m_running = running;
    QAction* run = Action("actRun");
    run->setChecked(running);
    m_actions["actRun"].second = running ? kRunningImage : kRunImage;
    for (const char* name : {"actNew", "actOpen", "actSearch", "actUndo", "actRedo"}) Action(name)->setEnabled(!running);
}

void TScriptFrame::RunOrStop() {
    if (m_running) {
        if (ScriptSync) ScriptSync->Cancel();
        m_activeScript->Reset();
        return;
    }
    Run();
}

void TScriptFrame::Run() {
    SetRunState(true);
    // Stop and the window's other handlers reach the script while it waits for the host.
    const auto pump = [] {
        QApplication::processEvents(QEventLoop::AllEvents);
        Dispatcher::ProcessPending();
    };
    TOrvSync::SetWaitPump(pump);
    // And a script that never waits.
    script::vbs::SetRunPump(pump);
    std::string failure;
    try {
        m_activeScript->Reset();
        using script::ScriptRef;
        m_activeScript->AddObject("OrvSync", ScriptRef::Of(ScriptSync), false);
        m_activeScript->AddObject("Orv3270", ScriptRef::Of(Script3270), false);
        m_activeScript->AddObject("Orv5250", ScriptRef::Of(Script5250), false);
        m_activeScript->AddObject("OrvIndFile", ScriptRef::Of(ScriptIndFile), false);
        if (ScriptSync && ScriptSync->OrvCom()) m_activeScript->AddObject("Telnet", ScriptRef::Of(ScriptSync->OrvCom()), false);
        // A document holds its lines joined by line breaks, without a final one.
        m_activeScript->Execute(m_script->toPlainText().toStdString());
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.find(kAbortCode) != std::string::npos) failure.clear();
        else if (failure.empty()) failure = "Script error";
    }
    TOrvSync::SetWaitPump(nullptr);
    script::vbs::SetRunPump(nullptr);
    SetRunState(false);
    m_lastFailure = failure;
    if (!failure.empty()) {
        if (Prompter* prompter = CurrentPrompter()) prompter->ShowError("Error", failure);
    }
    if (OnRunEnded) OnRunEnded();
}

void TScriptFrame::actNewExecute() { m_script->clear(); }

bool TScriptFrame::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string reason = std::strerror(errno);
        if (Prompter* prompter = CurrentPrompter()) prompter->ShowError("Error", "Cannot open file \"" + path + "\". " + reason);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (Prompter* prompter = CurrentPrompter()) prompter->ShowError("Error", "Cannot read file \"" + path + "\".");
        return false;
    }
    if (!ValidUtf8(bytes)) bytes = AnsiToUtf8(bytes);
    m_script->setPlainText(QString::fromStdString(bytes));
    FileName = path;
    m_activeScript->SetScriptType(EndsWithJs(path) ? script::stJavaScript : script::stVBScript);
    return true;
}

bool TScriptFrame::SaveFile(const std::string& path) {
    const int error = WriteFileAtomically(path, m_script->toPlainText().toStdString());
    if (error != 0) {
        if (Prompter* prompter = CurrentPrompter()) {
            prompter->ShowError("Error", "Cannot create file \"" + path + "\". " + std::strerror(error));
        }
        return false;
    }
    FileName = path;
    m_activeScript->SetScriptType(EndsWithJs(path) ? script::stJavaScript : script::stVBScript);
    return true;
}

void TScriptFrame::actOpenExecute() {
    std::string name;
    if (!PromptFileName(FileDialogKind::Open, kDefaultExt, kFilter, {}, name)) return;
    LoadFile(name);
}

void TScriptFrame::actSaveExecute() {
    // A relative name (from the command line) would open the dialog in the current folder.
    std::string name = FileName.empty() ? FileName : std::filesystem::absolute(FileName).lexically_normal().string();
    if (!PromptFileName(FileDialogKind::Save, kDefaultExt, kFilter, {}, name)) return;
    SaveFile(name);
}

void TScriptFrame::actPrintExecute() {
    QPrinter printer;
    printer.setDocName(QString::fromStdString(FileName.empty() ? "Script" : FileName));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_script->document()->print(&printer);
}

void TScriptFrame::actSearchExecute() {
    // Search and replace with empty texts and no options to begin with.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Search"));
    auto* find = new QLineEdit(&dialog);
    auto* replace = new QLineEdit(&dialog);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Search for:"), find);
    form->addRow(QStringLiteral("Replace with:"), replace);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton* next = buttons->addButton(QStringLiteral("Find next"), QDialogButtonBox::ActionRole);
    QPushButton* all = buttons->addButton(QStringLiteral("Replace all"), QDialogButtonBox::ActionRole);
    form->addRow(buttons);
    connect(next, &QPushButton::clicked, &dialog, [this, find] {
        if (find->text().isEmpty()) return;
        if (!m_script->find(find->text())) {
            m_script->moveCursor(QTextCursor::Start);
            m_script->find(find->text());
        }
    });
    connect(all, &QPushButton::clicked, &dialog, [this, find, replace] { ReplaceAll(find->text(), replace->text()); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.exec();
}

int TScriptFrame::ReplaceAll(const QString& text, const QString& replacement) {
    if (text.isEmpty()) return 0;
    QTextDocument* document = m_script->document();
    QTextCursor edit(document);
    edit.beginEditBlock();
    int count = 0;
    for (QTextCursor found = document->find(text); !found.isNull(); found = document->find(text, found)) {
        found.insertText(replacement);
        ++count;
    }
    edit.endEditBlock();
    return count;
}

}  // namespace orv
