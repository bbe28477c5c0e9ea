// hostterm: a window showing a live host's screens, or a picture of them without a display.
//
//   hostterm [--type 3270|5250] [--model NAME] [--keys TEXT]... [--style NAME] [--store FILE]
//            [--show transfer]
//            [--screenshot FILE] [--timeout MS] (TARGET | --profile FILE NAME)
//
// TARGET, --profile, --model and --keys are as in hostscreen: after the first screen each
// --keys string is typed and the next screen awaited. --style names the screen style
// ("[Standard]", "[GUI]", "[Vistrel]", or one kept in the style store). --store FILE: the
// profile store (XML, or a compound file) that keeps named screen styles; without it the
// --profile store keeps them. --screenshot FILE:
// after the last screen the screen panel is grabbed into the PNG FILE and the program ends (0).
// With no display at all the picture goes to hostterm.png. Exit status 1 with the session's
// error text when the connection fails or a screen does not come in time, 2 for a usage error.
// The window's Screen menu prints the screen on the default CUPS printer (a failure shows in
// a message box) and opens "Screen Properties". Session > Connection... edits the connection
// in the connection dialog and reconnects after OK; Help > About shows the about box. A TLS
// host whose certificate has a fault shows the certificate form; a client key with a
// password asks for it.
// Transfer > File Transfer... (3270 only) opens "File Transfer Settings" and runs the transfer
// it starts, with the progress box; its definitions are kept in the profile store. --show NAME
// opens that form once the screens are up ("transfer"); with --screenshot the picture is the
// form's instead.
// The screen is the emulator's: it shows the host cursor, and the keyboard lock and 5250
// operator errors on the message line; the mouse selects and Edit > Copy copies.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/qt/IndFileQtForms.h"
#include "automation/qt/OrvIndFileSettings.h"
#include "automation/transfer/OrvIndFile.h"
#include "emulator/qt/DispatcherWaker.h"
#include "emulator/qt/FrmAbout.h"
#include "emulator/qt/QtPrompter.h"
#include "emulator/qt/SessionForms.h"
#include "examples/ExampleSession.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvCustomEmulator.h"
#include "emulator/qt/OrvScreen.h"
#include "emulator/qt/QtFontCatalog.h"
#include "emulator/qt/QtPrompter.h"
#include "engine/codepage/OrvTables.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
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
    std::string show;
};

// The forms --show opens by name.
constexpr const char* kShowable[] = {"transfer"};

// A form --show opens: shown over the window, or drawn into a picture instead.
struct ShowForm {
    std::function<void()> open;
    std::function<QImage()> picture;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: hostterm [--type 3270|5250] [--model NAME] [--keys TEXT]... [--style NAME] "
                 "[--store FILE] [--screenshot FILE] [--timeout MS] (TARGET | --profile FILE NAME)\n"
                 "       [--show transfer]\n");
    return 2;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--profile" && i + 2 < argc && options.profileFile.empty()) {
            options.profileFile = argv[++i];
            options.profileName = argv[++i];
        } else if ((arg == "--type" || arg == "--model" || arg == "--keys" || arg == "--timeout" || arg == "--style" ||
                    arg == "--screenshot" || arg == "--store" || arg == "--show") &&
                   hasValue) {
            const std::string value = argv[++i];
            if (arg == "--type") options.type = value;
            if (arg == "--model") options.model = value;
            if (arg == "--keys") options.keys.push_back(value);
            if (arg == "--style") options.style = value;
            if (arg == "--screenshot") options.screenshot = value;
            if (arg == "--store") options.store = value;
            if (arg == "--show") {
                if (std::find(std::begin(kShowable), std::end(kShowable), value) == std::end(kShowable)) return std::nullopt;
                options.show = value;
            }
            if (arg == "--timeout") {
                char* end = nullptr;
                const long ms = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || ms <= 0 || ms > 3600000) return std::nullopt;
                options.timeoutMs = static_cast<int>(ms);
            }
        } else if (arg.starts_with("--") || !options.target.empty()) {
            return std::nullopt;
        } else {
            options.target = arg;
        }
    }
    if (options.target.empty() == options.profileFile.empty()) return std::nullopt;
    if (options.type != "3270" && options.type != "5250") return std::nullopt;
    return options;
}

