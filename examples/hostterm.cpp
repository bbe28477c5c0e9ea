// hostterm: a window showing a live host's screens, or a picture of them without a display.
//
//   hostterm [--type 3270|5250|xmlvirtual] [--model NAME] [--keys TEXT]... [--style NAME] [--store FILE]
//            [--show hotspots|xmlvirtual|transfer]
//            [--screenshot FILE] [--timeout MS] [TARGET | --profile FILE NAME]
//            [--trace-viewer]
//
// TARGET, --profile and --model are as in hostscreen; with neither TARGET nor --profile (as the
// desktop's menu starts it) the connection dialog asks for the host, and Cancel ends with 0. After the first screen each --keys
// string is typed by the emulator's SendKeys ("{ENTER}" tokens, or '@' mnemonics such as
// "@E") and the next screen awaited. --style names the screen style
// ("[Standard]", "[GUI]", "[Vistrel]", or one kept in the style store). --store FILE: the
// profile store (XML, or a compound file) that keeps named screen styles; without it the
// --profile store keeps them. --screenshot FILE:
// after the last screen the screen panel is grabbed into the PNG FILE and the program ends (0).
// With no display at all the picture goes to the --screenshot FILE, else to hostterm.png, and
// the program says which. Exit status 1 with the session's
// error text when the connection fails or a screen does not come in time, 2 for a usage error.
// The window's Screen menu prints the screen on the default CUPS printer (a failure shows in
// a message box) and opens "Screen Properties". Session > Connection... edits the connection
// in the connection dialog and reconnects after OK; Help > About shows the about box. A TLS
// host whose certificate has a fault shows the certificate form; a client key with a
// password asks for it.
// Keyboard > Keyboard mapping... opens the keyboard-map editor on the keyboards of the
// session's kind, kept in the style store when there is one.
// Tools > Trace Viewer (or --trace-viewer) shows the session's trace as an event tree beside
// the window; with --screenshot its picture goes to FILE with "-trace" before the extension.
// Screen > Hot Spots... edits the session's hotspot set ("Hot Spots Settings"; its named sets
// live in the --store or --profile store). --type xmlvirtual plays recorded screens: TARGET is
// the start file (resources/demo/screens/001.xml), Session > Connection... opens the virtual
// host's connection editor and plays again from the start file chosen. --show NAME opens that
// editor over the first screen ("hotspots", "xmlvirtual"); with --screenshot the picture is of
// the editor instead.
// Transfer > File Transfer... (3270 only) opens "File Transfer Settings" and runs the transfer
// it starts, with the progress box; its definitions are kept in the profile store. A transfer
// the host did not start is reported with the first lines of the screen it showed instead.
// --show transfer
// opens that form once the screens are up; with --screenshot the picture is the
// form's instead.
// The screen is the emulator's: it shows the host cursor, and the keyboard lock and 5250
// operator errors on the message line; the mouse selects and Edit > Copy copies.
// It is a terminal: keys typed go through the built-in keyboards (or those of the store of
// --store or --profile) to the host, Ctrl+A/C/N/X/V/Z/P are the clipboard, undo and print
// shortcuts, and the status bar shows the operator information. Terminal > Connect,
// Disconnect, Print and Quit.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activex/qt/QtPlug.h"
#include "automation/hotspots/OrvHotspots.h"
#include "automation/qt/OrvHotSpotsDlg.h"
#include "automation/qt/OrvXmlVirtualEd.h"
#include "automation/xml/OrvXmlVirtual.h"
#include "automation/qt/OrvIndFileSettings.h"
#include "automation/transfer/OrvIndFile.h"
#include "automation/transfer/TransferFailure.h"
#include "engine/qt/FrmAbout.h"
#include "engine/qt/SessionForms.h"
#include "examples/ExampleSession.h"
#include "examples/ProgramOptions.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvStatusBar.h"
#include "emulator/qt/WindowTitle.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/codepage/OrvTables.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
// The trace needs the session class complete.
#include "automation/OrvTrace.h"
#include "automation/qt/FrmTrace.h"
#include "platform/CompoundStorage.h"
#include "platform/Component.h"
#include "platform/Dispatcher.h"

