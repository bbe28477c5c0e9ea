#include "workbench/shell/qt/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "emulator/qt/OrvEmulator.h"
#include "engine/base/TextCase.h"
#include "engine/qt/FrmAbout.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/OrvEvMgr.h"
#include "engine/session/OrvTelnet.h"
// The trace needs the session class complete.
#include "automation/OrvTrace.h"
#include "workbench/shell/KilnexCommandLine.h"
#include "workbench/shell/TraceConnections.h"
#include "workbench/shell/qt/FrmDebugForm.h"
#include "workbench/shell/qt/FieldListFrame.h"
#include "workbench/shell/qt/FrmScript.h"
#include "workbench/shell/qt/KXTraceFrame.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"
#include "workbench/shell/qt/W6Terminal.h"
#include "platform/Prompter.h"
#include "workbench/shell/qt/XmlFrame.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/qt/DesignerScreenQt.h"
#include "templates/qt/OrvXmlTemplatesFrame.h"

#ifndef ORV_KILNEX_WEB_SITE
#define ORV_KILNEX_WEB_SITE ""
#endif
#ifndef ORV_KILNEX_SUPPORT
#define ORV_KILNEX_SUPPORT ""
#endif

namespace orv {
namespace kxmain {

constexpr const char* kProductText = "Kilnex";
constexpr const char* kNotConfigured = "Not Configured";
constexpr const char* kEventTree = "Event Tree";
constexpr const char* kObjectInspector = "Object Inspector";
constexpr const char* kEventList = "Event List";

// Every action of alMain: component name, caption, shortcut.
struct ActionRow {
    const char* name;
    const char* caption;
    QKeyCombination keys;
};

constexpr QKeyCombination kNoKey{};

const ActionRow kActionRows[] = {
    {"actFileConnect", "&Connect", kNoKey},
    {"actFileOpen", "&Open", Qt::CTRL | Qt::Key_O},
    {"actFileSaveAs", "Save &As...", kNoKey},
    {"actFileNew", "actFileNew", kNoKey},
    {"actFileRun", "&Run", kNoKey},
    {"actEditCut", "Cu&t", Qt::CTRL | Qt::Key_X},
    {"actEditCopy", "&Copy", Qt::CTRL | Qt::Key_C},
    {"actEditPaste", "&Paste", Qt::CTRL | Qt::Key_V},
    {"actEditDelete", "&Delete", Qt::CTRL | Qt::Key_Delete},
    {"actEditUndo", "&Undo", Qt::CTRL | Qt::Key_Z},
    {"actEditRedo", "&Redo", Qt::SHIFT | Qt::CTRL | Qt::Key_Z},
    {"actFilePrint", "Print...", kNoKey},
    {"actSearchFind", "&Find", Qt::CTRL | Qt::Key_F},
    {"actFileRemoteTraceSettings", "Trace Connections", kNoKey},
    {"actFileSaveScreen", "Save XML Screen", kNoKey},
    {"actFileSaveScreenAs", "Save Screen &as", kNoKey},
    {"actFileReadDump", "Read Dump ", kNoKey},
    {"actFileActiveDesigner", "Active Template Designer", kNoKey},
    {"actFileSaveTemplate", "Save XML Template", kNoKey},
    {"actFileOpenTemplate", "Load XML Template", kNoKey},
    {"actFileSelectTemplate", "Select XML Template", kNoKey},
    {"actFileChangeTemplatesDir", "Change XML Template Folder", kNoKey},
    {"actViewScreen", "Screen", kNoKey},
    {"actViewEventTree", "Event Tree", kNoKey},
    {"actViewEventList", "Event List", kNoKey},
    {"actViewObjectInspector", "Object Inspector", kNoKey},
    {"actHelpContents", "&Help", kNoKey},
    {"actHelpAbout", "&About...", kNoKey},
    {"actHelpWebSite", "&Vistrel on the Web", kNoKey},
    {"actHelpSupport", "Support", kNoKey},
    {"actFileExit", "E&xit", Qt::ALT | Qt::Key_X},
    // No handler: they stay hidden.
    {"actFileNewEditor", "New Editor", kNoKey},
    {"actFileSave", "&Save", kNoKey},
    {"actFileClose", "&Close Tab", kNoKey},
    {"actFileCloseActive", "Close", kNoKey},
    {"actFileSaveAll", "Save All", kNoKey},
    {"actFileSubmit", "Submit", kNoKey},
    {"actFileScreenProperties", "Screen Properties", kNoKey},
    {"actFileKeyboardProperties", "Keyboard Properties", kNoKey},
    {"actFilePrintPreview", "Print Preview", kNoKey},
    {"actFileConnectionWz", "Connection Wi&zard", kNoKey},
    {"actPreferences", "Preferences", kNoKey},
    {"actEditSelectAll", "Select All", kNoKey},
    {"actEditIndentText", "Block Indent", kNoKey},
    {"actEditOutdentText", "Block Outdent", kNoKey},
    {"actSearchFindNext", "Find Next", kNoKey},
    {"actSearchReplace", "Replace", kNoKey},
    {"actSearchGoTo", "Go To", kNoKey},
    {"actViewLineNumbers", "Show Line Numbers", kNoKey},
    {"actSend", "Upload", kNoKey},
    {"actReceive", "Download", kNoKey},
    {"actMacroEdit", "Edit Macro", kNoKey},
    {"actMacroRecord", "Record Macro", kNoKey},
    {"actMacroPlay", "Play Macro", kNoKey},
    {"actMacroStop", "Stop Macro", kNoKey},
    {"actWindowList", "Window List", kNoKey},
    {"actWindowHideAll", "Hide All", kNoKey},
    {"actDockingSetup", "Docking Setup", kNoKey},
    {"actDockingClassic", "Classic", kNoKey},
    {"actDockingFloating", "Floating", kNoKey},
    {"actDockingLayouts", "Layouts", kNoKey},
    {"actDockingSaveCurrentLayout", "Save Current Layout", kNoKey},
};

QString Text(const std::string& text) { return QString::fromLocal8Bit(text); }
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

// "Orvane Zendal.chm" in the program's folder, else the other one; empty when neither is there.
std::string HelpFile() {
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
    for (const char* name : {"Orvane Zendal.chm", "Orvane Zendal dotNET.chm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(folder / name, ignored)) return (folder / name).string();
    }
    return {};
}

}  // namespace kxmain

using namespace kxmain;

TfrmMain::TfrmMain(KilnexSettings settings, std::string storeFolder, std::vector<std::string> arguments)
    : m_settings(std::move(settings)), m_storeFolder(std::move(storeFolder)), m_arguments(std::move(arguments)) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setObjectName(QStringLiteral("frmMain"));
    CreateActions();
    CreateMenus();
    CreateToolbars();
    CreateWorkspace();
    CreateDocks();
    CreateStatusBar();
    FormCreate();
    m_updateTimer = new QTimer(this);
    connect(m_updateTimer, &QTimer::timeout, this, [this] { alMainUpdate(); });
    m_updateTimer->start(kUpdateIntervalMs);
}

TfrmMain::~TfrmMain() {
    FormDestroy();
    // The terminal's stores and sessions go before the window's other parts.
    delete m_terminal;
}

// ------------------------------------------------------------------ actions

QAction* TfrmMain::AddAction(const char* name, const char* caption, const QKeySequence& keys) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    m_actions[name] = Bound{action, {}};
    connect(action, &QAction::triggered, this, [this, key = std::string(name)] {
        const Handler handler = m_actions[key].handler;
        if (handler) handler();
        alMainUpdate();
    });
    return action;
}

