// kilnex: the workbench.
//
//   kilnex [/DUMP] [options]      (kilnex --help lists them)
//
// The six profile stores ("Connections.xml" and the rest) live in --profiles DIR, else in the
// user's configuration folder. --connect connects the stored connection NAME at the start (an
// unknown name is an error on standard error); after its first screen each --keys string is
// typed by the emulator's SendKeys and the next screen awaited. --view shows the tab or the
// docked panel of that caption. --script loads FILE into the script view and brings the
// "Scripting" tab to the front; --run runs it once the connection is up, before --view and
// --screenshot act.
// --screenshot grabs the window after the last screen into the PNG FILE and ends (status 0;
// 1 when a step fails); with the dump viewer open the picture shows it below the window. With
// no display at all the run is offscreen, and the picture goes to the --screenshot FILE, else
// to kilnex.png; the program says which. Such an unattended run never waits for a person:
// every box that would wait (an error, a question, a file dialog, the session picker) becomes
// a line on standard error, and the run ends there with status 1.
// "/DUMP" offers "Read Dump " in the File menu; with it, --dump opens the dump viewer on FILE
// at the start, bound to the terminal's current session, and each --replay N replays the Nth
// listed entry in turn, as a click and "&Procesar DS" would (after --connect and --keys,
// before --script and --view). A file without dumps of received data is told on standard
// error (status 1 with --screenshot).
// --trace-file opens the trace file FILE at the start, as "Open" does (a file that does not
// open or is no trace file goes to standard error, with --screenshot or --save-trace status 1;
// one whose records stop short of its end loads what reads and says so).
// --save-trace saves the trace into FILE as "Save As" does, when the program ends (with
// --screenshot after the picture).
// --save-screen runs "Save Screen &as" with FILE as the dialog's answer after the last screen
// (before --screenshot's picture); a taken name gets "(2)", "(3)" ... after it, and a file that
// cannot be written goes to standard error with status 1.
// --follow follows the stored trace connection NAME at the start; --session answers its
// picker with the first listed session whose name holds TEXT (asking for the list again every
// half second while none does, for up to 30 s). With --screenshot the picture is taken when
// the followed connection ends (status 1 when it never connected or no session was chosen).
// --templates switches the template designer on with the folder DIR after the connection and
// selects the template that fits the screen; a folder that is not there and each template of
// it that does not load go to standard error (status 1 with --screenshot).
// Usage errors name themselves and end with status 2.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activex/qt/QtPlug.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/base/TextCase.h"
#include "engine/qt/FrmAbout.h"
#include "engine/session/OrvComApi.h"
#include "templates/OrvXmlTemplate.h"
#include "platform/Dispatcher.h"
#include "platform/UserRegistry.h"
#include "workbench/shell/KilnexCommandLine.h"
#include "workbench/shell/KilnexSettings.h"
#include "platform/Prompter.h"
#include "platform/com/Activation.h"
#include "workbench/shell/qt/FrmDebugForm.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/FrmScript.h"
#include "workbench/shell/qt/FrmSessionSel.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/qt/KXTraceFrame.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/vbs/VbsEngine.h"
#include "workbench/shell/qt/W6Terminal.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/qt/OrvVirtualEd.h"
#include "appmodel/PluginModules.h"

namespace {

using namespace orv;

constexpr int kScreenTimeoutMs = 10000;
constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 760;
constexpr const char* kNoDisplayPicture = "kilnex.png";

bool NoDisplay() {
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM");
}

// The node classes, then the plug-in modules beside the program, which add theirs to the
// registry (each skipped one logs why).
void StartHostModel() {
    BuildNodeRegistry();
    LoadPluginModules();
}

// Runs the event loop and the dispatcher until done holds; false when the time passes first
// or the session drops.
bool PumpUntil(const std::function<bool()>& done, const TOrvComApi& session) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (!session.IsConnected() || clock.elapsed() >= kScreenTimeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        Dispatcher::ProcessPending();
        QThread::msleep(5);
    }
    return true;
}

// Until a new screen is in, the keyboard free, and the emulator shows it.
bool AwaitScreen(TOrvComApi& session, const TOrvScreen& screen, std::int32_t before) {
    return PumpUntil(
        [&] {
            return session.ScreenCounter() > before && !session.GetIsLocked() && !session.IsScreenEmpty() &&
                   screen.Grid().GetFields() == session.GetHostFields();
        },
        session);
}

int Fail(const TOrvComApi& session, const char* fallback) {
    const std::string text = session.LastErrMsg();
    std::fprintf(stderr, "kilnex: %s\n", text.empty() ? fallback : text.c_str());
    return 1;
}

bool IsListed(const TW6Terminal& terminal, const std::string& name) {
    for (const auto& [entry, session] : terminal.ConnectionList())
        if (SameText(entry, name)) return true;
    return false;
}