namespace {

using namespace orv;
using namespace orv::examples;

constexpr int kDefaultTimeoutMs = 10000;
constexpr int kWindowWidth = 980;
constexpr int kWindowHeight = 560;
constexpr const char* kNoDisplayPicture = "hostterm.png";
constexpr const char* kVirtualType = "xmlvirtual";
// The editors --show opens.
constexpr const char* kShowHotspots = "hotspots";
constexpr const char* kShowVirtual = "xmlvirtual";
constexpr const char* kShowTransfer = "transfer";
constexpr std::array<const char*, 3> kShowNames{kShowHotspots, kShowVirtual, kShowTransfer};

struct Options {
    std::string type = "3270";
    std::string model;
    std::vector<std::string> keys;
    std::string style;
    std::string screenshot;
    int timeoutMs = kDefaultTimeoutMs;
    std::string target;
    std::string profileFile;
    std::string profileName;
    std::string store;
    bool traceViewer = false;
    std::string show;
    bool askTarget = false;  // started bare, as from the desktop's menu: the connection dialog asks
};

const ProgramOptions kOptions{
    .name = "hostterm",
    .operands = "[TARGET | --profile FILE NAME]",
    .about = "A terminal window on a host's screens, or without a display a picture of them (hostterm.png).\n"
             "TARGET is HOST[:PORT] or a connection string; with --type xmlvirtual the start file of recorded screens.\n"
             "With neither TARGET nor --profile, on a display, the connection dialog asks for the host first.",
    .options = {
        {"--type", "3270|5250|xmlvirtual", "the session's kind (3270); xmlvirtual plays recorded screens"},
        {"--model", "NAME", "the terminal type, in place of the session's or the profile's"},
        {"--profile", "FILE NAME", "loads the profile NAME of the profile store FILE instead of a TARGET"},
        {"--keys", "TEXT", "types TEXT after the first screen (\"{ENTER}\" tokens, \"@E\" mnemonics); again for more"},
        {"--style", "NAME", "the screen style (\"[Standard]\", \"[GUI]\", \"[Vistrel]\" or one of the store)"},
        {"--store", "FILE", "the profile store that keeps screen styles, keyboards and hotspot sets"},
        {"--show", "hotspots|xmlvirtual|transfer", "opens that editor over the first screen"},
        {"--screenshot", "FILE", "grabs the window (or the editor) into the PNG FILE after the last screen and ends"},
        {"--timeout", "MS", "how long to wait for the connection and each screen (10000)"},
        {"--trace-viewer", "", "shows the session's trace beside the window"},
    },
};

bool PersonAtDisplay();

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const CommandLine& line, Options& options) {
    for (const GivenOption& given : line.options) {
        const std::string& name = given.name;
        const std::string& value = given.values.empty() ? name : given.values.front();
        if (name == "--type") options.type = value;
        if (name == "--model") options.model = value;
        if (name == "--keys") options.keys.push_back(value);
        if (name == "--style") options.style = value;
        if (name == "--screenshot") options.screenshot = value;
        if (name == "--store") options.store = value;
        if (name == "--trace-viewer") options.traceViewer = true;
        if (name == "--show") {
            if (std::find_if(kShowNames.begin(), kShowNames.end(), [&](const char* show) { return value == show; }) ==
                kShowNames.end()) {
                return "--show takes hotspots, xmlvirtual or transfer, not \"" + value + "\"";
            }
            options.show = value;
        }
        if (name == "--timeout") {
            if (auto why = ReadNumber(given, 1, 3600000, options.timeoutMs)) return why;
        }
    }
    // Only a person at a display can be asked; a picture run or recorded screens need their TARGET.
    options.askTarget = line.operands.empty() && !line.Has("--profile") && options.type != kVirtualType &&
                        options.screenshot.empty() && PersonAtDisplay();
    if (options.askTarget) return std::nullopt;
    if (auto why = ReadTarget(line, options.target, options.profileFile, options.profileName)) return why;
    if (options.type != "3270" && options.type != "5250" && options.type != kVirtualType)
        return "--type takes 3270, 5250 or xmlvirtual, not \"" + options.type + "\"";
    // A played session has a start file, no profile, and pages only through its own keys.
    if (options.type == kVirtualType && (!options.profileFile.empty() || !options.keys.empty()))
        return std::string("--type xmlvirtual plays its start file, without --profile or --keys");
    if (options.show == kShowVirtual && options.type != kVirtualType)
        return std::string("--show xmlvirtual needs --type xmlvirtual");
    return std::nullopt;
}