void TfrmMain::CreateActions() {
    for (const ActionRow& row : kActionRows) {
        const QKeySequence keys = row.keys == kNoKey ? QKeySequence() : QKeySequence(row.keys);
        AddAction(row.name, row.caption, keys);
    }
    Action("actSearchFind")->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)});
    Action("actHelpWebSite")->setToolTip(QStringLiteral("Visit Vistrel's web site"));
    // The caption is the component's name, which a button showing its text must not show.
    Action("actFileNew")->setIconText(QStringLiteral("New"));
    Action("actFileNew")->setToolTip(QStringLiteral("New"));
    Action("actFileConnect")->setCheckable(true);
    for (const char* name : {"actViewScreen", "actViewEventTree", "actViewEventList", "actViewObjectInspector"})
        Action(name)->setCheckable(true);

    Bind("actFileConnect", [this] { actFileConnectExecute(); });
    Bind("actFileRemoteTraceSettings", [this] { actFileRemoteTraceSettingsExecute(); });
    Bind("actFileExit", [this] { close(); });
    Bind("actHelpAbout", [this] {
        TfrmAbout box(this);
        box.Execute();
    });
    if (const std::string help = HelpFile(); !help.empty())
        Bind("actHelpContents", [help] { QDesktopServices::openUrl(QUrl::fromLocalFile(Text(help))); });
    if (const std::string site = ORV_KILNEX_WEB_SITE; !site.empty())
        Bind("actHelpWebSite", [site] { QDesktopServices::openUrl(QUrl(Text(site))); });
    if (const std::string support = ORV_KILNEX_SUPPORT; !support.empty())
        Bind("actHelpSupport", [support] {
            QDesktopServices::openUrl(
                QUrl(Text("mailto:" + support + "?subject=") + QCoreApplication::applicationName()));
        });
    Bind("actFileSaveScreenAs", [this] { actFileSaveScreenAsExecute(); });
    Bind("actFileSaveScreen", [this] { actFileSaveScreenExecute(); });
    Bind("actViewScreen", [this] { ActivateDock(nullptr); });
    Bind("actViewEventTree", [this] { ActivateDock(Dock(kEventTree)); });
    Bind("actViewEventList", [this] { ActivateDock(Dock(kEventList)); });
    Bind("actViewObjectInspector", [this] { ActivateDock(Dock(kObjectInspector)); });
}

QAction* TfrmMain::Action(const std::string& name) const {
    const auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second.action;
}

std::vector<std::string> TfrmMain::ActionNames() const {
    std::vector<std::string> names;
    for (const auto& [name, bound] : m_actions) names.push_back(name);
    return names;
}

void TfrmMain::Bind(const char* name, Handler handler) { m_actions.at(name).handler = std::move(handler); }

void TfrmMain::Unbind(std::initializer_list<const char*> names) {
    for (const char* name : names) m_actions.at(name).handler = nullptr;
    UpdateActionVisibility();
}

void TfrmMain::UpdateActionVisibility() {
    for (auto& [name, bound] : m_actions) {
        const bool handled = static_cast<bool>(bound.handler);
        bound.action->setVisible(handled);
        bound.action->setEnabled(handled);
    }
    if (QMenu* search = Menu("&Search")) {
        const auto actions = search->actions();
        search->menuAction()->setVisible(
            std::ranges::any_of(actions, [](const QAction* a) { return !a->isSeparator() && a->isVisible(); }));
    }
    if (m_dumpForm) SetDumpMode(false);
    alMainUpdate();
}

void TfrmMain::alMainUpdate() {
    if (m_terminal) Action("actFileConnect")->setEnabled(!m_terminal->ConnectionList().empty() && !m_dumpForm);
    QWidget* focus = QApplication::focusWidget();
    const auto active = [&](QWidget* panel) { return focus && panel && panel->isAncestorOf(focus); };
    Action("actViewScreen")->setChecked(active(centralWidget()));
    Action("actViewEventTree")->setChecked(active(Dock(kEventTree)));
    Action("actViewEventList")->setChecked(active(Dock(kEventList)));
    Action("actViewObjectInspector")->setChecked(active(Dock(kObjectInspector)));
    if (m_designer) DesignerUpdate();
}

