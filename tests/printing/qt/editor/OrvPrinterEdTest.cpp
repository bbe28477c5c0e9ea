/*
 * Drives the printer parameters dialog through its controls' object names and checks what reaches
 * the printer behind it. Edits go to the printer as they are made, so the tests read dialog and
 * printer side by side: a refused number stays visible in the dialog while the printer keeps its
 * old value, Ok applies what the controls hold, and Cancel puts the earlier settings back. Most
 * tests share a fixture with a recording device and made-up faces. The others use the font
 * database, the real page device or the installed editor form.
 */
#include "printing/qt/OrvPrinterEd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "printing/DeviceModeBlock.h"
#include "printing/OrvPrinter.h"
#include "printing/PrinterEditor.h"
#include "printing/PrinterObjects.h"
#include "printing/qt/QtPrintDevice.h"
#include "printing/qt/UpDown.h"
#include "tests/printing/qt/editor/EditorApplication.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"
#include "tests/support/RecordingPrintDevice.h"

// Under the leak checker: fontconfig keeps what it allocated while reading its configuration
// for the life of the process, and every widget that draws text makes Qt load it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace orv {
namespace {

using test::RecordingPrintDevice;

using test::EnsureApplication;

// The faces are out of alphabetical order, so a sorted list proves that the dialog sorts. "Mono B"
// is the one that is not scalable, and "Wide" has no Cyrillic, which forces another character set
// when it is chosen.
std::vector<FontFace> TestFaces() {
    return {
        {"Mono B", false, {{"Western", 0}, {"Greek", 161}, {"Cyrillic", 204}}},
        {"Mono A", true, {{"Western", 0}, {"Cyrillic", 204}}},
        {"Wide", true, {{"Western", 0}, {"Central European", 238}}},
    };
}

// Puts the settings the dialog can change into one string, so that one comparison covers them all
// and a failure shows which part differs.
std::string Settings(TOrvPrinter& printer) {
    // Whole hundredths of a centimetre, rounded half up for margins of zero or more: 2.25 gives
    // 225.5, cut to 225. Differences smaller than that do not show.
    const auto margin = [](double cm) { return std::to_string(static_cast<int>(cm * 100 + 0.5)); };
    return printer.PrinterName() + " o" + std::to_string(printer.Orientation()) + " m" + margin(printer.MarginLeft()) +
           "," + margin(printer.MarginRight()) + "," + margin(printer.MarginTop()) + "," +
           margin(printer.MarginBottom()) + " f" + printer.Font().Name + "/" + std::to_string(printer.Font().Size) +
           "/" + std::to_string(printer.Font().Charset) + " s" + std::to_string(printer.LineSpacing()) + " l" +
           std::to_string(printer.Lines()) + " c" + std::to_string(printer.Columns());
}

// Finds a control by object name and type. It returns a value, so it cannot use an ASSERT macro:
// it records the missing name and hands back null, and callers use the pointer at once.
template <class Widget>
Widget* Control(QWidget& dialog, const char* name) {
    auto* widget = dialog.findChild<Widget*>(name);
    if (widget == nullptr) ADD_FAILURE() << "no control " << name;
    return widget;
}

std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

// The colour inside the edit's frame, right of any text.
QColor EditColor(QLineEdit* edit) {
    const QImage picture = edit->grab().toImage();
    return picture.pixelColor(picture.width() - 4, picture.height() / 2);
}

// Types text as a user does: the edit changes, then it is left.
void Type(QLineEdit* edit, const QString& text) {
    // QLineEdit::setText does not emit textEdited, and editingFinished needs the keyboard or a
    // change of focus, so both signals are sent by hand in the order a user causes them.
    edit->setText(text);
    emit edit->textEdited(text);
    emit edit->editingFinished();
}

void Choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    // The assertion leaves this helper only; the calling test is marked as failed but runs on.
    ASSERT_GE(index, 0) << text.toStdString();
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // it follows by hand.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Holds one printer with known settings and an open dialog on it. The settings are unlike one
// another, so a value that lands in the wrong control is noticed.
class PrinterEdTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // The factory captures this fixture, so it must be gone before the fixture is; TearDown
        // clears it. m_device keeps the device made last.
        SetPrintDeviceFactory([this] {
            auto device = std::make_shared<RecordingPrintDevice>();
            // Gives "Wide" a width of its own, so that choosing it changes how many columns fit.
            device->SetFaceWidth("Wide", 150);
            m_device = device;
            return device;
        });
        m_printer = std::make_unique<TOrvPrinter>();
        m_printer->SetPrinterName("Lab");
        m_printer->SetOrientation(1);
        // Half a hundredth past 1.00, to pin down how the dialog rounds.
        m_printer->SetMarginLeft(1.005);
        m_printer->SetMarginRight(2.5);
        m_printer->SetMarginBottom(1);
        // Character set 204 is the Cyrillic of TestFaces, and 12 is the size in points.
        m_printer->SetFont({"Mono B", 204, 0, 12});
        m_printer->SetLineSpacing(3);
        m_printer->SetLines(20);
        m_printer->SetColumns(50);
        m_editor = std::make_unique<TOrvPrinterEd>();
        // The source goes in before the printer, so that the font lists hold the test's faces and
        // not those of the machine.
        m_editor->SetFaceSource(TestFaces);
        m_editor->SetPrinter(m_printer.get());
        m_editor->show();
    }
    void TearDown() override {
        // The dialog works on a plain pointer to the printer, so it goes first.
        m_editor.reset();
        m_printer.reset();
        SetPrintDeviceFactory({});
    }

    // A picture of the dialog in the test's own scratch folder, never the folder the test
    // runs in (which may be the source tree); true when it reads back whole.
    bool SavedPicture(const char* name) {
        const QImage picture = m_dialog().grab().toImage();
        const QString path = QString::fromStdString(m_pictures.Path(name));
        return picture.save(path, "PNG") && QImage(path).size() == picture.size();
    }

    std::shared_ptr<RecordingPrintDevice> m_device;
    std::unique_ptr<TOrvPrinter> m_printer;
    std::unique_ptr<TOrvPrinterEd> m_editor;
    TestFolder m_pictures{"printer-ed"};
    // A method despite its prefix. It dereferences m_editor, so it may be called only between
    // SetUp and TearDown.
    TOrvPrinterEd& m_dialog() { return *m_editor; }
};