bool NoDisplay() {
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM");
}

// A display someone looks at: not Qt's offscreen or minimal platform, where no one could answer.
bool PersonAtDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view name = platform != nullptr ? platform : "";
    return !NoDisplay() && !name.starts_with("offscreen") && !name.starts_with("minimal");
}

// Runs the event loop and the dispatcher until done holds: false when timeoutMs pass first, or
// when a session is given and it drops.
bool PumpUntil(const std::function<bool()>& done, const TOrvComApi* session, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if ((session != nullptr && !session->IsConnected()) || clock.elapsed() >= timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        Dispatcher::ProcessPending();
        QThread::msleep(5);
    }
    return true;
}

// Until the session shows a new screen and the keyboard is free.
bool AwaitScreen(TOrvComApi& session, std::int32_t before, bool first, int timeoutMs) {
    return PumpUntil(
        [&] { return session.ScreenCounter() > before && !session.GetIsLocked() && !(first && session.IsScreenEmpty()); },
        &session, timeoutMs);
}

// Until the emulator shows the session's current screen: the session counts a screen before
// the emulator is told of it.
bool AwaitShown(TOrvComApi& session, const TOrvScreen& screen, int timeoutMs) {
    return PumpUntil([&] { return screen.Grid().GetFields() == session.GetHostFields(); }, &session, timeoutMs);
}

// A played screen does not count in the session's history: the start screen is asked for once
// the grant reaches this thread, and then its loader says when it is shown.
bool AwaitPlayed(TOrvXmlVirtual& session, int timeoutMs) {
    if (!PumpUntil([&] { return !session.CurrentScreen().empty(); }, nullptr, timeoutMs)) return false;
    if (!session.WaitForLoads(timeoutMs)) return false;
    QApplication::processEvents();
    Dispatcher::ProcessPending();
    return true;
}

int Fail(TOrvComApi& session, const char* fallback) {
    const std::string text = session.LastErrMsg();
    std::fprintf(stderr, "hostterm: %s\n", text.empty() ? fallback : text.c_str());
    return 1;
}

int DisplayPageOf(const TOrvComApi& session) {
    const CodePageResource* page = FindCodePageResource(session.CodePage());
    return page != nullptr ? page->DisplayCodePage : 1252;
}

void Warn(QWidget* parent, const char* caption, const std::string& text) {
    QMessageBox::warning(parent, QString::fromLatin1(caption), QString::fromLocal8Bit(text.c_str()));
}

// Runs action; a failure shows in a box titled caption.
void WarnOnFailure(QWidget* parent, const char* caption, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        Warn(parent, caption, e.what());
    }
}

// Connects the session; when it cannot, a box titled caption says why.
bool ConnectOrWarn(QWidget* parent, TOrvComApi& session, const char* caption, int timeoutMs) {
    if (session.ConnectAndWait(timeoutMs)) return true;
    Warn(parent, caption, session.LastErrMsg());
    return false;
}

// Screen > Print: the whole screen on the default printer.
QMenu* AddPrintMenu(QMainWindow& main, TOrvScreen& screen) {
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("&Screen"));
    QAction* print = menu->addAction(QStringLiteral("&Print"));
    print->setShortcut(QKeySequence::Print);
    QObject::connect(print, &QAction::triggered, &main,
                     [&main, &screen] { WarnOnFailure(&main, "Print", [&screen] { screen.PrintScreen(); }); });
    return menu;
}

// Screen > Screen properties...: the style dialog; its boxes come through the Qt prompter.
void AddPropertiesMenu(QMenu& menu, TOrvScreen& screen) {
    QAction* properties = menu.addAction(QStringLiteral("Screen properties..."));
    QObject::connect(properties, &QAction::triggered, &screen, [&screen] { screen.ShowEditor(); });
}