// ------------------------------------------------------------------ menus and tool bars

QMenu* TfrmMain::Menu(const std::string& caption) const {
    const auto found = m_menus.find(caption);
    return found == m_menus.end() ? nullptr : found->second;
}

void TfrmMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    const auto menu = [&](const char* caption, std::initializer_list<const char*> items) {
        QMenu* m = bar->addMenu(QString::fromLatin1(caption));
        m_menus[caption] = m;
        for (const char* item : items) {
            if (std::string_view(item) == "-")
                m->addSeparator();
            else
                m->addAction(Action(item));
        }
        return m;
    };
    menu("&File", {"actFileOpen", "actFileSave", "actFileSaveAs", "-", "actFileSelectTemplate",
                   "actFileChangeTemplatesDir", "actFileSaveTemplate", "-", "actFileSaveScreenAs", "-",
                   "actFileReadDump", "actFileClose", "-", "actFileConnectionWz", "actPreferences", "-",
                   "actFilePrintPreview", "actFilePrint", "-", "actFileExit"});
    menu("&Edit", {"actEditUndo", "actEditRedo", "-", "actEditCopy", "actEditCut", "actEditPaste", "actEditDelete",
                   "actEditSelectAll", "-", "actEditIndentText", "actEditOutdentText"});
    menu("&Search", {"actSearchFind", "actSearchReplace", "actSearchGoTo"});
    QMenu* view = menu("&View", {"actViewLineNumbers", "-"});
    m_styleMenu = view->addMenu(QStringLiteral("Style"));
    view->addSeparator();
    for (const char* name : {"actViewScreen", "actViewEventTree", "actViewEventList", "actViewObjectInspector"})
        view->addAction(Action(name));
    QMenu* help = menu("&Help", {});
    const auto item = [help, this](const char* name, const char* caption) {
        auto* entry = help->addAction(QString::fromLatin1(caption));
        QAction* action = Action(name);
        connect(entry, &QAction::triggered, action, &QAction::trigger);
        const auto follow = [entry, action] { entry->setVisible(action->isVisible()); };
        connect(action, &QAction::changed, entry, follow);
        follow();
    };
    item("actHelpContents", "&Help");
    item("actHelpAbout", "&About");
    item("actHelpWebSite", "&Orvane on the Web");
    item("actHelpSupport", "&Support");
}

void TfrmMain::CreateToolbars() {
    QToolBar* main = addToolBar(QStringLiteral("Standard"));
    main->setObjectName(QStringLiteral("MainToolbar"));
    m_tbConnect = new QToolButton(main);
    m_tbConnect->setObjectName(QStringLiteral("tbConnect"));
    m_tbConnect->setDefaultAction(Action("actFileConnect"));
    m_tbConnect->setPopupMode(QToolButton::MenuButtonPopup);
    m_connectMenu = new QMenu(m_tbConnect);
    m_tbConnect->setMenu(m_connectMenu);
    main->addWidget(m_tbConnect);
    for (const char* name : {"actFileNew", "actFileOpen", "actFileSave", "actFileSaveScreenAs", "actFileRun",
                             "actEditCut", "actEditCopy", "actEditPaste", "actEditDelete", "actEditUndo",
                             "actEditRedo", "actSearchFind", "actSearchReplace", "actSearchGoTo",
                             "actEditIndentText", "actEditOutdentText", "actReceive", "actSend"})
        main->addAction(Action(name));

    // A drop-down with nothing in it stands before "Settings", as the toolbar always had it.
    auto* empty = new QToolButton(main);
    empty->setObjectName(QStringLiteral("tbEmpty"));
    empty->setMenu(new QMenu(empty));
    empty->setPopupMode(QToolButton::InstantPopup);
    main->addWidget(empty);

    m_settingsMenu = new QMenu(QStringLiteral("Settings"), this);
    QMenu* connections = m_settingsMenu->addMenu(QStringLiteral("Connections"));
    for (const char* kind : {"3270", "5250", "XML", "Virtual"}) {
        connections->addAction(QString::fromLatin1(kind), this, [this, kind] {
            m_terminal->EditConnections(kind);
            BuildConnectMenu();
        });
    }
    m_settingsMenu->addAction(QStringLiteral("Screen Styles"), this, [this] { m_terminal->EditScreenStyle(); });
    QMenu* keyboards = m_settingsMenu->addMenu(QStringLiteral("Keyboards"));
    for (const char* kind : {"3270", "5250"})
        keyboards->addAction(QString::fromLatin1(kind), this, [this, kind] { m_terminal->EditKeyboard(kind); });
    m_settingsMenu->addAction(QStringLiteral("Hotspots"), this, [this] { m_terminal->EditHotspots(); });
    // The trace viewer's connection editor: with the trace viewer.
    m_settingsMenu->addAction(Action("actFileRemoteTraceSettings"));
    auto* settings = new QToolButton(main);
    settings->setObjectName(QStringLiteral("tbSettings"));
    settings->setText(QStringLiteral("Settings"));
    settings->setMenu(m_settingsMenu);
    settings->setPopupMode(QToolButton::InstantPopup);
    main->addWidget(settings);
    for (const char* name : {"actFilePrintPreview", "actFilePrint", "actHelpContents"}) main->addAction(Action(name));

    QToolBar* designer = addToolBar(QStringLiteral("XML Template"));
    designer->setObjectName(QStringLiteral("SpTBXToolbar1"));
    // "Active Template Designer" with the folder change in its drop-down.
    auto* active = new QToolButton(designer);
    active->setObjectName(QStringLiteral("tbActiveDesigner"));
    active->setDefaultAction(Action("actFileActiveDesigner"));
    active->setPopupMode(QToolButton::MenuButtonPopup);
    auto* activeMenu = new QMenu(active);
    activeMenu->addAction(Action("actFileChangeTemplatesDir"));
    active->setMenu(activeMenu);
    designer->addWidget(active);
    designer->addWidget(new QLabel(QStringLiteral("XML Template"), designer));
    m_tbXmlTemplate = new QLineEdit(designer);
    m_tbXmlTemplate->setObjectName(QStringLiteral("tbXmlTemplate"));
    m_tbXmlTemplate->setFixedWidth(96);
    m_tbXmlTemplate->setReadOnly(true);
    designer->addWidget(m_tbXmlTemplate);
    designer->addAction(Action("actFileSaveTemplate"));
}