TEST_F(PrinterEdTest, ControlsShowThePrinter) {
    EXPECT_EQ(m_dialog().windowTitle(), "Printer Parameters");
    EXPECT_GE(m_dialog().width(), TOrvPrinterEd::kClientWidth);
    EXPECT_GE(m_dialog().height(), TOrvPrinterEd::kClientHeight);
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "edPrinterName")->text(), "Lab");
    EXPECT_TRUE(Control<QLineEdit>(m_dialog(), "edPrinterName")->isReadOnly());
    EXPECT_TRUE(Control<QRadioButton>(m_dialog(), "rbLandscape")->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(m_dialog(), "rbPortrait")->isChecked());
    // The margins follow the dialog's rounding: half up at the second decimal.
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eMLeft")->text(), "1.01");
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eMRight")->text(), "2.50");
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eMTop")->text(), "0.00");
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eMBottom")->text(), "1.00");
    auto* font = Control<QComboBox>(m_dialog(), "cbFont");
    // Sorted by name, though the source gives "Mono B" first.
    EXPECT_EQ(Items(font), (std::vector<std::string>{"Mono A", "Mono B", "Wide"}));
    EXPECT_EQ(font->currentText(), "Mono B");
    // The sets of the selected "Mono B" alone; "Central European" belongs to another face.
    EXPECT_EQ(Items(Control<QComboBox>(m_dialog(), "cbCharSet")), (std::vector<std::string>{"Western", "Greek", "Cyrillic"}));
    EXPECT_EQ(Control<QComboBox>(m_dialog(), "cbCharSet")->currentText(), "Cyrillic");
    EXPECT_EQ(Control<QComboBox>(m_dialog(), "cbFontSize")->count(), 16);
    EXPECT_EQ(Control<QComboBox>(m_dialog(), "cbFontSize")->currentText(), "12");
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eLines")->text(), "20");
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eCols")->text(), "50");
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eLineSpacing")->text(), "3");
    EXPECT_EQ(Control<QLineEdit>(m_dialog(), "eLines")->maxLength(), 3);
    EXPECT_EQ(Control<QLabel>(m_dialog(), "lbTest")->text(), "Sample");
    EXPECT_EQ(Control<QLabel>(m_dialog(), "lbTest")->font().family(), "Mono B");
    EXPECT_FALSE(Control<QLabel>(m_dialog(), "lblErrLines")->isVisible());
    EXPECT_FALSE(Control<QLabel>(m_dialog(), "lblErrCols")->isVisible());
    EXPECT_TRUE(Control<QPushButton>(m_dialog(), "bCancel")->isDefault());
    EXPECT_EQ(Control<QPushButton>(m_dialog(), "bOk")->text(), "&Ok");
    // Only outline faces carry the glyph.
    const auto marked = [&](int index) {
        const QImage glyph = font->itemIcon(index).pixmap(font->iconSize()).toImage();
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                if (glyph.pixelColor(x, y).alpha() != 0) return true;
            }
        }
        return false;
    };
    // Index 0 is "Mono A", which is scalable, and index 1 is "Mono B", which is not.
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    EXPECT_TRUE(SavedPicture("printer-parameters.png"));
}