// The --connect and --keys steps; 0 when the last screen is shown.
int ConnectAndType(TfrmMain& window, const KilnexOptions& options) {
    TW6Terminal& terminal = *window.Terminal();
    if (!IsListed(terminal, options.connect)) {
        std::fprintf(stderr, "kilnex: no connection named %s\n", options.connect.c_str());
        return 1;
    }
    window.ConnectLive(options.connect);
    TOrvComApi& session = *terminal.Session();
    if (!session.IsConnected()) return Fail(session, "the connection failed");
    TOrvEmulator& screen = terminal.Emulator();
    if (!AwaitScreen(session, screen, 0)) return Fail(session, "no screen came in time");
    for (const std::string& keys : options.keys) {
        const std::int32_t before = session.ScreenCounter();
        try {
            screen.SendKeys(keys);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kilnex: %s\n", e.what());
            return 1;
        }
        if (!AwaitScreen(session, screen, before)) return Fail(session, "no screen came in time");
    }
    return 0;
}

// What an unattended run does with a box that would wait for a person: a line of standard
// error (its text on one line), and a question counts as cancelled. Each line is counted: a
// run that turned a box into a line ends with status 1.
class LinePrompter : public Prompter {
public:
    void ShowError(const std::string& /*caption*/, const std::string& text) override { Line(text); }
    PromptAnswer MessageBox(std::string_view /*caption*/, std::string_view text, PromptButtons buttons,
                            PromptIcon /*icon*/) override {
        Line(text);
        return UnansweredBox(buttons);
    }
    bool InputQuery(std::string_view caption, std::string_view prompt, std::string& /*value*/) override {
        Line(std::string(caption) + ": " + std::string(prompt) + " (nobody is there to answer)");
        return false;
    }
    bool FileName(FileDialogKind kind, std::string_view /*defaultExt*/, std::string_view /*filter*/,
                  const std::string& /*initialDir*/, std::string& /*fileName*/) override {
        Line(kind == FileDialogKind::Open ? "a file to open was asked for (nobody is there to answer)"
                                          : "a file to save into was asked for (nobody is there to answer)");
        return false;
    }
    bool ChooseFolder(std::string_view title, std::string& /*folder*/) override {
        Line(std::string(title) + " (nobody is there to answer)");
        return false;
    }

    void Line(std::string_view text) {
        std::string line;
        for (const char c : text) {
            if (c != '\r') line += c == '\n' ? ' ' : c;
        }
        std::fprintf(stderr, "kilnex: %s\n", line.c_str());
        ++m_lines;
    }
    int Lines() const { return m_lines; }

private:
    int m_lines = 0;
};

// "Save Screen &as" answered with one file; its failure goes to standard error.
class SaveScreenPrompter final : public LinePrompter {
public:
    explicit SaveScreenPrompter(std::string file) : m_file(std::move(file)) {}
    bool FileName(FileDialogKind /*kind*/, std::string_view /*defaultExt*/, std::string_view /*filter*/,
                  const std::string& /*initialDir*/, std::string& fileName) override {
        fileName = m_file;
        return true;
    }

private:
    std::string m_file;
};

// A prompter plugged for a scope (none: the plugged one stays).
class PluggedPrompter final {
public:
    explicit PluggedPrompter(Prompter* prompter) : m_plugged(prompter != nullptr) {
        if (m_plugged) m_previous = SetPrompter(prompter);
    }
    ~PluggedPrompter() {
        if (m_plugged) SetPrompter(m_previous);
    }
    PluggedPrompter(const PluggedPrompter&) = delete;
    PluggedPrompter& operator=(const PluggedPrompter&) = delete;

private:
    bool m_plugged;
    Prompter* m_previous = nullptr;
};

// The --save-screen step.
int SaveScreen(TfrmMain& window, const std::string& fileName) {
    SaveScreenPrompter answer(fileName);
    const PluggedPrompter plugged(&answer);
    return window.actFileSaveScreenAsExecute() ? 0 : 1;
}

// The --trace-file step; 0 when the file is shown.
int OpenTraceFile(TfrmMain& window, const std::string& fileName) {
    const TKXTraceFrame& trace = *window.TraceFrame();
    if (!window.OpenTraceFile(fileName)) {
        std::fprintf(stderr, "kilnex: cannot open %s: %s\n", fileName.c_str(), trace.LastError().c_str());
        return 1;
    }
    if (!trace.LastWarning().empty()) std::fprintf(stderr, "kilnex: %s: %s\n", fileName.c_str(), trace.LastWarning().c_str());
    return 0;
}

// The --save-trace step.
int SaveTrace(TfrmMain& window, const std::string& fileName) {
    if (fileName.empty() || window.TraceFrame()->SaveTraceTo(fileName)) return 0;
    std::fprintf(stderr, "kilnex: cannot write %s\n", fileName.c_str());
    return 1;
}

