#pragma once
// "Hot Spots Settings": edits a private copy of a hotspot set (its hotspots' description,
// pattern, key string, area, display format and colours, the set's default area and format),
// the named sets of its profile store, ".orh" files, and tests a regular expression against a
// sample text. OK hands the copy back to the set it was opened for; Cancel makes that set's
// store read its documents again, so entries written while the dialog was open are dropped.
// Boxes, questions and file dialogs go through the prompter.
//
// The handlers keep the names the form binds, so each step can be driven as a click would; a
// handler run by a click shows its failure in an error box, one called directly throws it.
//
// Threads: the GUI thread only.
#include <QDialog>
#include <QRgb>

#include <functional>
#include <memory>
#include <string>

#include "engine/session/HotspotTypes.h"
#include "engine/profiles/XmlReadHelpers.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace orv {

class TColorBox;
class TOrvHotspot;
class TOrvHotspots;
class TOrvProfiles;

class TOrvHotSpotsDlg final : public QDialog {
public:
    static constexpr int kClientWidth = 350;
    static constexpr int kClientHeight = 379;
    static constexpr int kMaxRow = 43;
    static constexpr int kMaxCol = 132;
    // The result label's colours: no error, and an error or no match.
    static constexpr QRgb kNavy = 0xFF000080;
    static constexpr QRgb kRed = 0xFFFF0000;

    // parent: the widget to embed the form in, null for a modal dialog.
    explicit TOrvHotSpotsDlg(QWidget* parent = nullptr);
    ~TOrvHotSpotsDlg() override;

    TOrvHotspots& WorkingSet() const { return *m_workingSet; }
    TOrvHotspots* EditedSet() const { return m_editedSet; }
    const std::string& SelectedProfile() const { return m_selectedProfile; }

    // The set to edit (kept, not owned); the working set becomes a copy of it.
    void SetHotspots(TOrvHotspots* set);
    // Modal: true when closed with OK (the changes then applied). Embedded: shown without
    // waiting, false; the host calls ApplyChanges itself.
    bool Execute();
    // Saves the working set to its profile, records the selected profile as current, assigns
    // the edited set from the working set and writes the store to disk.
    void ApplyChanges();

    bool HasProfileStore() const;
    void FillLists();
    void LoadProfile(const std::string& name);
    void SaveProfile(const std::string& name);
    void ShowSetDefaults();
    void UpdateButtons();
    void ExportFile(const std::string& fileName);
    void ImportFile(const std::string& fileName);

    // Bound handlers.
    void FormShow();
    void cbProfilesChange();
    void cmbHotSpotsChange();
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSetAsDefaultClick();
    void cmbViewAsChange();
    void PageControl1Change(int page);
    void bAddClick();
    void bRenameClick();
    void bDeleteClick();
    void File1Click();
    void Import1Click();
    void btnTestRegExpClick();

    // The controls, named as the form names them.
    QToolButton& File() const { return *m_file; }
    QStackedWidget& Pages() const { return *m_pages; }
    QPushButton& PageButton(int page) const { return *m_pageButtons[page]; }
    QLineEdit& edDescription() const { return *m_edDescription; }
    QLineEdit& edPattern() const { return *m_edPattern; }
    QLineEdit& edActionData() const { return *m_edActionData; }
    QLineEdit& edTestString() const { return *m_edTestString; }
    QPushButton& btnTestRegExp() const { return *m_btnTestRegExp; }
    QLabel& lblResult() const { return *m_lblResult; }
    QSpinBox& udStartRow() const { return *m_udStartRow; }
    QSpinBox& udStartCol() const { return *m_udStartCol; }
    QSpinBox& udEndRow() const { return *m_udEndRow; }
    QSpinBox& udEndCol() const { return *m_udEndCol; }
    QComboBox& cmbViewAs() const { return *m_cmbViewAs; }
    QPushButton& btnSetAsDefault() const { return *m_btnSetAsDefault; }
    TColorBox& colForeground() const { return *m_colForeground; }
    TColorBox& colBackground() const { return *m_colBackground; }
    QComboBox& cmbHotSpots() const { return *m_cmbHotSpots; }
    QPushButton& btnAdd() const { return *m_btnAdd; }
    QPushButton& btnModify() const { return *m_btnModify; }
    QPushButton& btnDelete() const { return *m_btnDelete; }
    QGroupBox& Profiles() const { return *m_profiles; }
    QComboBox& cbProfiles() const { return *m_cbProfiles; }
    QPushButton& bAdd() const { return *m_bAdd; }
    QPushButton& bRename() const { return *m_bRename; }
    QPushButton& bDelete() const { return *m_bDelete; }
    QPushButton& bOk() const { return *m_bOk; }
    QPushButton& bCancel() const { return *m_bCancel; }