TEST_F(PrinterEdTest, LinesPastTheLimitAreMarked) {
    const int limit = m_printer->MaxLines();
    // Below 200, limit + 1 still fits the three digits that eLines takes.
    ASSERT_LT(limit, 200);
    auto* lines = Control<QLineEdit>(m_dialog(), "eLines");
    auto* upDown = Control<UpDown>(m_dialog(), "udLines");
    // Taken before any error, to compare with once the mark is gone.
    const QColor normal = EditColor(lines);
    // The limit itself is allowed; the first refused value is one more.
    Type(lines, QString::number(limit));
    EXPECT_EQ(m_printer->Lines(), limit);
    // The step changes the edit but not the printer, so the two disagree until the number is put
    // right. Message, label and background colour all have to show it.
    upDown->findChild<QToolButton*>("up")->click();
    EXPECT_EQ(lines->text().toInt(), limit + 1);
    EXPECT_EQ(m_printer->Lines(), limit) << "the printer refuses the step";
    EXPECT_EQ(m_dialog().Message().toStdString(), "Lines must be between 0 and " + std::to_string(limit));
    auto* label = Control<QLabel>(m_dialog(), "lblErrLines");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), "(*) Lines must be between 0 and " + std::to_string(limit));
    EXPECT_EQ(EditColor(lines), QColor(255, 223, 223));
    EXPECT_TRUE(SavedPicture("printer-parameters-limit.png"));
    // Back at the limit the number is valid again, and all three signs must go, not just the
    // label.
    upDown->findChild<QToolButton*>("down")->click();
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(EditColor(lines), normal);
    EXPECT_TRUE(m_dialog().Message().isEmpty());
}