void TfrmMain::CreateWorkspace() {
    auto* workspace = new QWidget(this);
    workspace->setObjectName(QStringLiteral("Workspace"));
    auto* layout = new QVBoxLayout(workspace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabSet = new QTabBar(workspace);
    m_tabSet->setObjectName(QStringLiteral("TabSet"));
    for (const char* tab : {"Screen", "XML", "Scripting"}) m_tabSet->addTab(QString::fromLatin1(tab));
    layout->addWidget(m_tabSet);
    m_workspace = new QStackedWidget(workspace);
    layout->addWidget(m_workspace, 1);

    m_pnlScreen = new QWidget(m_workspace);
    m_pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    auto* screenLayout = new QVBoxLayout(m_pnlScreen);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->setSpacing(0);
    m_screenViews = new QStackedWidget(m_pnlScreen);
    screenLayout->addWidget(m_screenViews, 1);
    m_pnlSnapshot = new QWidget(m_screenViews);
    m_pnlSnapshot->setObjectName(QStringLiteral("pnlSnapshot"));
    auto* snapshotLayout = new QVBoxLayout(m_pnlSnapshot);
    snapshotLayout->setContentsMargins(0, 0, 0, 0);
    snapshotLayout->setSpacing(0);
    m_snapshotFrame = new TScreenSnapshotFrame(m_pnlSnapshot);
    snapshotLayout->addWidget(m_snapshotFrame, 1);
    auto* snapshotBar = new QStatusBar(m_pnlSnapshot);
    snapshotBar->setObjectName(QStringLiteral("TBXStatusBar1"));
    snapshotBar->setSizeGripEnabled(false);
    snapshotLayout->addWidget(snapshotBar);
    m_snapshotFrame->ScreenSnapshot()->installEventFilter(this);
    m_fieldList = new TFieldListFrame(m_screenViews);
    m_fieldList->SetEmulator(m_snapshotFrame->ScreenSnapshot());
    m_screenViews->addWidget(m_pnlSnapshot);
    m_screenViews->addWidget(m_fieldList);
    m_tabSetScreen = new QTabBar(m_pnlScreen);
    m_tabSetScreen->setObjectName(QStringLiteral("TabSetScreen"));
    m_tabSetScreen->setShape(QTabBar::RoundedSouth);
    screenLayout->addWidget(m_tabSetScreen);
    m_xmlFrame = new TXmlFrame(m_workspace);
    m_scriptFrame = new TScriptFrame(m_workspace);
    // Run carries the view's check mark: checked while a script runs, however it was started.
    Action("actFileRun")->setCheckable(true);
    connect(m_scriptFrame->Action("actRun"), &QAction::toggled, Action("actFileRun"), &QAction::setChecked);
    m_workspace->addWidget(m_pnlScreen);
    m_workspace->addWidget(m_xmlFrame);
    m_workspace->addWidget(m_scriptFrame);
    setCentralWidget(workspace);
    connect(m_tabSet, &QTabBar::currentChanged, this, [this](int index) { TabSetActiveTabChange(index); });
    connect(m_tabSetScreen, &QTabBar::currentChanged, this, [this](int index) { TabSetScreenChange(index); });
    connect(m_tabSetScreen, &QTabBar::tabBarClicked, this, [this](int) { ScreenRefreshed(nullptr); });
}

void TfrmMain::CreateDocks() {
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::South);
    QDockWidget* first = nullptr;
    for (const auto& [title, name] : {std::pair{kEventTree, "aqDockingEventTree"},
                                      std::pair{kObjectInspector, "aqDockingObjectInspector"},
                                      std::pair{kEventList, "aqDockingEventList"}}) {
        auto* dock = new QDockWidget(QString::fromLatin1(title), this);
        dock->setObjectName(QString::fromLatin1(name));
        if (std::string_view(title) == kEventList) {
            auto* frame = new QWidget(dock);
            frame->setObjectName(QStringLiteral("EventListViewFrame"));
            auto* frameLayout = new QVBoxLayout(frame);
            frameLayout->setContentsMargins(0, 0, 0, 0);
            m_lvEvents = TKXTraceFrame::CreateEventList(frame);
            frameLayout->addWidget(m_lvEvents);
            dock->setWidget(frame);
        } else if (std::string_view(title) == kObjectInspector) {
            m_inspector = new TOrvXmlTemplatesFrame(dock);
            m_inspector->setObjectName(QStringLiteral("OrvXmlTemplatesFrame"));
            dock->setWidget(m_inspector);
        } else {
            dock->setWidget(new QWidget(dock));
        }
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        if (first)
            tabifyDockWidget(first, dock);
        else
            first = dock;
        m_docks[title] = dock;
    }
    first->raise();
}

QDockWidget* TfrmMain::Dock(const std::string& title) const {
    const auto found = m_docks.find(title);
    return found == m_docks.end() ? nullptr : found->second;
}

void TfrmMain::ActivateDock(QDockWidget* dock) {
    if (dock == nullptr) {
        centralWidget()->setFocus();
        return;
    }
    dock->show();
    dock->raise();
    dock->widget()->setFocus();
}

