#include "workbench/shell/qt/FrmDebugForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "engine/session/OrvTelnet.h"
#include "platform/AnsiText.h"
#include "platform/Prompter.h"
#include "workbench/shell/DumpReplay.h"

namespace orv {

namespace {

QString Text(std::string_view ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

// The panels' widths; the third one right-aligned.
constexpr int kPanelWidths[4] = {60, 60, 90, 50};

// Restores the cursor and the widget's redrawing however the block ends.
class BusyScope final {
public:
    explicit BusyScope(QWidget* quiet) : m_quiet(quiet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_quiet->setUpdatesEnabled(false);
    }
    ~BusyScope() {
        m_quiet->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QWidget* m_quiet;
};

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const std::string& line : lines) {
        file.write(line.data(), static_cast<qint64>(line.size()));
        file.write("\r\n", 2);
    }
    return file.commit();
}

}  // namespace

TDebugForm::TDebugForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("DebugForm"));
    setWindowTitle(QString::fromLatin1(kCaption));
    BuildForm();
    BuildPopups();
    resize(760, 520);
    if (const QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().topLeft());
}

TDebugForm::~TDebugForm() { BindSession(nullptr); }

void TDebugForm::BuildForm() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(new QLabel(QStringLiteral("Archivo"), top));
    m_fileName = new QLineEdit(top);
    m_fileName->setReadOnly(true);
    topLayout->addWidget(m_fileName, 1);
    m_choose = new QPushButton(QStringLiteral("..."), top);
    m_next = new QPushButton(QStringLiteral(">>"), top);
    for (QPushButton* button : {m_choose, m_next}) {
        button->setFixedWidth(32);
        topLayout->addWidget(button);
    }
    connect(m_choose, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(m_next, &QPushButton::clicked, this, [this] { ReplayAndNext(); });
    layout->addWidget(top);

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_dumpList = new QListWidget(split);
    m_dumpList->setObjectName(QStringLiteral("lbDumps"));
    auto* right = new QSplitter(Qt::Vertical, split);
    m_memo = new QPlainTextEdit(right);
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_results = new QListWidget(right);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setSizes({250, 510});
    layout->addWidget(split, 1);
    connect(m_dumpList, &QListWidget::itemClicked, this, [this] { ShowEntry(); });
    connect(m_dumpList, &QListWidget::itemDoubleClicked, this, [this] { ReplayEntry(); });

    auto* bar = new QStatusBar(this);
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(kPanelWidths[i]);
        if (i == 2) m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    layout->addWidget(bar);
}

void TDebugForm::BuildPopups() {
    m_memoPopup = new QMenu(this);
    m_memoPopup->addAction(QStringLiteral("&Procesar DS"), this, [this] { ReplayEntry(); });
    m_memoPopup->addSeparator();
    m_memoPopup->addAction(QStringLiteral("&Guardar como ..."), this, [this] { AskAndSave("Dump.txt", true); });
    m_resultsPopup = new QMenu(this);
    m_resultsPopup->addAction(QStringLiteral("&Limpiar"), this, [this] { ClearResults(); });
    m_resultsPopup->addSeparator();
    m_resultsPopup->addAction(QStringLiteral("&Guardar como ..."), this, [this] { AskAndSave("Results.txt", false); });
    for (const auto& pair : {std::pair<QWidget*, QMenu*>{m_memo, m_memoPopup}, {m_results, m_resultsPopup}}) {
        QWidget* widget = pair.first;
        QMenu* menu = pair.second;
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, menu](const QPoint& at) {
            UpdatePopups();
            menu->popup(widget->mapToGlobal(at));
        });
    }
}

void TDebugForm::UpdatePopups() {
    const bool lines = !m_shown.Lines.empty();
    for (QAction* item : m_memoPopup->actions()) item->setVisible(lines);
    const bool results = m_results->count() > 0;
    for (QAction* item : m_resultsPopup->actions()) item->setVisible(results);
}

TOrvTelnet* TDebugForm::Session() const { return m_session.Get(); }

QString TDebugForm::PanelText(int index) const { return m_panels[index]->text(); }

void TDebugForm::BindSession(TOrvTelnet* session) {
    if (TOrvTelnet* old = m_session.Get()) old->UnbindReplay();
    m_session = nullptr;
    if (session && session->BindReplay()) m_session = session;
}

std::unique_ptr<QFileDialog> TDebugForm::MakeOpenDialog() {
    auto dialog = std::make_unique<QFileDialog>(this);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("DAT"));
    dialog->setNameFilters({QStringLiteral("Archivos de dump (*.dmp, *.dat) (*.dmp *.dat)"),
                            QStringLiteral("Todos los archivos (*.*) (*)")});
    dialog->setDirectory(QStringLiteral("."));
    return dialog;
}