TEST_F(PrinterEdTest, TypedLinesAboveTheLimitAreRefused) {
    // Three digits, so the edit's maximum length does not cut the number short and it is the limit
    // that refuses it.
    Type(Control<QLineEdit>(m_dialog(), "eLines"), "300");
    EXPECT_EQ(m_printer->Lines(), 20);
    EXPECT_EQ(m_dialog().Message().toStdString(), "Lines must be between 0 and " + std::to_string(m_printer->MaxLines()));
    EXPECT_TRUE(Control<QLabel>(m_dialog(), "lblErrLines")->isVisible());
    // Ok keeps the dialog open until the number is fixed.
    Control<QPushButton>(m_dialog(), "bOk")->click();
    EXPECT_TRUE(m_dialog().isVisible());
    Type(Control<QLineEdit>(m_dialog(), "eLines"), "10");
    Control<QPushButton>(m_dialog(), "bOk")->click();
    EXPECT_FALSE(m_dialog().isVisible());
    // The second Ok closes the dialog because 10 is within the limit: a refused value blocks Ok
    // only while it stands in the edit.
    EXPECT_EQ(m_dialog().result(), QDialog::Accepted);
    EXPECT_EQ(m_printer->Lines(), 10);
}

TEST_F(PrinterEdTest, ChoosingAFaceRefillsTheListsAndMovesTheLimit) {
    auto* sizes = Control<QComboBox>(m_dialog(), "cbFontSize");
    // The size list is emptied first, so the 16 entries counted later can only come from a refill
    // caused by the choice of face. The "12" selected then has to come from the printer's font.
    sizes->setCurrentIndex(-1);
    sizes->clear();
    // Taken with "Mono B", before the wider face reduces the number of columns that fit.
    const int columns = m_printer->MaxColumns();
    Choose(Control<QComboBox>(m_dialog(), "cbFont"), "Wide");
    EXPECT_EQ(m_printer->Font().Name, "Wide");
    auto* charsets = Control<QComboBox>(m_dialog(), "cbCharSet");
    EXPECT_EQ(Items(charsets), (std::vector<std::string>{"Western", "Central European"}));
    EXPECT_EQ(charsets->currentText(), "Western") << "Cyrillic is not there: the first";
    EXPECT_EQ(m_printer->Font().Charset, 0);
    EXPECT_EQ(sizes->count(), 16);
    EXPECT_EQ(sizes->currentText(), "12");
    const int wideColumns = m_printer->MaxColumns();
    EXPECT_LT(wideColumns, columns);
    EXPECT_EQ(Control<QLabel>(m_dialog(), "lbTest")->font().family(), "Wide");
    Choose(charsets, "Central European");
    EXPECT_EQ(m_printer->Font().Charset, 238);
    // The face stays the same and only the size drops from 12 to 8, so the characters get narrower
    // and more columns fit than before.
    Choose(sizes, "8");
    EXPECT_EQ(m_printer->Font().Size, 8);
    EXPECT_GT(m_printer->MaxColumns(), wideColumns);
}

TEST_F(PrinterEdTest, CancelRestoresThePrinter) {
    // Taken while the dialog is already open, so it also shows that opening it changed nothing
    // that Cancel fails to put back later.
    const std::string before = Settings(*m_printer);
    Control<QRadioButton>(m_dialog(), "rbPortrait")->click();
    EXPECT_EQ(m_printer->Orientation(), 0) << "changes reach the printer at once";
    Type(Control<QLineEdit>(m_dialog(), "eMTop"), "2.25");
    Choose(Control<QComboBox>(m_dialog(), "cbFont"), "Mono A");
    Control<UpDown>(m_dialog(), "udLineSpacing")->findChild<QToolButton*>("up")->click();
    Type(Control<QLineEdit>(m_dialog(), "eCols"), "40");
    // Without this check the test would also pass if none of the edits had reached the printer.
    EXPECT_NE(Settings(*m_printer), before);
    Control<QPushButton>(m_dialog(), "bCancel")->click();
    EXPECT_EQ(m_dialog().result(), QDialog::Rejected);
    EXPECT_EQ(Settings(*m_printer), before);
}