// The --session picker: the first row whose name holds text; while there is none, the list
// is asked for again every half second until the bound, then Cancel.
class SessionByText final {
public:
    explicit SessionByText(std::string text) : m_text(std::move(text)) { m_clock.start(); }

    int operator()(TfSessionSel& dialog) {
        QTreeWidget* list = dialog.lvSessions();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0).toStdString().find(m_text) == std::string::npos) continue;
            list->setCurrentItem(list->topLevelItem(i));
            m_chosen = true;
            return QDialog::Accepted;
        }
        if (m_clock.elapsed() >= kBoundMs) return QDialog::Rejected;
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < kAgainMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        return kSessionListAgain;
    }
    bool Chosen() const { return m_chosen; }

private:
    static constexpr int kAgainMs = 500;
    static constexpr int kBoundMs = 30000;
    std::string m_text;
    QElapsedTimer m_clock;
    bool m_chosen = false;
};

// The --follow and --session steps; with wait, until the followed connection ends. 0 when it
// connected (and, with --session, a session was chosen).
int FollowTrace(TfrmMain& window, const KilnexOptions& options, LinePrompter* lines) {
    TKXTraceFrame& trace = *window.TraceFrame();
    const auto& names = trace.Connections();
    if (std::find(names.begin(), names.end(), options.follow) == names.end()) {
        std::fprintf(stderr, "kilnex: no trace connection named %s\n", options.follow.c_str());
        return 1;
    }
    const bool wait = lines != nullptr;
    auto picker = std::make_shared<SessionByText>(options.session.value_or(std::string()));
    if (options.session) {
        SetSessionPicker([picker](TfSessionSel& dialog) { return (*picker)(dialog); });
    } else if (lines) {
        // The picker would wait for a person.
        SetSessionPicker([lines, name = options.follow](TfSessionSel&) {
            lines->Line("the trace connection " + name + " lists sessions to choose from; --session TEXT picks one");
            return static_cast<int>(QDialog::Rejected);
        });
    }
    window.ConnectTrace(options.follow);
    if (!wait) return 0;
    bool connected = false;
    while (trace.IsActive()) {
        connected = connected || trace.IsConnected();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        Dispatcher::ProcessPending();
        QThread::msleep(2);
    }
    if (!connected) return 1;
    if (options.session && !picker->Chosen()) {
        std::fprintf(stderr, "kilnex: no session holding \"%s\" was listed\n", options.session->c_str());
        return 1;
    }
    return 0;
}

// The script view's Run for --run; 1 when the script failed.
int RunScript(TfrmMain& window) {
    TScriptFrame& view = *window.ScriptFrame();
    view.RunOrStop();
    return view.LastFailure().empty() ? 0 : 1;
}

// The --dump and --replay steps; 1 when the file does not open, lists no dump or lacks an entry.
int ReplayDump(TfrmMain& window, const KilnexOptions& options) {
    window.actFileReadDumpExecute();
    TDebugForm& viewer = *window.DumpForm();
    if (!viewer.OpenFile(options.dumpFile)) return 1;
    if (viewer.DumpList()->count() == 0) {
        std::fprintf(stderr, "kilnex: %s holds no dump of received data\n", options.dumpFile.c_str());
        return 1;
    }
    for (const int entry : options.replay) {
        if (entry > viewer.DumpList()->count()) {
            std::fprintf(stderr, "kilnex: %s lists %d dumps, no dump %d\n", options.dumpFile.c_str(),
                         viewer.DumpList()->count(), entry);
            return 1;
        }
        viewer.DumpList()->setCurrentRow(entry - 1);
        viewer.ShowEntry();
        viewer.ReplayEntry();
        QApplication::processEvents();
        Dispatcher::ProcessPending();
    }
    return 0;
}

// The --templates step: the folder and each of its templates checked against the screen shown,
// then the designer on; 1 when the folder is not there or a template does not load.
int StartTemplates(TfrmMain& window, const std::string& folder) {
    const auto checked = TOrvXmlTemplate::CreateForFolder(folder);
    checked->SetSession(window.Terminal()->Session());
    const std::vector<std::string> faults = checked->CheckFolder();
    for (const std::string& fault : faults) std::fprintf(stderr, "kilnex: templates: %s\n", fault.c_str());
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return 1;
    window.StartDesigner(folder);
    return faults.empty() ? 0 : 1;
}