void TfrmMain::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("TBXStatusBar2"));
    for (int width : {200, 200, 1000}) {
        auto* panel = new QLabel(bar);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(width);
        bar->addWidget(panel, width == 1000 ? 1 : 0);
    }
}

// ------------------------------------------------------------------ creation and settings

void TfrmMain::FormCreate() {
    TfrmAbout::SetProductText(kProductText);
    m_splash = new TfrmAbout(this);
    m_splash->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_splash->show();
    GlobalEvMgr().AddEvent(nullptr, kMessageRecordSelected, kRecordSelectedPriority, true,
                           OrvEvHandler(*this, &TfrmMain::RecordSelected));
    LoadSettings();
    ShowLiveView();
    CreateTraceFrame();
    CreateDesigner();
    ShowScriptingView();
    BuildConnectMenu();
    m_tabSet->setCurrentIndex(0);
    TabSetActiveTabChange(0);
    m_tabSetScreen->setCurrentIndex(0);
    if (HasDumpSwitch(m_arguments))
        Bind("actFileReadDump", [this] { actFileReadDumpExecute(); });
    else
        m_actions.at("actFileReadDump").handler = nullptr;
    UpdateActionVisibility();
    alMainUpdate();
}

void TfrmMain::FormDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    if (TDebugForm* form = std::exchange(m_dumpForm, nullptr)) {
        form->OnClose = nullptr;
        form->close();
        delete form;
    }
    GlobalEvMgr().RemoveEvent(kMessageRecordSelected, OrvEvHandler(*this, &TfrmMain::RecordSelected));
    DestroyDesigner();
    if (!m_theme.empty()) WriteTheme(m_theme);
    SaveDockLayout();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (StopScriptBeforeClose()) {
        event->ignore();
        return;
    }
    FormDestroy();
    QMainWindow::closeEvent(event);
}

std::vector<std::string> TfrmMain::Themes() {
    std::vector<std::string> names;
    for (const QString& key : QStyleFactory::keys()) names.push_back(Bytes(key));
    return names;
}

void TfrmMain::SwitchTheme(const std::string& name) {
    const auto themes = Themes();
    const auto found = std::ranges::find_if(themes, [&](const std::string& t) { return SameText(t, name); });
    if (found == themes.end()) return;
    if (QStyle* style = QStyleFactory::create(Text(*found))) QApplication::setStyle(style);
    m_theme = *found;
    RebuildStyleMenu();
}

bool TfrmMain::ReadTheme() {
    const auto name = m_settings.ReadTheme();
    if (!name) return false;
    SwitchTheme(*name);
    return true;
}

void TfrmMain::WriteTheme(const std::string& name) {
    const auto themes = Themes();
    if (std::ranges::find_if(themes, [&](const std::string& t) { return SameText(t, name); }) == themes.end()) return;
    m_settings.WriteTheme(name);
}

void TfrmMain::RebuildStyleMenu() {
    m_styleMenu->clear();
    for (const std::string& theme : Themes()) {
        QAction* item = m_styleMenu->addAction(Text(theme), this, [this, theme] { SwitchTheme(theme); });
        item->setCheckable(true);
        item->setChecked(SameText(theme, m_theme));
    }
}

void TfrmMain::LoadSettings() {
    if (!ReadTheme()) SwitchTheme(KilnexSettings::kDefaultTheme);
    LoadDockLayout();
    RebuildStyleMenu();
}

void TfrmMain::LoadDockLayout() {
    QFile file(Text(m_settings.DockFile()));
    if (!file.open(QIODevice::ReadOnly)) return;
    // restoreState refuses a file that is not its own form and changes nothing then.
    restoreState(file.readAll());
}

void TfrmMain::SaveDockLayout() const {
    const std::filesystem::path path(m_settings.DockFile());
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    QSaveFile file(Text(path.string()));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(saveState());
    file.commit();
}

// ------------------------------------------------------------------ views

void TfrmMain::ClearSharedActions() {
    Unbind({"actFileNew", "actFileOpen", "actFileSaveAs", "actFileRun", "actEditCut", "actEditCopy", "actEditPaste",
            "actEditDelete", "actEditUndo", "actEditRedo", "actFilePrint", "actSearchFind"});
}

void TfrmMain::HideXmlView() {
    Unbind({"actFileSaveAs", "actEditCopy", "actFilePrint"});
    m_xmlFrame->hide();
}

void TfrmMain::HideScreenView() {
    Unbind({"actEditCopy", "actEditPaste", "actFilePrint"});
    m_pnlScreen->hide();
}

void TfrmMain::SetScreenTabCaption() {
    const std::string name = m_terminal ? m_terminal->Session()->GetConnectionName() : std::string();
    m_tabSet->setTabText(0, Text(name.empty() ? kNotConfigured : name));
}