std::unique_ptr<QFileDialog> TDebugForm::MakeSaveDialog(const char* defaultName) {
    auto dialog = std::make_unique<QFileDialog>(this);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("TXT"));
    dialog->setNameFilters(
        {QStringLiteral("Archivos de texto (*.txt) (*.txt)"), QStringLiteral("Todos los archivos (*.*) (*)")});
    dialog->setDirectory(QStringLiteral("."));
    dialog->selectFile(QString::fromLatin1(defaultName));
    return dialog;
}

void TDebugForm::ChooseFile() {
    const auto dialog = MakeOpenDialog();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    OpenFile(dialog->selectedFiles().first().toStdString());
}

bool TDebugForm::OpenFile(const std::string& path) {
    DumpFile file;
    std::string error;
    if (!file.LoadFromFile(path, error)) {
        if (Prompter* prompter = CurrentPrompter()) prompter->ShowError(kCaption, path + ": " + error);
        return false;
    }
    BusyScope busy(m_dumpList);
    m_fileName->setText(QString::fromStdString(path));
    m_file = std::move(file);
    m_shown = {};
    m_shownEntry = nullptr;
    m_dumpList->clear();
    m_memo->clear();
    ClearResults();
    m_entries = m_file.IndexEntries();
    m_fileKind = FileKind(m_file, m_entries);
    for (const TDetailDump& entry : m_entries) {
        auto* item = new QListWidgetItem(Text(entry.Header), m_dumpList);
        item->setToolTip(Text(DumpFile::HintText(entry)));
    }
    if (!m_entries.empty()) {
        m_dumpList->setCurrentRow(0);
        ShowEntry();
    }
    return true;
}

const TDetailDump* TDebugForm::Selected() const {
    const int row = m_dumpList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return nullptr;
    return &m_entries[static_cast<std::size_t>(row)];
}

void TDebugForm::ShowEntry() {
    m_shown.Bytes.clear();
    const TDetailDump* entry = Selected();
    if (entry == nullptr) return;
    ClearResults();
    BusyScope busy(m_memo);
    m_memo->clear();
    m_shown = m_file.ShowEntry(*entry);
    m_shownEntry = entry;
    for (const std::string& result : m_shown.Results) AddResult(result);
    QString text;
    for (const std::string_view line : m_shown.Lines) text += Text(line) + QLatin1Char('\n');
    text.chop(1);
    m_memo->setPlainText(text);
    m_panels[0]->setText(Text(entry->Date));
    m_panels[1]->setText(Text(entry->Time));
    m_panels[2]->setText(Text(entry->Size));
    m_panels[3]->setText(Text(entry->Title));
}

void TDebugForm::ReplayEntry() {
    TOrvTelnet* session = m_session.Get();
    if (session == nullptr || m_shownEntry == nullptr) return;
    DumpKind kind = EntryKind(*m_shownEntry, m_shown);
    if (kind == DumpKind::Unknown) kind = m_fileKind;
    if (kind != DumpKind::Unknown && kind != SessionKind(*session)) {
        TOrvTelnet* other = SessionFor ? SessionFor(kind) : nullptr;
        if (other == nullptr || SessionKind(*other) != kind) {
            AddResult(kind == DumpKind::Display5250 ? "A 5250 dump: no 5250 session to replay it into"
                                                    : "A 3270 dump: no 3270 session to replay it into");
            return;
        }
        BindSession(other);
        session = m_session.Get();
        if (session == nullptr) return;
    }
    AddResult(DumpFile::SentText(m_shown));
    ReplayDumpEntry(*session, *m_shownEntry, m_shown);
}

void TDebugForm::ReplayAndNext() {
    ShowEntry();
    ReplayEntry();
    const int next = m_dumpList->currentRow() + 1;
    if (next < m_dumpList->count()) m_dumpList->setCurrentRow(next);
}

void TDebugForm::AddResult(const std::string& text) {
    m_resultLines.push_back(text);
    m_results->addItem(Text(text));
}

void TDebugForm::ClearResults() {
    m_resultLines.clear();
    m_results->clear();
}

bool TDebugForm::SaveMemo(const std::string& path) const {
    std::vector<std::string> lines;
    for (const std::string_view line : m_shown.Lines) lines.emplace_back(line);
    return WriteLines(path, lines);
}

bool TDebugForm::SaveResults(const std::string& path) const { return WriteLines(path, m_resultLines); }

void TDebugForm::AskAndSave(const char* defaultName, bool memo) {
    const auto dialog = MakeSaveDialog(defaultName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    const std::string path = dialog->selectedFiles().first().toStdString();
    const bool saved = memo ? SaveMemo(path) : SaveResults(path);
    if (Prompter* prompter = CurrentPrompter(); prompter && !saved) prompter->ShowError(kCaption, "Cannot write " + path);
}

void TDebugForm::closeEvent(QCloseEvent* event) {
    BindSession(nullptr);
    m_entries.clear();
    m_shownEntry = nullptr;
    m_shown = {};
    m_dumpList->clear();
    QWidget::closeEvent(event);
    if (OnClose) OnClose();
}

}  // namespace orv
