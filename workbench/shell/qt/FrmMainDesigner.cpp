// The main window's part of the template designer: its commands, its folder per connection,
// and binding it to the screen in front.
#include "workbench/shell/qt/FrmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>

#include <exception>
#include <filesystem>
#include <string>

#include "emulator/qt/OrvEmulator.h"
#include "engine/session/OrvComApi.h"
#include "platform/Prompter.h"
#include "templates/OrvXmlAreas.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/qt/DesignerScreenQt.h"
#include "templates/qt/OrvXmlTemplatesFrame.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"
#include "workbench/shell/qt/W6Terminal.h"
#include "workbench/shell/qt/XmlFrame.h"

namespace orv {
namespace {

constexpr const char* kSelectFolderTitle = "Select an XML Template Folder";
constexpr const char* kNoTemplate = "No valid XML template was found for this screen";

// A template command's failure: one box with its text; nothing else changes.
template <class F>
bool Guarded(F&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        MessageBox("Error", e.what(), PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
}

}  // namespace

void TfrmMain::CreateDesigner() {
    m_designer = std::make_unique<TOrvXmlTemplateDesigner>();
    m_liveScreen = std::make_unique<TDesignerScreenQt>(m_terminal->Emulator());
    m_snapshotScreen = std::make_unique<TDesignerScreenQt>(*m_snapshotFrame->ScreenSnapshot());
    m_designer->XmlTemplate().OnNameChange = [this](TOrvXmlTemplate&) { TemplateFileChanged(); };
    m_xmlFrame->SetDesigner(m_designer.get());
    m_designer->SetDrawOptions(TDrawOptions{TDrawOption::doTables, TDrawOption::doFields, TDrawOption::doCustomAreas});
    m_designer->SetOrvEmulator(m_liveScreen.get());
    m_inspector->SetDesigner(m_designer.get());
    m_terminal->OnContextPopup = [this](TOrvEmulator&, QMenu& menu, QPoint at) {
        FillDesignerMenu(*m_designer, *m_liveScreen, menu, at);
    };
    m_snapshotFrame->OnContextPopup = [this](TOrvEmulator&, QMenu& menu, QPoint at) {
        FillDesignerMenu(*m_designer, *m_snapshotScreen, menu, at);
    };
    Bind("actFileActiveDesigner", [this] { actFileActiveDesignerExecute(); });
    Bind("actFileSaveTemplate", [this] { actFileSaveTemplateExecute(); });
    Bind("actFileOpenTemplate", [this] { actFileOpenTemplateExecute(); });
    Bind("actFileSelectTemplate", [this] { actFileSelectTemplateExecute(); });
    Bind("actFileChangeTemplatesDir", [this] { actFileChangeTemplatesDirExecute(); });
    Action("actFileActiveDesigner")->setCheckable(true);
}

void TfrmMain::DestroyDesigner() {
    if (!m_designer) return;
    m_xmlFrame->SetDesigner(nullptr);
    m_inspector->SetDesigner(nullptr);
    m_terminal->OnContextPopup = nullptr;
    m_snapshotFrame->OnContextPopup = nullptr;
    m_designer->XmlTemplate().OnNameChange = nullptr;
    m_designer->SetOrvEmulator(nullptr);
    m_designer->SetOrvCom(nullptr);
    m_designer.reset();
    m_liveScreen.reset();
    m_snapshotScreen.reset();
}

std::string TfrmMain::ConnectionName() const {
    return m_terminal ? m_terminal->Session()->GetConnectionName() : std::string();
}

std::string TfrmMain::ReadTemplatesDir() const { return m_settings.ReadTemplatesDir(ConnectionName()); }

void TfrmMain::WriteTemplatesDir(const std::string& folder) const {
    m_settings.WriteTemplatesDir(ConnectionName(), folder);
}

std::string TfrmMain::BrowseForFolder(const std::string& start) const {
    std::string folder = start.empty() ? QCoreApplication::applicationDirPath().toStdString() : start;
    return PromptFolder(kSelectFolderTitle, folder) ? folder : std::string();
}

bool TfrmMain::SelectTemplate() {
    bool found = false;
    Guarded([&] { found = m_designer->SelectTemplate(); });
    return found;
}

void TfrmMain::actFileActiveDesignerExecute() {
    if (m_designer->GetActive()) {
        m_designer->SetActive(false);
        return;
    }
    std::string folder = ReadTemplatesDir();
    if (folder.empty()) {
        folder = BrowseForFolder({});
        if (folder.empty()) return;
        WriteTemplatesDir(folder);
    }
    StartDesigner(folder);
}

void TfrmMain::StartDesigner(const std::string& folder) {
    m_designer->SetTemplatesDir(folder);
    m_designer->SetActive(true);
    SelectTemplate();
    alMainUpdate();
}

void TfrmMain::actFileSelectTemplateExecute() {
    if (m_designer->TemplatesDir().empty()) {
        const std::string folder = BrowseForFolder({});
        if (folder.empty()) return;
        m_designer->SetTemplatesDir(folder);
    }
    if (!SelectTemplate()) ShowMessage("Kilnex", kNoTemplate);
}

void TfrmMain::actFileChangeTemplatesDirExecute() {
    const std::string folder = BrowseForFolder(m_designer->TemplatesDir());
    if (!folder.empty()) m_designer->SetTemplatesDir(folder);
}

void TfrmMain::actFileOpenTemplateExecute() {
    if (!m_designer->GetActive()) return;
    std::string file;
    if (!PromptFileName(FileDialogKind::Open, "xtp", "XML Templates|*.xtp", m_designer->TemplatesDir(), file))
        return;
    Guarded([&] { m_designer->LoadTemplate(file); });
}

void TfrmMain::actFileSaveTemplateExecute() {
    if (!m_designer->GetActive()) return;
    TOrvXmlTemplate& xmlTemplate = m_designer->XmlTemplate();
    std::string file;
    if (!xmlTemplate.FileName().empty()) {
        file = (std::filesystem::path(xmlTemplate.Folder()) / xmlTemplate.FileName()).string();
    } else {
        xmlTemplate.MakeTitle();
        file = (std::filesystem::path(xmlTemplate.Folder()) / SafeFileName(xmlTemplate.Title())).string();
    }
    if (!PromptFileName(FileDialogKind::Save, "xtp", "Orvane XML Templates|*.xtp", xmlTemplate.Folder(), file)) return;
    Guarded([&] { m_designer->SaveTemplate(file); });
}

void TfrmMain::TemplateFileChanged() {
    m_tbXmlTemplate->setText(QString::fromStdString(m_designer->XmlTemplate().GetScreenName()));
}

void TfrmMain::DesignerUpdate() {
    Action("actFileActiveDesigner")->setChecked(m_designer->GetActive());
    Action("actFileSaveTemplate")->setEnabled(m_designer->XmlTemplate().Areas().GetCount() > 0);
}

// The designer follows the screen shown: the terminal's live one, or the snapshot.
void TfrmMain::DesignerFollowsScreen(bool live) {
    m_designer->SetOrvEmulator(live ? m_liveScreen.get() : m_snapshotScreen.get());
    if (m_designer->GetActive()) SelectTemplate();
}

void TfrmMain::DesignerScreenRefreshed() {
    if (!m_designer->GetActive()) return;
    TOrvComApi* session = m_terminal->Session();
    m_designer->SetOrvCom(session);
    if (m_tabSetScreen->tabText(m_tabSetScreen->currentIndex()) != QStringLiteral("Live")) {
        TOrvComApi::ScreenLockGuard lock(*session);
        m_designer->LoadFields(m_snapshotFrame->ScreenSnapshot()->Grid().GetFields().get());
    }
    SelectTemplate();
}

void TfrmMain::DesignerLiveConnected() {
    m_designer->SetOrvEmulator(nullptr);
    m_designer->SetOrvCom(nullptr);
    m_designer->SetOrvEmulator(m_liveScreen.get());
}

}  // namespace orv