TEST_F(PrinterEdTest, OkAppliesTheEdits) {
    // The texts are set without the signals that Type sends, so Ok itself has to read the
    // controls.
    Control<QLineEdit>(m_dialog(), "eMLeft")->setText("1.5");
    Control<QLineEdit>(m_dialog(), "eMRight")->setText("x");
    Control<QLineEdit>(m_dialog(), "eLines")->setText("15");
    Control<QLineEdit>(m_dialog(), "eLineSpacing")->setText("");
    Control<QRadioButton>(m_dialog(), "rbPortrait")->setChecked(true);
    Control<QComboBox>(m_dialog(), "cbFontSize")->setCurrentText("10");
    Control<QPushButton>(m_dialog(), "bOk")->click();
    EXPECT_EQ(m_dialog().result(), QDialog::Accepted);
    // The left margin 1.5 becomes 150. The right one, "x", is no number and becomes 0, where 2.5
    // stood before. The empty line spacing leaves the old 3 in place. Bottom margin, face,
    // character set and columns were not touched and stay as SetUp made them.
    EXPECT_EQ(Settings(*m_printer), "Lab o0 m150,0,0,100 fMono B/10/204 s3 l15 c50");
}

TEST_F(PrinterEdTest, PrinterSetupTakesBackOrientationAndPaper) {
    ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);  // no scheduler: the dialog offers no queue of this machine
    bool shown = false;
    // Queued before the click, because the setup dialog blocks until it is closed. The locals
    // captured by reference are still alive then, since the click returns only after that.
    QTimer::singleShot(0, [&] {
        auto* setup = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        shown = true;
        EXPECT_EQ(setup->printer()->pageLayout().orientation(), QPageLayout::Landscape) << "opened on the printer's";
        setup->printer()->setPageOrientation(QPageLayout::Portrait);
        setup->printer()->setPageSize(QPageSize(QPageSize::A5));
        // As Ok does, without the dialog's own controls writing over the choice.
        setup->done(QDialog::Accepted);
    });
    Control<QToolButton>(m_dialog(), "spPrinterSetup")->click();
    // The checks inside the timer count only if it found the dialog; this one fails if the dialog
    // was never reached.
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_printer->Orientation(), 0);
    // The device mode keeps the paper as a Windows paper number, so Qt's A5 is turned into that
    // number for the comparison.
    EXPECT_EQ(DeviceModePaperSize(m_printer->PrinterObject().DeviceMode()), QPageSize(QPageSize::A5).windowsId());
    EXPECT_EQ(m_printer->PrinterName(), "Lab") << "print to file chooses no queue";
    // The editor's own buttons must follow the setup dialog, or a later Ok would apply the old
    // orientation again.
    EXPECT_TRUE(Control<QRadioButton>(m_dialog(), "rbPortrait")->isChecked());
}

TEST_F(PrinterEdTest, WithoutFixedPitchFacesTheListsAreEmpty) {
    // A second dialog on the fixture's printer, whose face is not in the empty list.
    TOrvPrinterEd empty;
    empty.SetFaceSource([] { return std::vector<FontFace>{}; });
    empty.SetPrinter(m_printer.get());
    empty.show();
    EXPECT_EQ(Control<QComboBox>(empty, "cbFont")->count(), 0);
    EXPECT_EQ(Control<QComboBox>(empty, "cbFontSize")->count(), 0);
    EXPECT_EQ(Control<QComboBox>(empty, "cbCharSet")->count(), 0);
    empty.reject();
    // Empty lists must not be written back as an empty face name.
    EXPECT_EQ(m_printer->Font().Name, "Mono B");
}

TEST(FixedPitchFacesTest, TheDatabaseGivesEachMonospacedFamilyOnce) {
    EnsureApplication();
    const auto faces = FixedPitchFaces();
    int liberation = 0;
    for (const auto& face : faces) {
        EXPECT_NE(face.Family, "Liberation Sans") << "proportional";
        EXPECT_FALSE(face.Scripts.empty()) << face.Family.toStdString();
        // The remaining checks are for one family known to be installed. Counting it shows that
        // its several styles do not give several entries.
        if (face.Family != "Liberation Mono") continue;
        ++liberation;
        EXPECT_TRUE(face.Scalable);
        EXPECT_EQ(face.Scripts.front().Name, "Western");
        EXPECT_EQ(face.Scripts.front().Charset, 0);
    }
    EXPECT_EQ(liberation, 1) << "fonts-liberation2 is installed by tools/deps";
}

