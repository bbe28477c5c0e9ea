#pragma once
// The dump viewer "Auditing Telnet's dump files.": a data-dump log opened, its dumps of
// received data listed, the chosen dump's lines shown and checked, and its bytes replayed
// into the bound session (DumpFile.h reads and decodes, DumpReplay.h feeds).
//
// The bound session is held for replay (TOrvTelnet::BindReplay) from BindSession until the
// window closes or another session is bound; a session that goes unbinds itself. Without a
// bound session replaying does nothing. An entry of the other display kind (a 5250 dump in a
// 3270 session, or the reverse) is replayed into the session SessionFor gives for its kind,
// bound in place of the old one; without one it is not replayed and the results say so. A
// DATA STREAM entry's kind is its own; any other entry's is the file's (FileKind). Texts are the system's Spanish ones (Windows-1252
// bytes in the code, converted here).
//
// Threads: the GUI thread only.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ComponentLink.h"
#include "workbench/shell/DumpFile.h"
#include "workbench/shell/DumpReplay.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace orv {

class TOrvTelnet;

class TDebugForm final : public QWidget {
public:
    static constexpr const char* kCaption = "Auditing Telnet's dump files.";

    explicit TDebugForm(QWidget* parent = nullptr);
    ~TDebugForm() override;

    // From the old session its replay binding, to the new one (or none).
    void BindSession(TOrvTelnet* session);
    TOrvTelnet* Session() const;

    // The open dialog's choice; false (the system's error shown) when it cannot be read.
    bool OpenFile(const std::string& path);
    // Shows the selected entry: memo, results, status bar, replay bytes.
    void ShowEntry();
    void ReplayEntry();
    void ReplayAndNext();
    void ClearResults();
    bool SaveMemo(const std::string& path) const;
    bool SaveResults(const std::string& path) const;

    // The dialogs as the handlers run them.
    std::unique_ptr<QFileDialog> MakeOpenDialog();
    std::unique_ptr<QFileDialog> MakeSaveDialog(const char* defaultName);

    const std::vector<TDetailDump>& Entries() const { return m_entries; }
    const std::vector<std::uint8_t>& ReplayBuffer() const { return m_shown.Bytes; }
    QListWidget* DumpList() const { return m_dumpList; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QListWidget* ResultsList() const { return m_results; }
    QLineEdit* FileNameBox() const { return m_fileName; }
    QPushButton* NextButton() const { return m_next; }
    QMenu* MemoPopup() const { return m_memoPopup; }
    QMenu* ResultsPopup() const { return m_resultsPopup; }
    QString PanelText(int index) const;
    // Makes the popups' items visible while there is something for them (memo lines, results), before they show.
    void UpdatePopups();

    std::function<void()> OnClose;
    // A session of the kind, made current where the owner shows it; null when there is none.
    std::function<TOrvTelnet*(DumpKind kind)> SessionFor;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    void BuildPopups();
    void ChooseFile();
    void AskAndSave(const char* defaultName, bool memo);
    void AddResult(const std::string& text);
    const TDetailDump* Selected() const;

    DumpFile m_file;
    std::vector<TDetailDump> m_entries;
    ShownEntry m_shown;
    const TDetailDump* m_shownEntry = nullptr;
    DumpKind m_fileKind = DumpKind::Unknown;
    std::vector<std::string> m_resultLines;
    ComponentLink<TOrvTelnet> m_session;

    QLineEdit* m_fileName = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_next = nullptr;
    QListWidget* m_dumpList = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QListWidget* m_results = nullptr;
    QLabel* m_panels[4] = {};
    QMenu* m_memoPopup = nullptr;
    QMenu* m_resultsPopup = nullptr;
};

}  // namespace orv
