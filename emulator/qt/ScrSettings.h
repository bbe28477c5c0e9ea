#pragma once
// "Screen Properties": edits a working copy of one screen's style (colours, extended colour
// mapping, font, frames, cursor), manages the named styles of the screen's profile store and
// exports or imports ".ors" style files. Boxes and file dialogs go through the prompter.
//
// The handlers keep the names the form binds, so each step can be driven as a click would.
// Two rules stay on purpose, since other parts share the store and the screen's snapshot:
// OK after a stored style replaces the screen's "[Standard]" snapshot with the built-in
// standard style (the style came through a fresh screen), and Cancel reloads the shared
// store, dropping every unsaved change of it, also those other components made.
//
// Threads: the GUI thread only.
#include <QDialog>
#include <QGroupBox>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator/style/HostExtendedColors.h"
#include "emulator/style/ScreenProps.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTabWidget;

namespace orv {

class TColorBox;
class TOrvProfiles;
class TOrvScreen;

// The name of the Windows constant of a character-set number; "DEFAULT_CHARSET" for an
// unknown one.
std::string CharsetName(int charset);

// A titled group of exclusive radio buttons with an item index (-1: none checked).
class RadioGroup final : public QGroupBox {
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QAbstractButton* Item(int index) const;

private:
    QButtonGroup* m_buttons;
};

class TScrSettings final : public QDialog {
public:
    // The screen outlives the dialog.
    explicit TScrSettings(TOrvScreen& screen, QWidget* parent = nullptr);
    ~TScrSettings() override;

    TOrvScreen& EditedScreen() const { return m_screen; }
    TScreenProps& EditProps() { return *m_editProps; }
    const std::string& ProfileName() const { return m_profileName; }
    bool MonoOnly() const { return m_monoOnly; }

    void ShowProps(const TScreenProps& props);
    void ReadControls(TScreenProps& props);
    void EnableEditing(bool on);
    void LoadProfile(const std::string& name);
    void SaveProfile(const std::string& name);
    void RebuildProfileList();
    void ApplyToScreen();
    void ExportFile(const std::string& fileName);
    void ImportFile(const std::string& fileName);
    void FillFontList();
    void FillFontSizes();
    static void SetBoxColor(TColorBox& box, ColorValue color);
    static ColorValue GetBoxColor(const TColorBox& box);

    // Bound handlers.
    void FormShow();
    void cbProfilesClick();
    void cbProfilesChange();
    void bAddClick();
    void bRenameClick();
    void bDeleteClick();
    void bOkClick();
    void bCancelClick();
    void File1Click();
    void Import1Click();
    void cbFontChange();
    void chMonoSpacedClick();
    void chkAutoSizeClick();

    // The controls, named as the form names them.
    QToolButton& File() const { return *m_file; }
    QTabWidget& Pages() const { return *m_pages; }
    TColorBox& colBack() const { return *m_colBack; }
    TColorBox& colEditBack() const { return *m_colEditBack; }
    TColorBox& colBasic(BasicKind kind) const { return *m_colBasic[Index(kind)]; }
    QCheckBox& chkBasicStyle(BasicKind kind) const { return *m_chkBasic[Index(kind)]; }
    TColorBox& colMap(HostColor color) const { return *m_colMap[Index(color)]; }
    TColorBox& colbMap(HostColor color) const { return *m_colbMap[Index(color)]; }
    QCheckBox& chkMapStyle(HostColor color) const { return *m_chkMap[Index(color)]; }
    QComboBox& cbFont() const { return *m_cbFont; }
    QComboBox& cbCharSet() const { return *m_cbCharSet; }
    QCheckBox& chMonoSpaced() const { return *m_chMonoSpaced; }
    QComboBox& cbFontSize() const { return *m_cbFontSize; }
    QCheckBox& chkAutoSize() const { return *m_chkAutoSize; }
    QSpinBox& udSpacing() const { return *m_udSpacing; }
    QCheckBox& chkBold() const { return *m_chkBold; }
    RadioGroup& rgReverse() const { return *m_rgReverse; }
    RadioGroup& rgEdit() const { return *m_rgEdit; }
    RadioGroup& rgCursor() const { return *m_rgCursor; }
    QGroupBox& Profiles() const { return *m_profiles; }
    QComboBox& cbProfiles() const { return *m_cbProfiles; }
    QPushButton& bAdd() const { return *m_bAdd; }
    QPushButton& bRename() const { return *m_bRename; }
    QPushButton& bDelete() const { return *m_bDelete; }
    QPushButton& bOk() const { return *m_bOk; }
    QPushButton& bCancel() const { return *m_bCancel; }