// A new layout on the page that stands in for print to file: no queue, the real page device.
TEST(NewLayoutTest, FiguresFitTheOrientationShownAndOkTakesThem) {
    EnsureApplication();
    ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);  // no scheduler: no queue of this machine is chosen
    // The real device instead of the recording one, so the limits come from a real page size and
    // real font metrics.
    InstallQtPrintDevices();
    TestFolder folder("new-layout");
    // Three rounds, each with a new printer: left as opened, turned to landscape, turned to
    // portrait.
    for (const char* turnTo : {"", "rbLandscape", "rbPortrait"}) {
        TOrvPrinter printer;
        printer.SetOutputFolder(folder.Path().string());
        // Declared after the printer it points to, so it is destroyed first.
        TOrvPrinterEd editor;
        editor.SetPrinter(&printer);
        editor.show();
        PrintDevice& page = printer.PrinterObject();
        // The button has to agree with the sides of the page itself, not just with a stored
        // setting.
        EXPECT_EQ(Control<QRadioButton>(editor, "rbLandscape")->isChecked(), page.PageWidth() > page.PageHeight())
            << turnTo;
        if (*turnTo != '\0') {
            const int before = printer.MaxLines();
            Control<QRadioButton>(editor, turnTo)->click();
            EXPECT_EQ(Control<QRadioButton>(editor, "rbLandscape")->isChecked(), page.PageWidth() > page.PageHeight())
                << turnTo;
            // The limit is required to move only here: the page stands upright when the dialog
            // opens, so choosing portrait need not change it.
            if (std::string(turnTo) == "rbLandscape") {
                EXPECT_NE(printer.MaxLines(), before) << turnTo;
            }
        }
        // No lines or columns were set on this printer, so the edits show the most that fit and
        // have to follow when the page is turned.
        EXPECT_EQ(Control<QLineEdit>(editor, "eLines")->text().toInt(), printer.MaxLines()) << turnTo;
        EXPECT_EQ(Control<QLineEdit>(editor, "eCols")->text().toInt(), printer.MaxColumns()) << turnTo;
        EXPECT_FALSE(Control<QLabel>(editor, "lblErrLines")->isVisible()) << turnTo;
        Control<QPushButton>(editor, "bOk")->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted) << turnTo << ": " << editor.Message().toStdString();
        EXPECT_FALSE(editor.isVisible()) << turnTo;
        // Ok must accept the figures that the dialog itself proposed, without a correction by the
        // user.
        EXPECT_EQ(printer.Lines(), printer.MaxLines()) << turnTo;
    }
    SetPrintDeviceFactory({});
}

TEST(QtPrinterEditorTest, ShowPrinterEditorRunsTheDialog) {
    EnsureApplication();
    SetPrintDeviceFactory([] { return std::make_shared<RecordingPrintDevice>(); });
    InstallQtPrinterEditor();
    TOrvPrinter printer;
    // Queues one answer for the next dialog, so it is called before each ShowPrinterEditor. The
    // inner lambda copies ok, because this call has returned by the time the timer fires.
    const auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("eLines")->setText("7");
            dialog->findChild<QPushButton*>(ok ? "bOk" : "bCancel")->click();
        });
    };
    // Cancel comes first: after an accepted 7, the check that the printer does not have 7 lines
    // could not show that Cancel discards the edit.
    answer(false);
    EXPECT_FALSE(ShowPrinterEditor(printer));
    EXPECT_NE(printer.Lines(), 7);
    answer(true);
    EXPECT_TRUE(ShowPrinterEditor(printer));
    EXPECT_EQ(printer.Lines(), 7);
    SetPrinterEditorForm({});
    SetPrintDeviceFactory({});
}

}  // namespace
}  // namespace orv