bool NoDisplay() {
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM");
}

// Runs the event loop until the session shows a new screen and the keyboard is free.
bool AwaitScreen(TOrvTelnet& session, std::int32_t before, bool first, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (session.ScreenCounter() <= before || session.GetIsLocked() || (first && session.IsScreenEmpty())) {
        if (!session.IsConnected() || clock.elapsed() >= timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        Dispatcher::ProcessPending();
        QThread::msleep(5);
    }
    return true;
}

int Fail(TOrvTelnet& session, const char* fallback) {
    const std::string text = session.LastErrMsg();
    std::fprintf(stderr, "hostterm: %s\n", text.empty() ? fallback : text.c_str());
    return 1;
}

int DisplayPageOf(const TOrvTelnet& session) {
    const CodePageResource* page = FindCodePageResource(session.CodePage());
    return page != nullptr ? page->DisplayCodePage : 1252;
}

// Screen > Print: the whole screen on the default printer.
QMenu* AddPrintMenu(QMainWindow& main, TOrvScreen& screen) {
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("&Screen"));
    QAction* print = menu->addAction(QStringLiteral("&Print"));
    print->setShortcut(QKeySequence::Print);
    QObject::connect(print, &QAction::triggered, &main, [&main, &screen] {
        try {
            screen.PrintScreen();
        } catch (const std::exception& e) {
            QMessageBox::warning(&main, QStringLiteral("Print"), QString::fromLocal8Bit(e.what()));
        }
    });
    return menu;
}

// Screen > Screen properties...: the style dialog; its boxes come through the Qt prompter.
void AddPropertiesMenu(QMenu& menu, TOrvScreen& screen) {
    QAction* properties = menu.addAction(QStringLiteral("Screen properties..."));
    QObject::connect(properties, &QAction::triggered, &screen, [&screen] { screen.ShowEditor(); });
}

// Session > Connection...: the dialog edits the session; after OK it connects again with the
// new settings. Help > About.
void AddConnectionMenus(QMainWindow& main, TOrvTelnet& session, TOrvScreen& screen, int timeoutMs) {
    QAction* edit = main.menuBar()->addMenu(QStringLiteral("S&ession"))->addAction(QStringLiteral("&Connection..."));
    QObject::connect(edit, &QAction::triggered, &main, [&main, &session, &screen, timeoutMs] {
        if (!ExecuteConnectionDialog(session, &main)) return;
        session.Disconnect();
        if (!session.ConnectAndWait(timeoutMs)) {
            QMessageBox::warning(&main, QStringLiteral("Connection"), QString::fromLocal8Bit(session.LastErrMsg().c_str()));
            return;
        }
        screen.SetDisplayCodePage(DisplayPageOf(session));
    });
    QAction* about = main.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    QObject::connect(about, &QAction::triggered, &main, [&main] {
        TfrmAbout box(&main);
        box.Execute();
    });
}

// Edit > Copy: the selection to the clipboard.
void AddEditMenu(QMainWindow& main, TOrvScreen& screen) {
    QAction* copy = main.menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, &screen, [&screen] { screen.Copy(); });
}

// Transfer > File Transfer...: the settings dialog, then the transfer with its progress box;
// the definitions live in the profile store. A 5250 session has no file transfer.
ShowForm AddTransferMenu(QMainWindow& main, TOrvTelnet& session, TOrvIndFile& transfer, TOrvProfiles* store) {
    QAction* action = main.menuBar()->addMenu(QStringLiteral("&Transfer"))->addAction(QStringLiteral("File Transfer..."));
    if (dynamic_cast<TOrv3270E*>(&session) == nullptr) {
        action->setEnabled(false);
        return {};
    }
    transfer.SetOrvProfiles(store);
    transfer.SetOrvCom(&session);
    QObject::connect(action, &QAction::triggered, &main, [&main, &transfer] {
        try {
            transfer.Run();
        } catch (const std::exception& e) {
            QMessageBox::warning(&main, QStringLiteral("File Transfer"), QString::fromLocal8Bit(e.what()));
        }
    });
    return {[action] { action->trigger(); },
            [&main, &transfer] {
                TOrvIndFileSettings dialog(&main);
                dialog.SetIndFile(&transfer, IndFileDialogMode::Run);
                dialog.FormShow();
                dialog.show();
                QApplication::processEvents();
                return dialog.grab().toImage();
            }};
}

