#pragma once
// The workbench's main window "Orvane Kilnex 3.5": menus, the "Standard" and designer tool
// bars, three docked panels ("Event Tree", "Object Inspector", "Event List") tabbed at the
// bottom around the workspace, and in the workspace the tab sets "Screen" / "XML" /
// "Scripting" and, under the screen views, "Live" / "Snapshot" / "Field List" over the terminal
// frame, the snapshot and the field list. The "Event Tree" panel holds the trace viewer and the
// "Event List" panel its list of events.
//
// The shared actions (Open, Copy, Print and the rest) take their handler from the view in
// front; an action is visible and enabled exactly while it has a handler, and the Search menu
// only while one of its items is visible.
//
// The one template designer follows the screen shown (the live terminal or the snapshot); its
// object inspector sits in the "Object Inspector" panel, its menu on both screens' context
// menus, and its folder is kept per connection.
//
// Settings: the theme (a Qt style name) through KilnexSettings, read at start and written at
// the end; the dock and tool bar layout in the settings' dock file (a bad file is ignored).
//
// Threads: the GUI thread only.
#include <QMainWindow>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workbench/shell/KilnexSettings.h"

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace orv {

class TDebugForm;
class TDesignerScreenQt;
class TfrmAbout;
class TOrvXmlTemplateDesigner;
class TOrvXmlTemplatesFrame;
class TOrvEmulator;
class TFieldListFrame;
class TKXTraceFrame;
class TScreenSnapshotFrame;
class TScriptFrame;
class TW6Terminal;
class TXmlFrame;

class TfrmMain final : public QMainWindow {
public:
    enum ViewMode { vmNone = 0, vmLive = 1, vmSnapshot = 2, vmFieldList = 3, vmXml = 4, vmScripting = 5 };
    using Handler = std::function<void()>;

    static constexpr const char* kCaption = "Orvane Kilnex 3.5";
    static constexpr int kMessageRecordSelected = 4096;
    static constexpr int kRecordSelectedPriority = -100;
    static constexpr int kUpdateIntervalMs = 250;  // Qt has no idle update of actions

    // storeFolder: the terminal's profile stores; arguments: the command line ("/DUMP").
    TfrmMain(KilnexSettings settings, std::string storeFolder, std::vector<std::string> arguments);
    ~TfrmMain() override;

    TW6Terminal* Terminal() const { return m_terminal; }
    TScriptFrame* ScriptFrame() const { return m_scriptFrame; }
    ViewMode Mode() const { return m_viewMode; }
    // The action of that component name ("actFileConnect"); null when there is none.
    QAction* Action(const std::string& name) const;
    std::vector<std::string> ActionNames() const;
    QMenu* Menu(const std::string& caption) const;
    QToolButton* ConnectButton() const { return m_tbConnect; }
    QMenu* SettingsMenu() const { return m_settingsMenu; }
    QTabBar* TabSet() const { return m_tabSet; }
    QTabBar* TabSetScreen() const { return m_tabSetScreen; }
    QDockWidget* Dock(const std::string& title) const;
    TfrmAbout* Splash() const { return m_splash; }

    int IndexOfTab(const std::string& caption) const;
    // Selects the tab IndexOfTab found: one of TabSet, else of TabSetScreen.
    bool ShowTab(const std::string& caption);
    // Activates the docked panel of that title (compared without case), as its View menu item
    // does; false when there is none.
    bool ShowPanel(const std::string& caption);

    void ShowLiveView();
    void ShowSnapshotView();
    void ShowXmlView();
    void ShowScriptingView();
    void UpdateActionVisibility();
    void alMainUpdate();
    void BuildConnectMenu();
    void ConnectLive(const std::string& name);
    void actFileConnectExecute();
    // Follows the trace connection name, ending the live connection or the trace followed.
    void ConnectTrace(const std::string& name);
    void TraceConnectionClick(const std::string& caption);
    // The trace viewer's connection editor, then the connect menu again.
    void actFileRemoteTraceSettingsExecute();
    QMenu* ConnectMenu() const { return m_connectMenu; }

    // The dump viewer ("/DUMP"): opened on the terminal's Telnet session, null while closed.
    void actFileReadDumpExecute();
    void DumpFormClosed();
    // false while the viewer is open: Connect and Read Dump off, Copy, Paste and Print on.
    void SetDumpMode(bool value);
    TDebugForm* DumpForm() const { return m_dumpForm; }

    // The available themes (Qt styles); a name not among them is ignored.
    // The trace views.
    TKXTraceFrame* TraceFrame() const { return m_traceFrame; }
    TScreenSnapshotFrame* SnapshotFrame() const { return m_snapshotFrame; }
    TFieldListFrame* FieldList() const { return m_fieldList; }
    QTreeWidget* EventList() const { return m_lvEvents; }
    void CreateTraceFrame();
    // Open and Save As of the screen views; OpenTraceFile is Open without its dialog.
    void actFileOpenExecute();
    bool OpenTraceFile(const std::string& fileName);
    void actFileSaveAsExecute();
    void SnapshotCopy();
    void SnapshotPaste();
    void SnapshotPrint();
    // The XML view and saving screens as XML files ("Save Screen &as"; "Save XML Screen" saves
    // under the template's title in the last folder). A screen saved never overwrites a file.
    TXmlFrame* XmlFrame() const { return m_xmlFrame; }
    // False when nothing was written (cancelled, or the error was shown).
    bool actFileSaveScreenAsExecute();
    bool actFileSaveScreenExecute();
    const std::string& XmlSaveDir() const { return m_xmlSaveDir; }
    // The text with each of " / : < > \ | as "-".
    static std::string SafeFileName(std::string text);

    // The template designer, its inspector and the designer bar's template name.
    TOrvXmlTemplateDesigner* Designer() const { return m_designer.get(); }
    TOrvXmlTemplatesFrame* Inspector() const { return m_inspector; }
    QLineEdit* TemplateNameEdit() const { return m_tbXmlTemplate; }
    // The designer on with folder, a template selected for the screen shown (--templates).
    void StartDesigner(const std::string& folder);
    void actFileActiveDesignerExecute();
    void actFileSelectTemplateExecute();
    void actFileChangeTemplatesDirExecute();
    void actFileOpenTemplateExecute();
    void actFileSaveTemplateExecute();
    // The live connection's template folder in the user's registry; empty when none is kept.
    std::string ReadTemplatesDir() const;
    void WriteTemplatesDir(const std::string& folder) const;

    static std::vector<std::string> Themes();
    std::string CurrentTheme() const { return m_theme; }
    void SwitchTheme(const std::string& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Bound {
        QAction* action = nullptr;
        Handler handler;
    };

    void CreateActions();
    QAction* AddAction(const char* name, const char* caption, const QKeySequence& keys = {});
    void Bind(const char* name, Handler handler);
    void Unbind(std::initializer_list<const char*> names);
    void CreateMenus();
    void CreateToolbars();
    void CreateDocks();
    void CreateWorkspace();
    void CreateStatusBar();
    void FormCreate();
    void FormDestroy();
    void LoadSettings();
    bool ReadTheme();
    void WriteTheme(const std::string& name);
    void RebuildStyleMenu();

    void ShowXmlView(bool snapshotFields);
    void HideXmlView();
    void HideScreenView();
    void ClearSharedActions();
    void TabSetActiveTabChange(int index);
    void TabSetScreenChange(int index);
    void ScreenRefreshed(TOrvEmulator* emulator);
    void RecordSelected(const std::any& sender);
    void LiveConnectionClick(const std::string& caption);
    void LiveConnected();
    void LiveConnectionFailed();
    void LiveDisconnected();
    void TraceConnected();
    void TraceDisconnected();
    // Ends the trace followed (or being connected); false when there was none.
    bool DisconnectTrace();
    void SetScreenTabCaption();
    void ActivateDock(QDockWidget* dock);
    void BindScriptActions();
    bool StopScriptBeforeClose();
    void ShowTraceFileView(const std::string& fileName);
    void BindSnapshotActions();
    // The XML view shows the snapshot's screen as an OUTPUT document.
    void ShowSnapshotInXml();
    bool SaveScreen(const std::string& fileName);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void LoadDockLayout();
    void SaveDockLayout() const;
    void CreateDesigner();
    void DestroyDesigner();
    std::string ConnectionName() const;
    // A folder the user picks, starting at start (the program's folder when empty); empty
    // when cancelled.
    std::string BrowseForFolder(const std::string& start) const;
    // False when no template fits or the fitting one failed (its error shown).
    bool SelectTemplate();
    void TemplateFileChanged();
    void DesignerUpdate();
    void DesignerFollowsScreen(bool live);
    void DesignerScreenRefreshed();
    void DesignerLiveConnected();

    KilnexSettings m_settings;
    std::string m_storeFolder;
    std::vector<std::string> m_arguments;
    std::map<std::string, Bound> m_actions;
    std::map<std::string, QMenu*> m_menus;
    std::map<std::string, QDockWidget*> m_docks;
    QMenu* m_styleMenu = nullptr;
    QMenu* m_connectMenu = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QToolButton* m_tbConnect = nullptr;
    QTabBar* m_tabSet = nullptr;
    QTabBar* m_tabSetScreen = nullptr;
    QStackedWidget* m_workspace = nullptr;
    QStackedWidget* m_screenViews = nullptr;
    QWidget* m_pnlScreen = nullptr;
    QWidget* m_pnlSnapshot = nullptr;
    TFieldListFrame* m_fieldList = nullptr;
    TScreenSnapshotFrame* m_snapshotFrame = nullptr;
    TKXTraceFrame* m_traceFrame = nullptr;
    QTreeWidget* m_lvEvents = nullptr;
    TXmlFrame* m_xmlFrame = nullptr;
    TScriptFrame* m_scriptFrame = nullptr;
    TW6Terminal* m_terminal = nullptr;
    TfrmAbout* m_splash = nullptr;
    TDebugForm* m_dumpForm = nullptr;
    TOrvXmlTemplatesFrame* m_inspector = nullptr;
    QLineEdit* m_tbXmlTemplate = nullptr;
    std::unique_ptr<TOrvXmlTemplateDesigner> m_designer;
    // The designer's views of the live terminal and of the snapshot.
    std::unique_ptr<TDesignerScreenQt> m_liveScreen;
    std::unique_ptr<TDesignerScreenQt> m_snapshotScreen;
    QTimer* m_updateTimer = nullptr;
    ViewMode m_viewMode = vmNone;
    std::string m_theme;
    std::string m_xmlSaveDir;
    bool m_destroyed = false;
    bool m_closeAfterScript = false;  // closing waits for the stopped script to return
};

}  // namespace orv
