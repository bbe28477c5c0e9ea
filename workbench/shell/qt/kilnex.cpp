// kilnex: the workbench.
//
//   kilnex [/DUMP] [--profiles DIR] [--connect NAME] [--keys TEXT]... [--script FILE [--run]]
//          [--view TAB] [--screenshot FILE] [--trace-file FILE] [--save-trace FILE]
//          [--save-screen FILE] [--dump FILE [--replay N]...] [--follow NAME [--session TEXT]]
//          [--templates DIR]
//
// The six profile stores ("Connections.xml" and the rest) live in DIR, else in the user's
// configuration folder. --connect connects the stored connection NAME at the start (an unknown
// name is an error on standard error); after its first screen each --keys string is typed by
// the emulator's SendKeys and the next screen awaited. --view shows the tab of that caption.
// --script loads FILE into the script view and brings the "Scripting" tab to the front; --run
// runs it once the connection is up, before --view and --screenshot act (with --screenshot a
// script failure goes to standard error and ends with status 1).
// --screenshot grabs the window after the last screen into the PNG FILE and ends (status 0;
// 1 when the connection fails or a screen does not come in time). With no display at all the
// picture goes to kilnex.png. "/DUMP" offers "Read Dump " in the File menu; with it, --dump
// opens the dump viewer on FILE at the start, bound to the terminal's current session, and each
// --replay N replays the Nth listed entry in turn, as a click and "&Procesar DS" would (after
// --connect and --keys, before --script and --view).
// --trace-file opens the trace file FILE at the start, as "Open" does (a file that does not
// open goes to standard error; with --screenshot or --save-trace the status is 1).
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
// selects the template that fits the screen (a template that does not load goes to standard
// error).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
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

int Usage() {
    std::fprintf(stderr,
                 "usage: kilnex [/DUMP] [--profiles DIR] [--connect NAME] [--keys TEXT]... [--view TAB] "
                 "[--script FILE [--run]] [--screenshot FILE] [--trace-file FILE] [--save-trace FILE]\n"
                 "       [--save-screen FILE] [--dump FILE [--replay N]...] [--follow NAME [--session TEXT]]\n"
                 "       [--templates DIR]\n");
    return 2;
}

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

// Failures of an unattended run as lines of standard error instead of boxes.
class ErrorLinePrompter : public Prompter {
public:
    void ShowError(const std::string& /*caption*/, const std::string& text) override { Line(text); }

protected:
    static void Line(std::string_view text) {
        std::string line;
        for (const char c : text) {
            if (c != '\r') line += c == '\n' ? ' ' : c;
        }
        std::fprintf(stderr, "kilnex: %s\n", line.c_str());
    }
};

// The trace viewer's boxes too (a failed connect, a list that does not read).
class BoxLinePrompter final : public ErrorLinePrompter {
public:
    PromptAnswer MessageBox(std::string_view /*caption*/, std::string_view text, PromptButtons buttons,
                            PromptIcon /*icon*/) override {
        Line(text);
        return UnansweredBox(buttons);
    }
};