// Session > Connection...: the dialog edits the session; after OK it connects again with the
// new settings.
void AddConnectionMenus(QMainWindow& main, TOrvTelnet& session, TOrvScreen& screen, int timeoutMs) {
    QAction* edit = main.menuBar()->addMenu(QStringLiteral("Sess&ion"))->addAction(QStringLiteral("&Connection..."));
    QObject::connect(edit, &QAction::triggered, &main, [&main, &session, &screen, timeoutMs] {
        if (!ExecuteConnectionDialog(session, &main)) return;
        main.setWindowTitle(QString::fromLocal8Bit(TerminalWindowTitle(session, "hostterm")));
        session.Disconnect();
        if (!ConnectOrWarn(&main, session, "Connection", timeoutMs)) return;
        screen.SetDisplayCodePage(DisplayPageOf(session));
    });
}

// Help > About, the last menu.
void AddHelpMenu(QMainWindow& main) {
    QAction* about = main.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    QObject::connect(about, &QAction::triggered, &main, [&main] {
        TfrmAbout box(&main);
        box.Execute();
    });
}

// Tools > Trace Viewer: the session's records as an event tree beside the window, its screens
// and inputs in the viewer's own emulator; --trace-viewer opens it at the start. With
// --screenshot FILE the viewer's picture goes to FILE with "-trace" before the extension.
void AddTraceViewerMenu(QMainWindow& main, TOrvComApi& session, const Options& options) {
    // Owns the trace for the window's life; the trace's end frees its viewer window.
    class TraceHolder final : public QObject {
    public:
        TraceHolder(QObject* parent, std::string picture) : QObject(parent), m_picture(std::move(picture)) {}
        ~TraceHolder() override {
            QWidget* viewer = Viewer();
            if (!m_picture.empty() && viewer && !viewer->grab().save(QString::fromStdString(m_picture), "PNG")) {
                std::fprintf(stderr, "hostterm: cannot write %s\n", m_picture.c_str());
            }
        }
        static QWidget* Viewer() {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (dynamic_cast<TfrmTrace*>(widget) && widget->isVisible()) return widget;
            }
            return nullptr;
        }
        TOrvTrace trace;

    private:
        std::string m_picture;
    };
    InstallTraceViewer();
    std::string picture;
    if (options.traceViewer && !options.screenshot.empty()) {
        const std::filesystem::path path(options.screenshot);
        picture = (path.parent_path() / (path.stem().string() + "-trace" + path.extension().string())).string();
    }
    auto* holder = new TraceHolder(&main, picture);
    holder->trace.SetOrvCom(&session);
    const auto open = [&main, holder] {
        holder->trace.ShowTrace();
        // Beside the main window once that has its place.
        QTimer::singleShot(0, &main, [&main] {
            auto* viewer = dynamic_cast<TfrmTrace*>(TraceHolder::Viewer());
            if (viewer == nullptr) return;
            viewer->move(main.frameGeometry().topRight() + QPoint(8, 0));
            viewer->KeepOnScreen();
        });
    };
    QAction* show = main.menuBar()->addMenu(QStringLiteral("T&ools"))->addAction(QStringLiteral("Trace Viewer"));
    QObject::connect(show, &QAction::triggered, &main, open);
    // Before connecting, so the viewer sees the connection from its first record.
    if (options.traceViewer) open();
}

// The --show editor over the window: the session's hotspot set, or the virtual host's connection.
QDialog* MakeEditor(const std::string& show, QMainWindow& main, TOrvComApi& session, TOrvHotspots& hotspots) {
    if (show == kShowHotspots) {
        auto* dialog = new TOrvHotSpotsDlg;
        dialog->setParent(&main, dialog->windowFlags());
        dialog->SetHotspots(&hotspots);
        return dialog;
    }
    auto* played = dynamic_cast<TOrvXmlVirtual*>(&session);
    if (played == nullptr) return nullptr;
    auto* editor = new TOrvXmlVirtualEd;
    editor->setParent(&main, editor->windowFlags());
    editor->SetHost(played);
    return editor;
}