void TfrmMain::ShowLiveView() {
    if (m_viewMode == vmLive) return;
    if (m_terminal == nullptr) {
        m_terminal = new TW6Terminal(m_screenViews, m_storeFolder);
        m_terminal->setObjectName(QStringLiteral("FTerminal"));
        m_screenViews->insertWidget(0, m_terminal);
        m_terminal->OnConnect = [this](TW6Terminal&) { LiveConnected(); };
        m_terminal->OnDisconnect = [this](TW6Terminal&) { LiveDisconnected(); };
        m_terminal->OnConnectionFail = [this](TW6Terminal&) { LiveConnectionFailed(); };
        // The trace viewer follows the trace in this process: no server.
        m_terminal->Trace().SetPort(0);
        m_terminal->Trace().SetActive(true);
        m_terminal->Emulator().SetDblClkAction(TxDblClkAction::caSelectField);
        m_terminal->Emulator().OnScreenRefreshed = [this](TOrvEmulator& emulator) { ScreenRefreshed(&emulator); };
    }
    {
        const QSignalBlocker quiet(m_tabSetScreen);
        while (m_tabSetScreen->count() > 0) m_tabSetScreen->removeTab(0);
        for (const char* tab : {"Live", "Snapshot", "Field List"}) m_tabSetScreen->addTab(QString::fromLatin1(tab));
        m_tabSetScreen->setCurrentIndex(0);
    }
    // The layout took the empty bar for no height at all.
    m_tabSetScreen->setMinimumHeight(m_tabSetScreen->sizeHint().height());
    m_screenViews->setCurrentWidget(m_terminal);
    m_workspace->setCurrentWidget(m_pnlScreen);
    m_pnlScreen->show();
    HideXmlView();
    ClearSharedActions();
    Bind("actFileOpen", [this] { actFileOpenExecute(); });
    Bind("actFileSaveAs", [this] { actFileSaveAsExecute(); });
    Bind("actEditCopy", [this] { m_terminal->CopyScreen(); });
    Bind("actEditPaste", [this] { m_terminal->PasteScreen(); });
    Bind("actFilePrint", [this] { m_terminal->PrintScreen(); });
    UpdateActionVisibility();
    SetScreenTabCaption();
    m_viewMode = vmLive;
}

void TfrmMain::ShowSnapshotView() {
    if (m_viewMode == vmSnapshot || m_viewMode == vmFieldList) return;
    m_workspace->setCurrentWidget(m_pnlScreen);
    m_pnlScreen->show();
    HideXmlView();
    ClearSharedActions();
    {
        const QSignalBlocker quiet(m_tabSetScreen);
        m_tabSetScreen->setCurrentIndex(m_tabSetScreen->count() == 3 ? 1 : 0);
    }
    if (m_designer) DesignerFollowsScreen(false);
    m_screenViews->setCurrentWidget(m_pnlSnapshot);
    BindSnapshotActions();
    m_viewMode = vmSnapshot;
}

void TfrmMain::ShowXmlView() { ShowXmlView(true); }

void TfrmMain::ShowXmlView(bool snapshotFields) {
    if (m_terminal) {
        if (snapshotFields) ShowSnapshotInXml();
        m_workspace->setCurrentWidget(m_xmlFrame);
        m_xmlFrame->show();
        HideScreenView();
        ClearSharedActions();
        Bind("actFileSaveAs", [this] { m_xmlFrame->actSaveExecute(); });
        Bind("actEditCopy", [this] { m_xmlFrame->actCopyExecute(); });
        Bind("actFilePrint", [this] { m_xmlFrame->actPrintExecute(); });
        UpdateActionVisibility();
    }
    m_viewMode = vmXml;
}

void TfrmMain::ShowScriptingView() {
    if (m_viewMode == vmScripting) return;
    if (m_terminal) {
        m_scriptFrame->ScriptSync = &m_terminal->Sync();
        m_scriptFrame->Script3270 = &m_terminal->Session3270();
        m_scriptFrame->Script5250 = &m_terminal->Session5250();
        m_scriptFrame->ScriptIndFile = &m_terminal->IndFile();
    }
    m_workspace->setCurrentWidget(m_scriptFrame);
    m_scriptFrame->show();
    HideXmlView();
    HideScreenView();
    ClearSharedActions();
    BindScriptActions();
    m_viewMode = vmScripting;
}

void TfrmMain::BindScriptActions() {
    static constexpr std::pair<const char*, const char*> kShared[] = {
        {"actFileNew", "actNew"},         {"actFileOpen", "actOpen"},    {"actFileSaveAs", "actSave"},
        {"actFileRun", "actRun"},         {"actEditCut", "actCut"},      {"actEditCopy", "actCopy"},
        {"actEditPaste", "actPaste"},     {"actEditDelete", "actDelete"}, {"actEditUndo", "actUndo"},
        {"actEditRedo", "actRedo"},       {"actFilePrint", "actPrint"},  {"actSearchFind", "actSearch"}};
    for (const auto& [shared, own] : kShared) {
        QAction* action = m_scriptFrame->Action(own);
        Bind(shared, [action] {
            if (action->isEnabled()) action->trigger();
        });
    }
    UpdateActionVisibility();
}

// Closing while a script runs stops it; the window closes once the script has returned.
bool TfrmMain::StopScriptBeforeClose() {
    if (!m_scriptFrame->Running()) return false;
    if (!m_closeAfterScript) {
        m_closeAfterScript = true;
        m_scriptFrame->OnRunEnded = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
        m_scriptFrame->RunOrStop();
    }
    return true;
}

void TfrmMain::TabSetActiveTabChange(int index) {
    if (index == 0) {
        if (m_terminal == nullptr || m_screenViews->currentWidget() == m_terminal)
            ShowLiveView();
        else
            ShowSnapshotView();
    } else if (index == IndexOfTab("XML")) {
        ShowXmlView();
    } else if (index == IndexOfTab("Scripting")) {
        ShowScriptingView();
    }
}

void TfrmMain::TabSetScreenChange(int index) {
    const std::string tab = Bytes(m_tabSetScreen->tabText(index));
    if (tab == "Live" && m_terminal) {
        m_screenViews->setCurrentWidget(m_terminal);
        m_viewMode = vmLive;
        if (m_designer) DesignerFollowsScreen(true);
    } else if (tab == "Snapshot") {
        if (m_designer) DesignerFollowsScreen(false);
        m_screenViews->setCurrentWidget(m_pnlSnapshot);
        m_viewMode = vmSnapshot;
        BindSnapshotActions();
    } else {
        m_screenViews->setCurrentWidget(m_fieldList);
        m_viewMode = vmFieldList;
    }
}

int TfrmMain::IndexOfTab(const std::string& caption) const {
    for (QTabBar* bar : {m_tabSet, m_tabSetScreen}) {
        for (int i = 0; i < bar->count(); ++i)
            if (SameText(Bytes(bar->tabText(i)), caption)) return i;
    }
    return -1;
}