    static constexpr int kClientWidth = 349;
    static constexpr int kClientHeight = 404;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    template <class E>
    static constexpr std::size_t Index(E value) {
        return static_cast<std::size_t>(value);
    }

    // Runs a handler bound to a control; a failure (a store that cannot rename, delete or
    // write) reaches the user as an error box, never Qt's event loop.
    void Guarded(const std::function<void()>& handler);

    QWidget* BuildBasicPage();
    QWidget* BuildExtendedPage();
    QWidget* BuildGeneralPage();
    QGroupBox* BuildProfilesGroup();
    TColorBox* NewColorBox(QWidget* parent, const char* name, bool mapping);
    TOrvProfiles* Store() const;
    std::string Section() const;
    bool IsBuiltInName(std::string_view name) const;
    int FindProfileItem(std::string_view name) const;
    void SelectProfileItem(std::string_view name);
    void SelectFontFace(const std::string& face);
    void SelectCharset(int charset);
    std::string FileDialogFolder();

    // A face of the font list: scalable ("TrueType") or not, and its scripts with their
    // character-set numbers.
    struct FontFace {
        bool trueType = false;
        std::vector<std::pair<std::string, int>> scripts;
    };

    TOrvScreen& m_screen;
    std::unique_ptr<TScreenProps> m_editProps;
    std::map<std::string, FontFace> m_faces;
    std::string m_profileName;
    bool m_monoOnly = false;
    // The face shown in place of a style's face this system lacks; OK keeps the style's face
    // while it stays chosen.
    QString m_standIn;
    std::string m_initialDir;

    QToolButton* m_file = nullptr;
    QTabWidget* m_pages = nullptr;
    TColorBox* m_colBack = nullptr;
    TColorBox* m_colEditBack = nullptr;
    std::array<TColorBox*, kBasicKindCount> m_colBasic{};
    std::array<QCheckBox*, kBasicKindCount> m_chkBasic{};
    std::array<TColorBox*, kHostColorCount> m_colMap{};
    std::array<TColorBox*, kHostColorCount> m_colbMap{};
    std::array<QCheckBox*, kHostColorCount> m_chkMap{};
    QGroupBox* m_background = nullptr;
    QGroupBox* m_foreground = nullptr;
    QGroupBox* m_mapping = nullptr;
    QGroupBox* m_fontGroup = nullptr;
    QComboBox* m_cbFont = nullptr;
    QComboBox* m_cbCharSet = nullptr;
    QCheckBox* m_chMonoSpaced = nullptr;
    QComboBox* m_cbFontSize = nullptr;
    QCheckBox* m_chkAutoSize = nullptr;
    QSpinBox* m_udSpacing = nullptr;
    QCheckBox* m_chkBold = nullptr;
    RadioGroup* m_rgReverse = nullptr;
    RadioGroup* m_rgEdit = nullptr;
    RadioGroup* m_rgCursor = nullptr;
    QGroupBox* m_profiles = nullptr;
    QComboBox* m_cbProfiles = nullptr;
    QPushButton* m_bAdd = nullptr;
    QPushButton* m_bRename = nullptr;
    QPushButton* m_bDelete = nullptr;
    QPushButton* m_bOk = nullptr;
    QPushButton* m_bCancel = nullptr;
};

}  // namespace orv
