#pragma once
// The "Printer Parameters" dialog: a user edits a TOrvPrinter's printer, orientation,
// margins, font, lines, columns and line spacing. Changes reach the printer as the user
// works; Ok applies the edits once more and closes, Cancel puts the printer back as it was
// when SetPrinter bound it. What the printer refuses (a number of lines above its limit,
// margins while it prints) is shown in the dialog, and Ok stays open until it is fixed.
// The form is 305 x 318 unless the desktop's font needs more room.
//
// The controls carry the names of the form (edPrinterName, cbFont, eLines, udLines, ...)
// as their object names.
//
// Threads: the GUI thread of a QApplication; the printer is not used by another thread
// while the dialog is open.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "printing/qt/FixedPitchFaces.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace orv {

class TOrvPrinter;
class UpDown;

inline constexpr const char* kErrLinesText = "(*) Lines must be between 0 and ";
inline constexpr const char* kErrColsText = "(*) Cols must be between 0 and ";

class TOrvPrinterEd final : public QDialog {
public:
    using FaceSource = std::function<std::vector<FontFace>()>;

    static constexpr int kClientWidth = 305;
    static constexpr int kClientHeight = 318;

    explicit TOrvPrinterEd(QWidget* parent = nullptr);
    ~TOrvPrinterEd() override;

    // Binds the dialog to printer (not owned; it outlives the dialog) and takes the
    // settings Cancel restores. Before the dialog is shown.
    void SetPrinter(TOrvPrinter* printer);
    // Where FillFonts takes its faces; the font database unless set (tests give their own).
    void SetFaceSource(FaceSource source) { m_faceSource = std::move(source); }

    void LoadFromPrinter();
    void FillFonts();
    void FillSizes();
    void CheckLimits();
    // Raises the printer's EPrinter when it refuses a value; what came before it stays.
    void ApplyToPrinter();

    // The printer's last refusal as shown in the dialog; empty when the last change was taken.
    QString Message() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    bool Quiet() const { return m_updating || m_loading || m_printer == nullptr; }
    // Runs a change on the printer and shows what it refused.
    void Act(const std::function<void()>& change);
    // Act for a change of the page or the font, which moves the limits: the counts follow.
    void ActOnPage(const std::function<void()>& change);
    void FontClicked();
    void FillCharsets();
    void PrinterSetupClicked();
    void EditChanged();
    const FontFace* ChosenFace() const;
    // The family that prints the printer's font (QtPrintDevice.h).
    QString PrintedFace() const;
    void SetSampleFont();

    TOrvPrinter* m_printer = nullptr;
    bool m_updating = true;
    bool m_loading = false;
    FaceSource m_faceSource;
    std::vector<FontFace> m_faces;
    std::vector<std::uint8_t> m_saved;  // the settings record at SetPrinter
    std::string m_savedName;
    int m_savedOrientation = 0;

    QLineEdit* m_edPrinterName = nullptr;
    QToolButton* m_spPrinterSetup = nullptr;
    QRadioButton* m_rbPortrait = nullptr;
    QRadioButton* m_rbLandscape = nullptr;
    QLineEdit* m_eMLeft = nullptr;
    QLineEdit* m_eMRight = nullptr;
    QLineEdit* m_eMTop = nullptr;
    QLineEdit* m_eMBottom = nullptr;
    QComboBox* m_cbFont = nullptr;
    QComboBox* m_cbFontSize = nullptr;
    QComboBox* m_cbCharSet = nullptr;
    QLabel* m_lbTest = nullptr;
    QLineEdit* m_eLines = nullptr;
    UpDown* m_udLines = nullptr;
    QLineEdit* m_eCols = nullptr;
    UpDown* m_udCols = nullptr;
    QLineEdit* m_eLineSpacing = nullptr;
    UpDown* m_udLineSpacing = nullptr;
    QLabel* m_lblErrLines = nullptr;
    QLabel* m_lblErrCols = nullptr;
    QLabel* m_lblMessage = nullptr;
    std::array<QLabel*, 2> m_limitLabels{};
};

// Makes this dialog the printer editor of ShowPrinterEditor (printing/PrinterEditor.h). The
// form raises EPrinter when the program has no QApplication to show it in.
void InstallQtPrinterEditor();

}  // namespace orv