// Runs the editor modally; a virtual host whose connection changed plays again from its start.
void RunEditor(QDialog& editor, TOrvComApi& session, int timeoutMs) {
    const std::string before = session.GetConnectionString();
    const bool accepted = editor.exec() == QDialog::Accepted;
    if (!accepted || dynamic_cast<TOrvXmlVirtualEd*>(&editor) == nullptr) return;
    if (session.GetConnectionString() == before && session.IsConnected()) return;
    session.Disconnect();
    ConnectOrWarn(editor.parentWidget(), session, "Connection", timeoutMs);
}

// Screen > Hot Spots... edits the session's hotspot set; for a virtual host Session >
// Connection... its start file and stored connections.
void AddEditorMenus(QMainWindow& main, QMenu& screenMenu, TOrvComApi& session, TOrvHotspots& hotspots, int timeoutMs) {
    QObject::connect(screenMenu.addAction(QStringLiteral("Hot Spots...")), &QAction::triggered, &main,
                     [&main, &session, &hotspots, timeoutMs] {
                         const std::unique_ptr<QDialog> editor(MakeEditor(kShowHotspots, main, session, hotspots));
                         RunEditor(*editor, session, timeoutMs);
                     });
    if (dynamic_cast<TOrvXmlVirtual*>(&session) == nullptr) return;
    QAction* edit = main.menuBar()->addMenu(QStringLiteral("Sess&ion"))->addAction(QStringLiteral("&Connection..."));
    QObject::connect(edit, &QAction::triggered, &main, [&main, &session, &hotspots, timeoutMs] {
        const std::unique_ptr<QDialog> editor(MakeEditor(kShowVirtual, main, session, hotspots));
        if (editor) RunEditor(*editor, session, timeoutMs);
    });
}

// Edit: the clipboard and undo keys the terminal answers, listed so a user finds them.
void AddEditMenu(QMainWindow& main, TOrvEmulator& screen) {
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("&Edit"));
    const auto add = [menu, &screen](const char* text, const QKeySequence& keys, void (*act)(TOrvEmulator&)) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setShortcut(keys);
        QObject::connect(action, &QAction::triggered, &screen, [&screen, act] { act(screen); });
    };
    add("&Undo", QKeySequence::Undo, [](TOrvEmulator& s) { s.Undo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, [](TOrvEmulator& s) { s.Cut(); });
    add("&Copy", QKeySequence::Copy, [](TOrvEmulator& s) { s.Copy(); });
    add("Copy &Append", QKeySequence(Qt::CTRL | Qt::Key_N), [](TOrvEmulator& s) { s.TOrvScreen::CopyAppend(); });
    add("&Paste", QKeySequence::Paste, [](TOrvEmulator& s) { s.Paste(); });
    menu->addSeparator();
    add("Select &All", QKeySequence::SelectAll, [](TOrvEmulator& s) { s.SelectAll(); });
}

// Terminal > Connect, Disconnect, Print (the Screen menu's) and Quit.
void AddTerminalMenu(QMainWindow& main, TOrvComApi& session, TOrvScreen& screen, QAction& print, int timeoutMs) {
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("&Terminal"));
    QAction* connect = menu->addAction(QStringLiteral("&Connect"));
    QObject::connect(connect, &QAction::triggered, &main, [&main, &session, &screen, timeoutMs] {
        if (session.IsConnected()) return;
        if (!ConnectOrWarn(&main, session, "Connect", timeoutMs)) return;
        screen.SetDisplayCodePage(DisplayPageOf(session));
    });
    QAction* disconnect = menu->addAction(QStringLiteral("&Disconnect"));
    QObject::connect(disconnect, &QAction::triggered, &main, [&session] { session.Disconnect(); });
    menu->addAction(&print);
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("&Quit"));
    QObject::connect(quit, &QAction::triggered, &main, [&main] { main.close(); });
}

// Keyboard > Keyboard mapping...: the editor over the keyboards the terminal types with (the
// session's kind), kept in the store when there is one.
void AddKeyboardMenu(QMainWindow& main, TOrvAidHook& keyboard) {
    QAction* edit = main.menuBar()->addMenu(QStringLiteral("&Keyboard"))->addAction(QStringLiteral("Keyboard &mapping..."));
    QObject::connect(edit, &QAction::triggered, &main, [&main, &keyboard] {
        WarnOnFailure(&main, "Keyboard Mapping", [&keyboard] { keyboard.ShowEditor(); });
    });
}