// The steps of the command line before the picture or the event loop, in their order. An
// unattended run ends at the first that fails, or that turned a box into a line.
int RunSteps(TfrmMain& window, const KilnexOptions& options, LinePrompter* lines) {
    const bool unattended = lines != nullptr;
    const auto ended = [&](int status) { return unattended && (status != 0 || lines->Lines() > 0); };
    const auto failure = [&](int status) { return status != 0 ? status : 1; };
    int status = 0;
    if (!options.traceFile.empty() && OpenTraceFile(window, options.traceFile) != 0 &&
        (unattended || !options.saveTrace.empty()))
        return 1;
    if (!options.script.empty()) {
        window.ShowTab("Scripting");
        if (!window.ScriptFrame()->LoadFile(options.script) && unattended) return 1;
    }
    if (!options.connect.empty()) status = ConnectAndType(window, options);
    if (ended(status)) return failure(status);
    if (!options.follow.empty()) status = FollowTrace(window, options, lines);
    if (ended(status)) return failure(status);
    if (!options.dumpFile.empty()) status = ReplayDump(window, options);
    if (ended(status)) return failure(status);
    if (!options.templates.empty()) status = StartTemplates(window, std::filesystem::absolute(options.templates).string());
    if (ended(status)) return failure(status);
    if (!options.script.empty()) {
        // Connecting brought the live view to the front, whatever tab the bar shows.
        window.ShowTab("Scripting");
        window.ShowScriptingView();
    }
    if (options.run && status == 0) status = RunScript(window);
    if (ended(status)) return failure(status);
    if (!options.view.empty() && !window.ShowTab(options.view) && !window.ShowPanel(options.view)) {
        std::fprintf(stderr, "kilnex: no tab or panel named %s\n", options.view.c_str());
        if (unattended) return 1;
    }
    if (!options.saveScreen.empty()) status = SaveScreen(window, options.saveScreen);
    if (ended(status)) return failure(status);
    return status;
}

// The window as grabbed, with the dump viewer, a window of its own, below it.
QImage Picture(TfrmMain& window) {
    window.Terminal()->Emulator().FlushRepaint();
    window.SnapshotFrame()->ScreenSnapshot()->FlushRepaint();
    const QImage main = window.grab().toImage();
    TDebugForm* viewer = window.DumpForm();
    if (viewer == nullptr || !viewer->isVisible()) return main;
    const QImage dump = viewer->grab().toImage();
    QImage both(std::max(main.width(), dump.width()), main.height() + dump.height(), QImage::Format_RGB32);
    both.fill(window.palette().color(QPalette::Window));
    QPainter painter(&both);
    painter.drawImage(0, 0, main);
    painter.drawImage(0, main.height(), dump);
    return both;
}

int Run(QApplication& app, const KilnexOptions& options, const std::vector<std::string>& arguments) {
    // The stores take a relative name from the library's folder, not from the current one.
    const std::string folder =
        options.profiles.empty() ? UserRegistry::ConfigFolder() : std::filesystem::absolute(options.profiles).string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Before the window: its making reads the stores, which may complain.
    const bool unattended = !options.screenshot.empty();
    LinePrompter lines;
    const PluggedPrompter plugged(unattended ? &lines : nullptr);
    struct PickerBack {
        ~PickerBack() { SetSessionPicker({}); }
    } pickerBack;
    TfrmMain window(KilnexSettings::Default(), folder, arguments);
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    const int status = RunSteps(window, options, unattended ? &lines : nullptr);
    if (!unattended) {
        const int result = app.exec();
        return SaveTrace(window, options.saveTrace) != 0 ? 1 : result;
    }
    if (status != 0) return status;
    if (window.Splash()) window.Splash()->hide();
    QApplication::processEvents();
    if (!Picture(window).save(QString::fromStdString(options.screenshot), "PNG")) {
        std::fprintf(stderr, "kilnex: cannot write %s\n", options.screenshot.c_str());
        return 1;
    }
    if (SaveTrace(window, options.saveTrace) != 0) return 1;
    return lines.Lines() > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto read = KilnexProgram().Read(argc, argv, status, FillKilnexOptions);
    if (!read) return status;
    KilnexOptions options = *read;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (NoDisplay()) {
        if (options.screenshot.empty()) options.screenshot = kNoDisplayPicture;
        std::printf("No display available: writing the workbench to %s\n", options.screenshot.c_str());
        std::fflush(stdout);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    Dispatcher::SetMainThread();
    // Every argument is the program's: Qt is handed the program's name alone.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    activex::QtProgramPieces pieces;
    // The model editor lies above the library's plug, so the program installs it.
    InstallVirtualEditor();
    StartHostModel();
    script::RegisterScriptMembers();
    script::RegisterJScriptEngine();
    script::vbs::RegisterVBScriptEngine();
    // Scripts make the runtime's registered classes by ProgID (CreateObject) on this thread.
    com::CoInitialize(nullptr);
    struct Uninitialize {
        ~Uninitialize() { com::CoUninitialize(); }
    } uninitialize;
    try {
        return Run(app, options, arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kilnex: %s\n", e.what());
        return 1;
    }
}