    // Cancel: the edited set's store reads its documents again.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildGeneralPage();
    QWidget* BuildStylePage();
    QWidget* BuildColorsPage();
    QGroupBox* BuildProfilesGroup();
    TColorBox* NewColorBox(QWidget* parent, const char* name);
    void Guarded(const std::function<void()>& handler);

    TOrvProfiles* Store() const;
    TOrvHotspot* SelectedHotspot() const;
    void ShowArea(int startRow, int startCol, int endRow, int endCol, TOrvHotspotViewAs viewAs);
    void ShowColors(ColorValue foreground, ColorValue background);
    // The trimmed description after the checks of Add and Modify; own: the hotspot whose own
    // description may stay.
    std::string CheckedDescription(const TOrvHotspot* own);
    // The "Style" page's values and the General page's texts into hotspot; the set's style
    // when no display format is chosen and keepStyle is false.
    void WriteHotspot(TOrvHotspot& hotspot, const std::string& description, bool keepStyle);
    void FillHotspotList();
    // Empties the hotspot list and the working set; the profile's hotspots stay in the store.
    void ClearHotspots();
    void SelectHotspotItem(int index);
    int ProfileIndexOf(const std::string& name) const;
    void SortProfiles();
    void ShowResult(const std::string& text, bool ok);
    void EmbedInto(QWidget& parent);
    std::string FileDialogFolder();

    std::unique_ptr<TOrvHotspots> m_workingSet;
    TOrvHotspots* m_editedSet = nullptr;
    std::string m_selectedProfile;
    QWidget* m_parentControl = nullptr;
    std::string m_initialDir;
    bool m_shrunk = false;

    QWidget* m_toolbar = nullptr;
    QWidget* m_pageArea = nullptr;
    QToolButton* m_file = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_pageButtons[3] = {};
    QLineEdit* m_edDescription = nullptr;
    QLineEdit* m_edPattern = nullptr;
    QLineEdit* m_edActionData = nullptr;
    QLineEdit* m_edTestString = nullptr;
    QPushButton* m_btnTestRegExp = nullptr;
    QLabel* m_lblResult = nullptr;
    QSpinBox* m_udStartRow = nullptr;
    QSpinBox* m_udStartCol = nullptr;
    QSpinBox* m_udEndRow = nullptr;
    QSpinBox* m_udEndCol = nullptr;
    QComboBox* m_cmbViewAs = nullptr;
    QPushButton* m_btnSetAsDefault = nullptr;
    TColorBox* m_colForeground = nullptr;
    TColorBox* m_colBackground = nullptr;
    QComboBox* m_cmbHotSpots = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnModify = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QGroupBox* m_profiles = nullptr;
    QComboBox* m_cbProfiles = nullptr;
    QPushButton* m_bAdd = nullptr;
    QPushButton* m_bRename = nullptr;
    QPushButton* m_bDelete = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QPushButton* m_bOk = nullptr;
    QPushButton* m_bCancel = nullptr;
};

// Runs the dialog on set: modally without a parent (true when closed with OK), or embedded
// in parent, which then owns it (false).
bool ShowHotSpotsDlg(TOrvHotspots& set, QWidget* parent = nullptr);

// Installs ShowHotSpotsDlg as the editor of the Qt-free code (HotspotsEditor.h): a QWidget
// parent embeds it, a null one runs it modally.
void InstallHotSpotsEditor();

}  // namespace orv