// Transfer > File Transfer...: the settings dialog, then the transfer with its progress box;
// the definitions live in the profile store. A 5250 session has no file transfer: null then.
QAction* AddTransferMenu(QMainWindow& main, TOrvTelnet& session, TOrvIndFile& transfer, TOrvProfiles* store) {
    QAction* action = main.menuBar()->addMenu(QStringLiteral("T&ransfer"))->addAction(QStringLiteral("File Transfer..."));
    if (dynamic_cast<TOrv3270E*>(&session) == nullptr) {
        action->setEnabled(false);
        return nullptr;
    }
    transfer.SetOrvProfiles(store);
    transfer.SetOrvCom(&session);
    QObject::connect(action, &QAction::triggered, &main, [&main, &session, &transfer] {
        try {
            transfer.Run();
        } catch (const std::exception& e) {
            // Read now: the screen the host answered with is what tells why it did not start.
            Warn(&main, "File Transfer", TransferFailureText(e.what(), &session));
        }
    });
    return action;
}

// The transfer's settings dialog alone, for its picture: from the menu it starts a transfer.
std::unique_ptr<QDialog> MakeTransferSettings(QMainWindow& main, TOrvIndFile& transfer) {
    auto dialog = std::make_unique<TOrvIndFileSettings>(&main);
    dialog->SetIndFile(&transfer, IndFileDialogMode::Run);
    dialog->FormShow();
    return dialog;
}

