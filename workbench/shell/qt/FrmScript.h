#pragma once
// The script view: an editor for VBScript (and JScript, for ".js" files) with highlighting,
// file, clipboard, print and search commands, and Run, which runs the editor's text against
// the terminal frame's sync object, sessions and file transfer. Run pressed again stops the
// running script: the sync object's waits end and the engine is reset.
//
// During a run every sync object's wait on this thread pumps the window's events, so Stop (and
// any other handler) can run inside a waiting script; the pump goes when the run ends.
// Failures show through the prompter's error box; the engine's abort ("86664004") shows nothing.
//
// Files are read as UTF-8 when they are valid UTF-8, else as Windows-1252, and written as
// UTF-8, atomically; a file that cannot be read or written shows the system's error and the
// editor keeps its text.
//
// Threads: the GUI thread only.
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QPlainTextEdit;

namespace orv {

class TOrv3270E;
class TOrv5250;
class TOrvIndFile;
class TOrvSync;

namespace script {
class TActiveScript;
}

class TScriptFrame final : public QWidget {
public:
    static constexpr const char* kDefaultExt = "vbs";
    static constexpr const char* kFilter = "VbScript files|*.vbs";
    static constexpr int kRunImage = 4;
    static constexpr int kRunningImage = 14;

    explicit TScriptFrame(QWidget* parent = nullptr);
    ~TScriptFrame() override;

    TOrvSync* ScriptSync = nullptr;
    TOrv5250* Script5250 = nullptr;
    TOrv3270E* Script3270 = nullptr;
    TOrvIndFile* ScriptIndFile = nullptr;
    std::string FileName;

    QPlainTextEdit* mScript() const { return m_script; }
    // The action of that name ("actRun"); null when there is none.
    QAction* Action(const std::string& name) const;
    // The action's image index (the main window's image list).
    int ImageIndex(const std::string& name) const;
    QMenu* EditMenu() const { return m_editMenu; }
    bool Running() const { return m_running; }
    // The failure the last run showed; empty after a clean or stopped run.
    const std::string& LastFailure() const { return m_lastFailure; }

    void RunOrStop();
    // Loading and saving without dialogs; false (after the error box) when the file could not
    // be read or written. A ".js" name makes the script JScript.
    bool LoadFile(const std::string& path);
    bool SaveFile(const std::string& path);

    void actNewExecute();
    void actOpenExecute();
    void actSaveExecute();
    void actPrintExecute();
    void actSearchExecute();
    // Replaces every occurrence (case-insensitive, as the search dialog finds); the count.
    int ReplaceAll(const QString& text, const QString& replacement);

    // Called once a run has ended (after the state is restored); for the main window.
    std::function<void()> OnRunEnded;

private:
    QAction* AddAction(const char* name, const char* caption, int image, void (TScriptFrame::*handler)());
    void Run();
    void SetRunState(bool running);

    QPlainTextEdit* m_script;
    QMenu* m_editMenu;
    std::unique_ptr<script::TActiveScript> m_activeScript;
    std::map<std::string, std::pair<QAction*, int>> m_actions;
    bool m_running = false;
    std::string m_lastFailure;
};

}  // namespace orv