bool TfrmMain::ShowTab(const std::string& caption) {
    for (QTabBar* bar : {m_tabSet, m_tabSetScreen}) {
        for (int i = 0; i < bar->count(); ++i) {
            if (!SameText(Bytes(bar->tabText(i)), caption)) continue;
            if (bar == m_tabSetScreen) m_tabSet->setCurrentIndex(0);
            bar->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

bool TfrmMain::ShowPanel(const std::string& caption) {
    for (const auto& [title, dock] : m_docks) {
        if (!SameText(title, caption)) continue;
        ActivateDock(dock);
        alMainUpdate();
        return true;
    }
    return false;
}

void TfrmMain::ScreenRefreshed(TOrvEmulator* emulator) {
    if (m_designer) DesignerScreenRefreshed();
    m_fieldList->ShowSessionFields(emulator);
}

void TfrmMain::RecordSelected(const std::any& /*sender*/) {
    ScreenRefreshed(nullptr);
    if (m_tabSet->currentIndex() == 0) {
        if (Bytes(m_tabSetScreen->tabText(m_tabSetScreen->currentIndex())) == "Field List") return;
        m_tabSetScreen->setCurrentIndex(IndexOfTab("Snapshot"));
    }
    // The XML view rendered the record itself: an input record stays an INPUT document.
    if (m_tabSet->currentIndex() == IndexOfTab("XML")) ShowXmlView(false);
    if (m_tabSet->currentIndex() == IndexOfTab("Scripting")) ShowScriptingView();
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    if (m_viewMode == vmSnapshot) {
        m_tabSetScreen->setCurrentIndex(0);
        ShowLiveView();
    }
    QMainWindow::keyPressEvent(event);
}

// The snapshot takes its keys itself; the form sees them first, as it sees every key.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_viewMode == vmSnapshot) {
        m_tabSetScreen->setCurrentIndex(0);
        ShowLiveView();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ trace views

void TfrmMain::CreateTraceFrame() {
    if (m_traceFrame) return;
    QDockWidget* dock = Dock(kEventTree);
    m_traceFrame = new TKXTraceFrame(dock);
    m_traceFrame->SetEmulator(m_snapshotFrame->ScreenSnapshot());
    m_traceFrame->SetEventList(m_lvEvents);
    m_traceFrame->DefaultPathKey = "FormData";
    m_traceFrame->SetOrvProfiles(MakeTraceStore(m_storeFolder));
    delete dock->widget();
    dock->setWidget(m_traceFrame);
    m_fieldList->SetTraceViewer(m_traceFrame);
    m_xmlFrame->SetTraceViewer(m_traceFrame);
    m_traceFrame->show();
}

void TfrmMain::BindSnapshotActions() {
    Bind("actFileOpen", [this] { actFileOpenExecute(); });
    Bind("actFileSaveAs", [this] { actFileSaveAsExecute(); });
    Bind("actEditCopy", [this] { SnapshotCopy(); });
    Bind("actEditPaste", [this] { SnapshotPaste(); });
    Bind("actFilePrint", [this] { SnapshotPrint(); });
    UpdateActionVisibility();
}

void TfrmMain::SnapshotCopy() { m_snapshotFrame->ScreenSnapshot()->Copy(); }
void TfrmMain::SnapshotPaste() { m_snapshotFrame->ScreenSnapshot()->Paste(); }
void TfrmMain::SnapshotPrint() { static_cast<TOrvScreen*>(m_snapshotFrame->ScreenSnapshot())->PrintScreen(); }

void TfrmMain::actFileOpenExecute() {
    std::string fileName;
    if (!m_traceFrame->ChooseTraceFile(fileName)) return;
    // A live session would file its records over the opened ones.
    if (Action("actFileConnect")->isChecked() && m_terminal) m_terminal->Disconnect();
    if (!OpenTraceFile(fileName)) m_traceFrame->ShowOpenError(fileName);
}

bool TfrmMain::OpenTraceFile(const std::string& fileName) {
    if (!m_traceFrame->LoadTraceFile(fileName)) return false;
    ShowTraceFileView(fileName);
    return true;
}

void TfrmMain::ShowTraceFileView(const std::string& fileName) {
    if (m_terminal) {
        const QSignalBlocker quiet(m_tabSetScreen);
        while (m_tabSetScreen->count() > 0) m_tabSetScreen->removeTab(0);
        for (const char* tab : {"Snapshot", "Field List"}) m_tabSetScreen->addTab(QString::fromLatin1(tab));
        m_tabSetScreen->setCurrentIndex(0);
    }
    m_tabSetScreen->setCurrentIndex(IndexOfTab("Snapshot"));
    TabSetScreenChange(m_tabSetScreen->currentIndex());
    m_tabSet->setTabText(0, Text(std::filesystem::path(fileName).filename().string()));
}

void TfrmMain::actFileSaveAsExecute() { m_traceFrame->Action("actSave")->trigger(); }

// ------------------------------------------------------------------ XML screens

std::string TfrmMain::SafeFileName(std::string text) {
    for (char& c : text)
        if (std::string_view("\"/:<>\\|").find(c) != std::string_view::npos) c = '-';
    return text;
}

bool TfrmMain::actFileSaveScreenAsExecute() {
    std::string name = SafeFileName(m_xmlFrame->TemplateTitle(true));
    if (!PromptFileName(FileDialogKind::Save, TXmlFrame::kDefaultExt, "XML Files|*.xml", m_xmlSaveDir, name))
        return false;
    m_xmlSaveDir = std::filesystem::absolute(name).parent_path().string();
    return SaveScreen(name);
}

bool TfrmMain::actFileSaveScreenExecute() {
    const std::string title = m_xmlFrame->TemplateTitle(false);
    if (m_xmlSaveDir.empty() || title.empty()) return actFileSaveScreenAsExecute();
    return SaveScreen((std::filesystem::path(m_xmlSaveDir) / SafeFileName(title)).string());
}

void TfrmMain::ShowSnapshotInXml() {
    m_xmlFrame->ShowFields(m_snapshotFrame->ScreenSnapshot()->Grid().GetFields().get());
}

bool TfrmMain::SaveScreen(const std::string& fileName) {
    // The designer's output stands as it is; otherwise the snapshot is what is saved.
    if (!m_xmlFrame->DesignerActive()) ShowSnapshotInXml();
    try {
        m_xmlFrame->SaveToFile(fileName);
        return true;
    } catch (const std::exception& e) {
        if (Prompter* prompter = CurrentPrompter()) prompter->ShowError("Save Screen", e.what());
        return false;
    }
}

// ------------------------------------------------------------------ connecting

void TfrmMain::BuildConnectMenu() {
    m_connectMenu->clear();
    for (const auto& [name, session] : m_terminal->ConnectionList())
        m_connectMenu->addAction(Text(name), this, [this, connection = name] { LiveConnectionClick(connection); });
    m_connectMenu->addSeparator();
    if (!m_traceFrame) return;
    for (const std::string& name : m_traceFrame->Connections())
        m_connectMenu->addAction(Text(name), this, [this, name] { TraceConnectionClick(name); });
}

bool TfrmMain::DisconnectTrace() {
    if (!m_traceFrame || !m_traceFrame->IsActive()) return false;
    m_traceFrame->Disconnect();
    return true;
}

void TfrmMain::actFileConnectExecute() {
    if (m_terminal->Session()->IsConnected()) {
        m_terminal->Disconnect();
        return;
    }
    if (DisconnectTrace()) return;
    ConnectLive({});
}

void TfrmMain::LiveConnectionClick(const std::string& caption) {
    if (m_terminal->Session()->IsConnected())
        m_terminal->Disconnect();
    else
        DisconnectTrace();
    ConnectLive(caption);
}

void TfrmMain::TraceConnectionClick(const std::string& caption) {
    if (m_terminal->Session()->IsConnected()) m_terminal->Disconnect();
    ConnectTrace(caption);
}

void TfrmMain::ConnectTrace(const std::string& name) {
    m_traceFrame->OnConnected = [this] { TraceConnected(); };
    m_traceFrame->OnDisconnected = [this] { TraceDisconnected(); };
    if (m_terminal->Session()->IsConnected())
        m_terminal->Disconnect();
    else
        DisconnectTrace();
    if (m_traceFrame->ConnectByName(name)) m_tabSet->setTabText(0, Text(name));
}

void TfrmMain::TraceConnected() {
    QAction* connect = Action("actFileConnect");
    connect->setEnabled(true);
    connect->setChecked(true);
    m_xmlFrame->SetSession(nullptr);
    ShowSnapshotView();
}

void TfrmMain::TraceDisconnected() {
    QAction* connect = Action("actFileConnect");
    connect->setChecked(false);
    connect->setEnabled(true);
}

void TfrmMain::actFileRemoteTraceSettingsExecute() {
    m_traceFrame->EditConnections();
    BuildConnectMenu();
}

void TfrmMain::ConnectLive(const std::string& name) {
    DisconnectTrace();
    m_terminal->Trace().SetActive(true);
    m_terminal->ConnectByName(name);
    SetScreenTabCaption();
    if (m_designer) m_designer->SetConnection(ConnectionName());
    ShowLiveView();
}

void TfrmMain::LiveConnected() {
    QAction* connect = Action("actFileConnect");
    connect->setEnabled(true);
    connect->setChecked(true);
    m_xmlFrame->SetSession(m_terminal->Session());
    m_xmlSaveDir.clear();
    if (m_designer) DesignerLiveConnected();
    ShowLiveView();
}

void TfrmMain::LiveConnectionFailed() {
    QAction* connect = Action("actFileConnect");
    connect->setChecked(false);
    connect->setEnabled(true);
}

void TfrmMain::LiveDisconnected() {
    LiveConnectionFailed();
    if (m_designer) m_designer->SetActive(false);
}

// ------------------------------------------------------------------ dump viewer

void TfrmMain::actFileReadDumpExecute() {
    if (m_dumpForm) {
        m_dumpForm->raise();
        return;
    }
    m_dumpForm = new TDebugForm(nullptr);
    // Only a Telnet session takes replayed bytes; a virtual one leaves the viewer unbound.
    m_dumpForm->BindSession(dynamic_cast<TOrvTelnet*>(m_terminal->Session()));
    m_dumpForm->OnClose = [this] { DumpFormClosed(); };
    // A record of the other display kind is shown by the terminal's session of that kind.
    m_dumpForm->SessionFor = [this](DumpKind kind) -> TOrvTelnet* {
        m_terminal->SetSessionKind(kind == DumpKind::Display3270 ? TW6Terminal::kKind3270 : TW6Terminal::kKind5250);
        return dynamic_cast<TOrvTelnet*>(m_terminal->Session());
    };
    SetDumpMode(false);
    m_dumpForm->show();
}

void TfrmMain::DumpFormClosed() {
    if (!m_dumpForm) return;
    m_dumpForm->deleteLater();
    m_dumpForm = nullptr;
    SetDumpMode(true);
}

void TfrmMain::SetDumpMode(bool value) {
    Action("actFileConnect")->setEnabled(value && m_terminal && !m_terminal->ConnectionList().empty());
    Action("actFileReadDump")->setEnabled(value && m_actions.at("actFileReadDump").handler);
    // Closed, they follow their handlers again as in every view.
    for (const char* name : {"actEditCopy", "actEditPaste", "actFilePrint"})
        Action(name)->setEnabled(!value || static_cast<bool>(m_actions.at(name).handler));
}

}  // namespace orv