int Run(QApplication& app, TOrvTelnet& session, TOrvProfiles* store, const Options& options) {
    TOrvIndFile transfer;
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("hostterm"));
    auto* window = new TOrvPanel(&main);
    main.setCentralWidget(window);
    // The emulator follows the session's screens and shows its cursor and keyboard lock.
    auto* screen = new TOrvCustomEmulator(window);
    screen->SetOrvProfiles(store);
    if (!options.style.empty()) screen->SetStyleName(options.style);
    screen->Loaded();
    window->Loaded();
    AddPropertiesMenu(*AddPrintMenu(main, *screen), *screen);
    AddEditMenu(main, *screen);
    AddConnectionMenus(main, session, *screen, options.timeoutMs);
    std::map<std::string, ShowForm> forms;
    forms["transfer"] = AddTransferMenu(main, session, transfer, store);
    SetTlsForms(session);
    // The picture is the panel's, at the size it always had, below the menu bar.
    main.resize(kWindowWidth, kWindowHeight + main.menuBar()->sizeHint().height());
    screen->SetOrvCom(&session);
    main.show();
    main.activateWindow();
    screen->FocusScreen();

    if (!session.ConnectAndWait(options.timeoutMs)) return Fail(session, "the connection failed");
    screen->SetDisplayCodePage(DisplayPageOf(session));
    if (!AwaitScreen(session, 0, true, options.timeoutMs)) return Fail(session, "no screen came in time");
    for (const std::string& keys : options.keys) {
        const std::int32_t before = session.ScreenCounter();
        session.SendKeys(keys);
        if (!AwaitScreen(session, before, false, options.timeoutMs)) return Fail(session, "no screen came in time");
    }
    const ShowForm* shown = nullptr;
    if (!options.show.empty()) {
        shown = &forms[options.show];
        if (!shown->open) {
            std::fprintf(stderr, "hostterm: this session has no %s form\n", options.show.c_str());
            session.Disconnect();
            return 2;
        }
    }
    if (options.screenshot.empty()) {
        if (shown) QTimer::singleShot(0, &main, shown->open);
        const int result = app.exec();
        session.Disconnect();
        return result;
    }
    screen->FocusScreen();
    QApplication::processEvents();
    screen->FlushRepaint();
    const QImage picture = shown ? shown->picture() : window->grab().toImage();
    session.Disconnect();
    if (!picture.save(QString::fromStdString(options.screenshot), "PNG")) {
        std::fprintf(stderr, "hostterm: cannot write %s\n", options.screenshot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = ParseArguments(argc, argv);
    if (!options) return Usage();
    if (NoDisplay()) {
        std::printf("No display available: writing the screen to %s\n", kNoDisplayPicture);
        std::fflush(stdout);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (options->screenshot.empty()) options->screenshot = kNoDisplayPicture;
    }
    Dispatcher::SetMainThread();
    QApplication app(argc, argv);
    DispatcherWaker waker;
    QtPrompter prompter;
    InstallConnectionEditor();
    InstallIndFileForms();
    QtFontCatalog fonts;
    try {
        std::unique_ptr<TOrvProfiles> store;
        std::unique_ptr<TOrvProfiles> styles = options->store.empty() ? nullptr : OpenStore(options->store);
        const std::unique_ptr<TOrvTelnet> session =
            OpenSession("hostterm", {options->profileFile, options->profileName, options->type, options->target, options->model},
                        store);
        if (!session) return options->profileFile.empty() ? Usage() : 1;
        return Run(app, *session, styles ? styles.get() : store.get(), *options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostterm: %s\n", e.what());
        return 1;
    }
}