// "Save Screen &as" answered with one file; its failure goes to standard error.
class SaveScreenPrompter final : public ErrorLinePrompter {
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

// The --save-screen step.
int SaveScreen(TfrmMain& window, const std::string& fileName) {
    SaveScreenPrompter answer(fileName);
    Prompter* shown = SetPrompter(&answer);
    const bool saved = window.actFileSaveScreenAsExecute();
    SetPrompter(shown);
    return saved ? 0 : 1;
}

// The --trace-file step; 0 when the file is shown.
int OpenTraceFile(TfrmMain& window, const std::string& fileName) {
    if (window.OpenTraceFile(fileName)) return 0;
    std::fprintf(stderr, "kilnex: cannot open %s: %s\n", fileName.c_str(), window.TraceFrame()->LastError().c_str());
    return 1;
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
int FollowTrace(TfrmMain& window, const KilnexOptions& options, bool wait) {
    TKXTraceFrame& trace = *window.TraceFrame();
    const auto& names = trace.Connections();
    if (std::find(names.begin(), names.end(), options.follow) == names.end()) {
        std::fprintf(stderr, "kilnex: no trace connection named %s\n", options.follow.c_str());
        return 1;
    }
    auto picker = std::make_shared<SessionByText>(options.session.value_or(std::string()));
    if (options.session) SetSessionPicker([picker](TfSessionSel& dialog) { return (*picker)(dialog); });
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
int RunScript(TfrmMain& window, bool unattended) {
    TScriptFrame& view = *window.ScriptFrame();
    ErrorLinePrompter lines;
    Prompter* shown = unattended ? SetPrompter(&lines) : nullptr;
    view.RunOrStop();
    if (unattended) SetPrompter(shown);
    return view.LastFailure().empty() ? 0 : 1;
}

// The --dump and --replay steps; 1 when the file or an entry is missing.
int ReplayDump(TfrmMain& window, const KilnexOptions& options) {
    window.actFileReadDumpExecute();
    TDebugForm& viewer = *window.DumpForm();
    ErrorLinePrompter lines;
    Prompter* shown = options.screenshot.empty() ? nullptr : SetPrompter(&lines);
    const bool opened = viewer.OpenFile(options.dumpFile);
    if (!options.screenshot.empty()) SetPrompter(shown);
    if (!opened) return 1;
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

int Run(QApplication& app, const KilnexOptions& options, const std::vector<std::string>& arguments) {
    // The stores take a relative name from the library's folder, not from the current one.
    const std::string folder =
        options.profiles.empty() ? UserRegistry::ConfigFolder() : std::filesystem::absolute(options.profiles).string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    TfrmMain window(KilnexSettings::Default(), folder, arguments);
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    int status = 0;
    const bool unattended = !options.screenshot.empty() || !options.saveTrace.empty();
    if (!options.traceFile.empty() && OpenTraceFile(window, options.traceFile) != 0 && unattended) return 1;
    if (!options.script.empty()) {
        window.ShowTab("Scripting");
        if (!window.ScriptFrame()->LoadFile(options.script) && !options.screenshot.empty()) return 1;
    }
    if (!options.connect.empty()) status = ConnectAndType(window, options);
    if (status != 0 && !options.screenshot.empty()) return status;
    if (!options.follow.empty()) {
        BoxLinePrompter lines;
        Prompter* shown = options.screenshot.empty() ? nullptr : SetPrompter(&lines);
        status = FollowTrace(window, options, !options.screenshot.empty());
        if (!options.screenshot.empty()) SetPrompter(shown);
    }
    if (status != 0 && !options.screenshot.empty()) return status;
    if (!options.dumpFile.empty()) status = ReplayDump(window, options);
    if (status != 0 && !options.screenshot.empty()) return status;
    if (!options.templates.empty()) {
        // A template that does not load is a line on standard error; the picture still comes.
        BoxLinePrompter lines;
        Prompter* shown = options.screenshot.empty() ? nullptr : SetPrompter(&lines);
        window.StartDesigner(std::filesystem::absolute(options.templates).string());
        if (!options.screenshot.empty()) SetPrompter(shown);
    }
    if (!options.script.empty()) {
        // Connecting brought the live view to the front, whatever tab the bar shows.
        window.ShowTab("Scripting");
        window.ShowScriptingView();
    }
    if (options.run && status == 0) status = RunScript(window, !options.screenshot.empty());
    if (status != 0 && !options.screenshot.empty()) return status;
    if (!options.view.empty() && !window.ShowTab(options.view)) {
        std::fprintf(stderr, "kilnex: no tab named %s\n", options.view.c_str());
        if (!options.screenshot.empty()) return 1;
    }
    if (!options.saveScreen.empty()) {
        status = SaveScreen(window, options.saveScreen);
        if (status != 0 && !options.screenshot.empty()) return status;
    }
    if (options.screenshot.empty()) {
        const int result = app.exec();
        return SaveTrace(window, options.saveTrace) != 0 ? 1 : result;
    }
    if (window.Splash()) window.Splash()->hide();
    QApplication::processEvents();
    window.Terminal()->Emulator().FlushRepaint();
    window.SnapshotFrame()->ScreenSnapshot()->FlushRepaint();
    const QImage picture = window.grab().toImage();
    if (!picture.save(QString::fromStdString(options.screenshot), "PNG")) {
        std::fprintf(stderr, "kilnex: cannot write %s\n", options.screenshot.c_str());
        return 1;
    }
    return SaveTrace(window, options.saveTrace);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto options = ParseKilnexArguments(arguments);
    if (!options) return Usage();
    if (NoDisplay()) {
        std::printf("No display available: writing the workbench to %s\n", kNoDisplayPicture);
        std::fflush(stdout);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (options->screenshot.empty()) options->screenshot = kNoDisplayPicture;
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
        return Run(app, *options, arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kilnex: %s\n", e.what());
        return 1;
    }
}