int Run(QApplication& app, TOrvComApi& session, TOrvProfiles* store, const Options& options) {
    TOrvIndFile transfer;
    QMainWindow main;
    main.setWindowTitle(QString::fromLocal8Bit(TerminalWindowTitle(session, "hostterm")));
    auto* window = new TOrvPanel(&main);
    main.setCentralWidget(window);
    // The emulator follows the session's screens and shows its cursor and keyboard lock.
    auto* screen = new TOrvEmulator(window);
    screen->SetOrvProfiles(store);
    TOrvAidHook keyboard;
    keyboard.SetOrvProfiles(store);
    auto* status = new TOrvStatusBar(&main);
    main.statusBar()->addWidget(status, 1);
    if (!options.style.empty()) screen->SetStyleName(options.style);
    screen->Loaded();
    window->Loaded();
    QMenu* screenMenu = AddPrintMenu(main, *screen);
    AddPropertiesMenu(*screenMenu, *screen);
    AddEditMenu(main, *screen);
    auto* telnet = dynamic_cast<TOrvTelnet*>(&session);
    QAction* transferAction = nullptr;
    if (telnet != nullptr) {
        AddConnectionMenus(main, *telnet, *screen, options.timeoutMs);
        SetTlsForms(*telnet);
        transferAction = AddTransferMenu(main, *telnet, transfer, store);
    }
    // The session's hotspot set, with its named sets in the store.
    TOrvHotspots hotspots;
    hotspots.SetOrvProfiles(store);
    session.SetOrvHotSpots(&hotspots);
    const std::unique_ptr<TOrvComApi, void (*)(TOrvComApi*)> unbind(&session, [](TOrvComApi* s) { s->SetOrvHotSpots(nullptr); });
    AddEditorMenus(main, *screenMenu, session, hotspots, options.timeoutMs);
    AddTerminalMenu(main, session, *screen, *screenMenu->actions().front(), options.timeoutMs);
    AddKeyboardMenu(main, keyboard);
    AddTraceViewerMenu(main, session, options);
    AddHelpMenu(main);
    // The picture is the panel's, at the size it always had, below the menu bar.
    main.resize(kWindowWidth, kWindowHeight + main.menuBar()->sizeHint().height() + main.statusBar()->sizeHint().height());
    screen->SetOrvCom(&session);
    screen->SetOrvAidHook(&keyboard);
    status->SetOrvCom(&session);
    status->SetOrvEmulator(screen);
    main.show();
    main.activateWindow();
    screen->FocusScreen();

    if (!session.ConnectAndWait(options.timeoutMs)) {
        // A person at the window is told why before it goes; a picture run has no one to tell.
        if (options.screenshot.empty()) Warn(&main, "Connect", session.LastErrMsg());
        return Fail(session, "the connection failed");
    }
    screen->SetDisplayCodePage(DisplayPageOf(session));
    auto* played = dynamic_cast<TOrvXmlVirtual*>(&session);
    if (played != nullptr ? !AwaitPlayed(*played, options.timeoutMs) : !AwaitScreen(session, 0, true, options.timeoutMs)) {
        return Fail(session, "no screen came in time");
    }
    for (const std::string& keys : options.keys) {
        if (!AwaitShown(session, *screen, options.timeoutMs)) return Fail(session, "no screen came in time");
        const std::int32_t before = session.ScreenCounter();
        try {
            screen->SendKeys(keys);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hostterm: %s\n", e.what());
            return 1;
        }
        if (!AwaitScreen(session, before, false, options.timeoutMs)) return Fail(session, "no screen came in time");
    }
    if (played == nullptr && !AwaitShown(session, *screen, options.timeoutMs)) return Fail(session, "no screen came in time");
    const bool showTransfer = options.show == kShowTransfer;
    if (showTransfer && transferAction == nullptr) {
        std::fprintf(stderr, "hostterm: this session has no %s form\n", options.show.c_str());
        session.Disconnect();
        return 2;
    }
    std::unique_ptr<QDialog> editor;
    if (showTransfer) {
        if (!options.screenshot.empty()) editor = MakeTransferSettings(main, transfer);
    } else if (!options.show.empty()) {
        editor.reset(MakeEditor(options.show, main, session, hotspots));
    }
    if (options.screenshot.empty()) {
        if (editor) QTimer::singleShot(0, editor.get(), [&] { RunEditor(*editor, session, options.timeoutMs); });
        if (showTransfer) QTimer::singleShot(0, transferAction, &QAction::trigger);
        const int result = app.exec();
        session.Disconnect();
        return result;
    }
    screen->FocusScreen();
    QApplication::processEvents();
    screen->FlushRepaint();
    if (editor) {
        editor->show();
        QApplication::processEvents();
    }
    const QImage picture = editor ? editor->grab().toImage() : window->grab().toImage();
    session.Disconnect();
    if (!picture.save(QString::fromStdString(options.screenshot), "PNG")) {
        std::fprintf(stderr, "hostterm: cannot write %s\n", options.screenshot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    if (NoDisplay()) {
        if (options->screenshot.empty()) options->screenshot = kNoDisplayPicture;
        std::printf("No display available: writing the screen to %s\n", options->screenshot.c_str());
        std::fflush(stdout);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    Dispatcher::SetMainThread();
    // Qt reads options of its own, some under this program's names (--style), and every
    // argument here is the program's: Qt is handed the program's name alone.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    activex::QtProgramPieces pieces;
    try {
        std::unique_ptr<TOrvProfiles> store;
        // The style store is created on the first save, so only one that is there must read.
        if (!options->store.empty() && !IsRemoteStore(options->store) &&
            !CheckNamedFile("hostterm", options->store, WhenMissing::Accept))
            return 1;
        std::unique_ptr<TOrvProfiles> styles = options->store.empty() ? nullptr : OpenStore(options->store);
        std::unique_ptr<TOrvComApi> session;
        if (options->type == kVirtualType) {
            auto played = TOrvComApi::Make<TOrvXmlVirtual>();
            played->SetOrvProfiles(styles.get());
            // A relative start file counts from the current folder, as any file a user names.
            played->SetStartFilename(std::filesystem::absolute(options->target).string());
            session = std::move(played);
        } else if (options->askTarget) {
            auto asked = MakeSession(options->type);
            if (!options->model.empty()) asked->SetTerminalTypeName(options->model);
            if (!ExecuteConnectionDialog(*asked)) return 0;
            session = std::move(asked);
        } else {
            session = OpenSession("hostterm",
                                  {options->profileFile, options->profileName, options->type, options->target, options->model},
                                  store);
        }
        if (!session) {
            if (!options->profileFile.empty()) return 1;
            return RefuseTarget(kOptions, options->target);
        }
        return Run(app, *session, styles ? styles.get() : store.get(), *options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostterm: %s\n", e.what());
        return 1;
    }
}
