/*
 * Shows a modal form that edits a live printer object: a control's change goes to the printer at
 * once, not when the form closes. SetPrinter must come before the form is shown, because it takes
 * the snapshot that done() puts back on anything but OK. The first show fills the controls from
 * the printer; after that, handlers send changes through Act, which turns a refusal into a message
 * and rechecks the limits. ActOnPage wraps Act for changes that can move the line and column
 * limits. OK applies the whole form once more and closes only if nothing was refused.
 */
#include "printing/qt/OrvPrinterEd.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <mutex>

#include "printing/DeviceModeBlock.h"
#include "printing/MarginText.h"
#include "printing/OrvPrinter.h"
#include "printing/PrinterEditor.h"
#include "printing/qt/DisplayText.h"
#include "printing/qt/QtPrintDevice.h"
#include "printing/qt/UpDown.h"

namespace orv {

namespace {

// Kept as text because the entries are combo items. The first one is also what FillSizes falls
// back on.
constexpr std::array<const char*, 16> kSizes{"8",  "9",  "10", "11", "12", "14", "16", "18",
                                             "20", "22", "24", "26", "28", "36", "48", "72"};
constexpr int kDefaultFontSize = 10;  // a size entry that is no number
// Three digits are enough for the largest count, 200, but still let 201 to 999 be typed.
constexpr int kCountDigits = 3;
constexpr int kCountMaximum = 200;
constexpr int kSpacingMaximum = 100;
const QColor kLimitColor(255, 223, 223);
constexpr int kGlyphSize = 14;

// The mark before an outline face: a small outlined letter, ours.
QIcon ScalableGlyph() {
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("serif");
    font.setPixelSize(kGlyphSize);
    font.setBold(true);
    QPainterPath path;
    // The baseline lies at 14 - 2 = 12, which leaves two pixels below the letter for its outline.
    path.addText(1, kGlyphSize - 2, font, "A");
    painter.setPen(QPen(QColor(0, 0, 128), 1));
    painter.setBrush(QColor(128, 160, 224));
    painter.drawPath(path);
    return QIcon(pixmap);
}

// A blank icon of the same size keeps the names of faces without the mark in line with the others.
QIcon NoGlyph() {
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

QLineEdit* CountEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(kCountDigits);
    edit->setFixedWidth(40);
    return edit;
}

QLineEdit* MarginEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit("0", parent);
    edit->setObjectName(name);
    edit->setFixedWidth(52);
    return edit;
}

QLabel* Label(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The number of a text, or fallback when it is none.
double NumberOr(const QString& text, double fallback) {
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    return number ? value : fallback;
}

// Only a whole integer counts: " 12 " gives 12, while "12.5" or an empty entry gives the fallback.
int IntegerOr(const QString& text, int fallback) {
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    return number ? value : fallback;
}

// The normal colour is taken from the application's palette, not the edit's own, because the
// edit's palette may still hold the tint from the last call.
void Mark(QLineEdit* edit, bool overLimit) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, overLimit ? kLimitColor : QApplication::palette().color(QPalette::Base));
    edit->setPalette(palette);
}

}  // namespace

TOrvPrinterEd::TOrvPrinterEd(QWidget* parent) : QDialog(parent), m_faceSource(FixedPitchFaces) {
    setWindowTitle("Printer Parameters");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The controls must exist before sizeHint() is asked, since the hint comes from their layout.
    BuildControls();
    // The form's size, unless this desktop's font needs more room.
    const QSize hint = sizeHint();
    setFixedSize(std::max(kClientWidth, hint.width()), std::max(kClientHeight, hint.height()));
}

TOrvPrinterEd::~TOrvPrinterEd() = default;

void TOrvPrinterEd::BuildControls() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(4);

    auto* printerRow = new QHBoxLayout;
    m_edPrinterName = new QLineEdit(this);
    m_edPrinterName->setObjectName("edPrinterName");
    m_edPrinterName->setReadOnly(true);
    m_spPrinterSetup = new QToolButton(this);
    m_spPrinterSetup->setObjectName("spPrinterSetup");
    m_spPrinterSetup->setText("...");
    m_spPrinterSetup->setToolTip("Printer setup");
    printerRow->addWidget(Label("Printer:", m_edPrinterName, this));
    printerRow->addWidget(m_edPrinterName, 1);
    printerRow->addWidget(m_spPrinterSetup);
    top->addLayout(printerRow);

    auto* pageRow = new QHBoxLayout;
    auto* orientation = new QGroupBox("Orientation", this);
    auto* orientationLayout = new QVBoxLayout(orientation);
    orientationLayout->setContentsMargins(6, 2, 6, 2);
    m_rbPortrait = new QRadioButton("Portrait", orientation);
    m_rbPortrait->setObjectName("rbPortrait");
    m_rbLandscape = new QRadioButton("Landscape", orientation);
    m_rbLandscape->setObjectName("rbLandscape");
    orientationLayout->addWidget(m_rbPortrait);
    orientationLayout->addWidget(m_rbLandscape);
    pageRow->addWidget(orientation);

    auto* margins = new QGroupBox("Margins", this);
    auto* marginsLayout = new QGridLayout(margins);
    marginsLayout->setContentsMargins(6, 2, 6, 2);
    marginsLayout->setVerticalSpacing(2);
    m_eMLeft = MarginEdit("eMLeft", margins);
    m_eMRight = MarginEdit("eMRight", margins);
    m_eMTop = MarginEdit("eMTop", margins);
    m_eMBottom = MarginEdit("eMBottom", margins);
    marginsLayout->addWidget(Label("Left:", m_eMLeft, margins), 0, 0);
    marginsLayout->addWidget(m_eMLeft, 0, 1);
    marginsLayout->addWidget(Label("Right:", m_eMRight, margins), 0, 2);
    marginsLayout->addWidget(m_eMRight, 0, 3);
    marginsLayout->addWidget(Label("Top:", m_eMTop, margins), 1, 0);
    marginsLayout->addWidget(m_eMTop, 1, 1);
    marginsLayout->addWidget(Label("Bottom:", m_eMBottom, margins), 1, 2);
    marginsLayout->addWidget(m_eMBottom, 1, 3);
    pageRow->addWidget(margins, 1);
    top->addLayout(pageRow);

    auto* font = new QGroupBox("Font", this);
    auto* fontLayout = new QGridLayout(font);
    fontLayout->setContentsMargins(6, 2, 6, 6);
    fontLayout->setVerticalSpacing(2);
    m_cbFont = new QComboBox(font);
    m_cbFont->setObjectName("cbFont");
    m_cbFont->setIconSize(QSize(kGlyphSize, kGlyphSize));
    m_cbFontSize = new QComboBox(font);
    m_cbFontSize->setObjectName("cbFontSize");
    m_cbCharSet = new QComboBox(font);
    m_cbCharSet->setObjectName("cbCharSet");
    m_lbTest = new QLabel("Sample", font);
    m_lbTest->setObjectName("lbTest");
    m_lbTest->setFrameShape(QFrame::Panel);
    m_lbTest->setFrameShadow(QFrame::Sunken);
    m_lbTest->setAlignment(Qt::AlignCenter);
    m_lbTest->setFixedHeight(40);
    fontLayout->addWidget(Label("Name:", m_cbFont, font), 0, 0);
    fontLayout->addWidget(m_cbFont, 0, 1, 1, 3);
    fontLayout->addWidget(Label("Size:", m_cbFontSize, font), 1, 0);
    fontLayout->addWidget(m_cbFontSize, 1, 1);
    fontLayout->addWidget(Label("Charset:", m_cbCharSet, font), 1, 2);
    fontLayout->addWidget(m_cbCharSet, 1, 3);
    fontLayout->addWidget(m_lbTest, 2, 0, 1, 4);
    fontLayout->setColumnStretch(3, 1);
    top->addWidget(font);

    auto* counts = new QHBoxLayout;
    counts->setSpacing(2);
    m_eLines = CountEdit("eLines", this);
    // A page needs at least one line and one column, so these two start at 1; spacing may be 0.
    m_udLines = new UpDown(m_eLines, 1, kCountMaximum, this);
    m_udLines->setObjectName("udLines");
    m_eCols = CountEdit("eCols", this);
    m_udCols = new UpDown(m_eCols, 1, kCountMaximum, this);
    m_udCols->setObjectName("udCols");
    m_eLineSpacing = CountEdit("eLineSpacing", this);
    m_udLineSpacing = new UpDown(m_eLineSpacing, 0, kSpacingMaximum, this);
    m_udLineSpacing->setObjectName("udLineSpacing");
    // Placeholder figures until LoadFromPrinter puts in the printer's own. They are set before the
    // SetOnMoved handlers are attached below, so they cannot be sent on as changes.
    m_udLines->SetPosition(66);
    m_udCols->SetPosition(80);
    m_udLineSpacing->SetPosition(2);
    const std::array<std::tuple<const char*, QLineEdit*, UpDown*>, 3> countRows{{
        {"Line Nb:", m_eLines, m_udLines}, {"Col. Nb:", m_eCols, m_udCols}, {"Line Sp:", m_eLineSpacing, m_udLineSpacing}}};
    for (const auto& [caption, edit, upDown] : countRows) {
        counts->addWidget(Label(caption, edit, this));
        counts->addWidget(edit);
        counts->addWidget(upDown);
        counts->addSpacing(6);
    }
    counts->addStretch(1);
    top->addLayout(counts);

    m_lblErrLines = new QLabel(this);
    m_lblErrLines->setObjectName("lblErrLines");
    m_lblErrCols = new QLabel(this);
    m_lblErrCols->setObjectName("lblErrCols");
    m_lblMessage = new QLabel(this);
    m_lblMessage->setObjectName("lblMessage");
    m_lblMessage->setWordWrap(true);
    // Act searches these labels to see whether a refusal is already on show.
    m_limitLabels = {m_lblErrLines, m_lblErrCols};
    for (QLabel* label : {m_lblErrLines, m_lblErrCols, m_lblMessage}) {
        label->setStyleSheet("color: #c00000");
        label->hide();
        top->addWidget(label);
    }
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("&Ok", this);
    ok->setObjectName("bOk");
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("bCancel");
    // Enter presses Cancel, not Ok, so a stray Enter in an edit closes the form and done()
    // restores the printer.
    cancel->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_spPrinterSetup, &QToolButton::clicked, this, [this] { PrinterSetupClicked(); });
    // clicked comes from the user and not from setChecked(), so filling the form does not run
    // these handlers.
    connect(m_rbPortrait, &QRadioButton::clicked, this, [this] {
        if (!Quiet()) ActOnPage([this] { m_printer->SetOrientation(0); });
    });
    connect(m_rbLandscape, &QRadioButton::clicked, this, [this] {
        if (!Quiet()) ActOnPage([this] { m_printer->SetOrientation(1); });
    });
    // activated fires on a user's choice, even of the same entry, and not on setCurrentIndex();
    // the list-filling code can therefore select entries freely.
    connect(m_cbFont, &QComboBox::activated, this, [this] {
        if (!Quiet()) FontClicked();
    });
    connect(m_cbFontSize, &QComboBox::activated, this, [this] {
        if (Quiet()) return;
        // The size changes the character cell and with it how much fits on the page, hence
        // ActOnPage. The font must be set before RecalcCharSize, which would otherwise work with
        // the old size.
        ActOnPage([this] {
            PrintFont printFont = m_printer->Font();
            printFont.Size = IntegerOr(m_cbFontSize->currentText(), kDefaultFontSize);
            m_printer->SetFont(printFont);
            m_printer->RecalcCharSize();
        });
        SetSampleFont();
    });
    connect(m_cbCharSet, &QComboBox::activated, this, [this] {
        if (Quiet()) return;
        // Reads the whole font, alters one field and sets it back, so name and size survive. No
        // character size is recalculated here, so plain Act is enough.
        Act([this] {
            PrintFont printFont = m_printer->Font();
            printFont.Charset = m_cbCharSet->currentData().toInt();
            m_printer->SetFont(printFont);
        });
    });
    m_udLines->SetOnMoved([this](int position) {
        if (!Quiet()) Act([this, position] { m_printer->SetLines(position); });
    });
    m_udCols->SetOnMoved([this](int position) {
        if (!Quiet()) Act([this, position] { m_printer->SetColumns(position); });
    });
    m_udLineSpacing->SetOnMoved([this](int position) {
        if (!Quiet()) Act([this, position] { m_printer->SetLineSpacing(position); });
    });
    // textEdited follows the user's typing and editingFinished comes on Enter or loss of focus.
    // Text set by code does not raise textEdited.
    for (QLineEdit* edit : {m_eMLeft, m_eMRight, m_eMTop, m_eMBottom, m_eLines, m_eCols, m_eLineSpacing}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { EditChanged(); });
        connect(edit, &QLineEdit::editingFinished, this, [this] { EditChanged(); });
    }
}

// Runs one change on the printer and reports the outcome. The old message is cleared first, so
// text in m_lblMessage afterwards means that this change was refused; done() depends on that. Only
// EPrinter is caught, and other exceptions pass to the caller. A change made of several steps is
// not undone: the steps before the refusal stay in the printer.
void TOrvPrinterEd::Act(const std::function<void()>& change) {
    m_lblMessage->clear();
    m_lblMessage->hide();
    try {
        change();
    } catch (const EPrinter& e) {
        m_lblMessage->setText(DisplayToQString(e.what()));
    }
    // Runs after a refusal as well, because the limit labels must be up to date before they are
    // compared with the message.
    CheckLimits();
    // A refused count is already said by its limit label; other refusals show here.
    const QString message = m_lblMessage->text();
    // A limit label may carry a prefix before the same words, so its ending is compared. An empty
    // message matches any ending, which is why emptiness is tested separately below.
    const bool said = std::any_of(m_limitLabels.begin(), m_limitLabels.end(), [&](const QLabel* label) {
        return label->isVisible() && label->text().endsWith(message);
    });
    m_lblMessage->setVisible(!message.isEmpty() && !said);
}

void TOrvPrinterEd::EditChanged() {
    if (Quiet()) return;
    // The up-downs take over the typed text first: CheckLimits compares their positions, and
    // ApplyToPrinter falls back on them when an edit holds no number.
    m_udLines->TakeEditText();
    m_udCols->TakeEditText();
    m_udLineSpacing->TakeEditText();
    Act([this] { ApplyToPrinter(); });
}

// Used for orientation, face and size. The limits are noted before the change, so m_printer must
// be set. If the line limit drops from 66 to 45 and the printer cuts its count to 45, the up-down
// is moved to 45 too; left at 66, it would be marked as over the limit. A count whose limit did
// not change keeps what the user entered. If the change throws, neither up-down is moved.
void TOrvPrinterEd::ActOnPage(const std::function<void()>& change) {
    const int maxLines = m_printer->MaxLines();
    const int maxColumns = m_printer->MaxColumns();
    Act([&] {
        change();
        // New limits moved the printer's counts to them; figures of the old page would be refused.
        if (m_printer->MaxLines() != maxLines) m_udLines->SetPosition(m_printer->Lines());
        if (m_printer->MaxColumns() != maxColumns) m_udCols->SetPosition(m_printer->Columns());
    });
}

QString TOrvPrinterEd::Message() const { return m_lblMessage->text(); }

// Keeps the bare pointer, so the printer must stay alive while the form uses it. Name and
// orientation are saved beside the stream because done() sets them back separately. Null drops the
// snapshot, and with it anything to restore.
void TOrvPrinterEd::SetPrinter(TOrvPrinter* printer) {
    m_printer = printer;
    m_saved.clear();
    if (printer == nullptr) return;
    printer->SaveToStream(m_saved);
    m_savedName = printer->PrinterName();
    m_savedOrientation = printer->Orientation();
    m_edPrinterName->setText(DisplayToQString(printer->PrinterName()));
}

void TOrvPrinterEd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_updating marks a form not yet filled. It is cleared below, so hiding and showing the form
    // again does not overwrite entries in progress.
    if (!m_updating) return;
    // Centred only as a window of its own; embedded in a page, its parent places it.
    const QScreen* screen = this->screen();
    if (isWindow() && screen) move(screen->availableGeometry().center() - rect().center());
    LoadFromPrinter();
    m_updating = false;
}

// Fills the controls from the printer. The order of the lists matters: the character sets and
// sizes depend on the face selected, so the face comes first. m_loading is set while this runs,
// and the limits are checked only once both counts are in place.
void TOrvPrinterEd::LoadFromPrinter() {
    if (m_printer == nullptr) return;
    m_loading = true;
    m_eMLeft->setText(QString::fromStdString(MarginText(m_printer->MarginLeft())));
    m_eMRight->setText(QString::fromStdString(MarginText(m_printer->MarginRight())));
    m_eMTop->setText(QString::fromStdString(MarginText(m_printer->MarginTop())));
    m_eMBottom->setText(QString::fromStdString(MarginText(m_printer->MarginBottom())));
    const bool landscape = m_printer->Orientation() == 1;
    m_rbPortrait->setChecked(!landscape);
    m_rbLandscape->setChecked(landscape);
    FillFonts();
    const PrintFont& printFont = m_printer->Font();
    // MatchFixedString compares the whole name without regard to case.
    int face = m_cbFont->findText(DisplayToQString(printFont.Name), Qt::MatchFixedString);
    // A face that is not installed shows as the one that prints it.
    if (face < 0) face = m_cbFont->findText(PrintedFace(), Qt::MatchFixedString);
    // With no match the first face is shown; an empty list gets -1, no selection.
    m_cbFont->setCurrentIndex(face >= 0 ? face : (m_cbFont->count() > 0 ? 0 : -1));
    FillCharsets();
    // Looked up by number, not by caption. A set the face does not offer shows as the face's first
    // one.
    const int charset = m_cbCharSet->findData(printFont.Charset);
    m_cbCharSet->setCurrentIndex(charset >= 0 ? charset : (m_cbCharSet->count() > 0 ? 0 : -1));
    FillSizes();
    m_udLines->SetPosition(m_printer->Lines());
    m_udCols->SetPosition(m_printer->Columns());
    m_udLineSpacing->SetPosition(m_printer->LineSpacing());
    m_edPrinterName->setText(DisplayToQString(m_printer->PrinterName()));
    SetSampleFont();
    m_loading = false;
    CheckLimits();
}

// Reloads the faces and rebuilds the combo. The sort must come before the items are added, because
// each item stores its face's index in m_faces; reordering the vector later would make the items
// point at the wrong faces.
void TOrvPrinterEd::FillFonts() {
    m_faces = m_faceSource ? m_faceSource() : std::vector<FontFace>{};
    std::sort(m_faces.begin(), m_faces.end(), [](const FontFace& a, const FontFace& b) {
        return a.Family.compare(b.Family, Qt::CaseInsensitive) < 0;
    });
    // Silences the combo while it is emptied and refilled, so no half-built state reaches a
    // listener.
    const QSignalBlocker quiet(m_cbFont);
    m_cbFont->clear();
    const QIcon glyph = ScalableGlyph();
    const QIcon none = NoGlyph();
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        m_cbFont->addItem(m_faces[i].Scalable ? glyph : none, m_faces[i].Family, static_cast<int>(i));
    }
    // Without a face there is nothing for the two dependent lists to describe.
    if (m_faces.empty()) {
        m_cbCharSet->clear();
        m_cbFontSize->clear();
    }
}

QString TOrvPrinterEd::PrintedFace() const {
    // The family the font database resolves it to, as the list names families.
    return QFontInfo(QFont(PrintFamily(DisplayToQString(m_printer->Font().Name)))).family();
}

// Null when nothing is selected or the stored index is outside m_faces. The pointer goes into that
// vector, so it is good only until FillFonts next replaces the list.
const FontFace* TOrvPrinterEd::ChosenFace() const {
    const int index = m_cbFont->currentIndex();
    if (index < 0) return nullptr;
    const int face = m_cbFont->itemData(index).toInt();
    return face >= 0 && static_cast<std::size_t>(face) < m_faces.size() ? &m_faces[static_cast<std::size_t>(face)]
                                                                        : nullptr;
}

void TOrvPrinterEd::FillCharsets() {
    const QSignalBlocker quiet(m_cbCharSet);
    m_cbCharSet->clear();
    const FontFace* face = ChosenFace();
    if (face == nullptr) return;
    // The set's number travels as item data; the handlers read it back with currentData().
    for (const FontScript& script : face->Scripts) m_cbCharSet->addItem(script.Name, script.Charset);
}

// Offers the fixed sizes and selects the printer's. A size not in the list, such as 13, becomes
// the first entry, 8, and is written to the printer as well, so that form and printer agree.
// Filling the list can therefore change the printer, not just the form.
void TOrvPrinterEd::FillSizes() {
    const QSignalBlocker quiet(m_cbFontSize);
    m_cbFontSize->clear();
    if (ChosenFace() == nullptr || m_printer == nullptr) return;
    for (const char* size : kSizes) m_cbFontSize->addItem(size);
    const int size = m_cbFontSize->findText(QString::number(m_printer->Font().Size));
    if (size >= 0) {
        m_cbFontSize->setCurrentIndex(size);
        return;
    }
    m_cbFontSize->setCurrentIndex(0);
    PrintFont printFont = m_printer->Font();
    printFont.Size = m_cbFontSize->currentText().toInt();
    m_printer->SetFont(printFont);
}

// Moves the printer to the face just picked. FillCharsets already sees the new face, since the
// combo has changed by now. The current character set is kept if the face has it; otherwise the
// face's first one is taken. A printer set to 204 and given a face with only 0 ends up with 0.
void TOrvPrinterEd::FontClicked() {
    const FontFace* face = ChosenFace();
    if (face == nullptr) return;
    ActOnPage([this, face] {
        PrintFont printFont = m_printer->Font();
        printFont.Name = QStringToDisplay(face->Family);
        FillCharsets();
        const int charset = m_cbCharSet->findData(printFont.Charset);
        m_cbCharSet->setCurrentIndex(charset >= 0 ? charset : 0);
        printFont.Charset = m_cbCharSet->currentData().toInt();
        m_printer->SetFont(printFont);
        // Comes after SetFont, because it reads the printer's font and may replace its size.
        // RecalcCharSize comes last so that it measures the final face and size.
        FillSizes();
        SetSampleFont();
        m_printer->RecalcCharSize();
    });
}

void TOrvPrinterEd::SetSampleFont() {
    QFont sample = m_lbTest->font();
    if (const FontFace* face = ChosenFace()) sample.setFamily(face->Family);
    // Qt needs a point size above zero, so the value is held between 1 and 72, the largest size on
    // the list.
    if (m_printer != nullptr) sample.setPointSize(std::clamp(m_printer->Font().Size, 1, 72));
    m_lbTest->setFont(sample);
}

// Compares the counts in the form, not those in the printer, because a refused count exists only
// in the form. Both labels are hidden first so that an old warning disappears once its count fits.
// A count equal to the limit is allowed: with a limit of 66, 66 passes and 67 is marked.
void TOrvPrinterEd::CheckLimits() {
    if (m_printer == nullptr) return;
    m_lblErrLines->hide();
    m_lblErrCols->hide();
    const bool linesOver = m_udLines->Position() > m_printer->MaxLines();
    if (linesOver) {
        m_lblErrLines->setText(kErrLinesText + QString::number(m_printer->MaxLines()));
        m_lblErrLines->show();
    }
    Mark(m_eLines, linesOver);
    const bool colsOver = m_udCols->Position() > m_printer->MaxColumns();
    if (colsOver) {
        m_lblErrCols->setText(kErrColsText + QString::number(m_printer->MaxColumns()));
        m_lblErrCols->show();
    }
    Mark(m_eCols, colsOver);
}

// Sends the whole form to the printer, and runs inside Act because the setters may refuse.
// Orientation, margins and font go first, since they decide how many lines and columns fit; the
// counts are then judged against the new page. If the line count is refused, columns and spacing
// are not sent in that pass.
void TOrvPrinterEd::ApplyToPrinter() {
    if (m_printer == nullptr) return;
    m_printer->SetOrientation(m_rbPortrait->isChecked() ? 0 : 1);
    // A margin that is no number, including an emptied edit, counts as 0.
    m_printer->SetMarginLeft(NumberOr(m_eMLeft->text(), 0));
    m_printer->SetMarginRight(NumberOr(m_eMRight->text(), 0));
    m_printer->SetMarginTop(NumberOr(m_eMTop->text(), 0));
    m_printer->SetMarginBottom(NumberOr(m_eMBottom->text(), 0));
    // Starting from the printer's font keeps the fields for which nothing is selected. If "A" is
    // not installed and prints as "B", the list shows "B" and the name stays "A"; picking "C"
    // stores "C".
    PrintFont printFont = m_printer->Font();
    // The face that prints the printer's font stands for it: the name stays as it was given.
    if (const FontFace* face = ChosenFace(); face != nullptr && face->Family.compare(PrintedFace(), Qt::CaseInsensitive) != 0)
        printFont.Name = QStringToDisplay(face->Family);
    if (m_cbCharSet->currentIndex() >= 0) printFont.Charset = m_cbCharSet->currentData().toInt();
    if (m_cbFontSize->currentIndex() >= 0) printFont.Size = IntegerOr(m_cbFontSize->currentText(), kDefaultFontSize);
    m_printer->SetFont(printFont);
    // An unreadable count falls back to the up-down's position.
    m_printer->SetLines(IntegerOr(m_eLines->text(), m_udLines->Position()));
    m_printer->SetColumns(IntegerOr(m_eCols->text(), m_udCols->Position()));
    m_printer->SetLineSpacing(IntegerOr(m_eLineSpacing->text(), m_udLineSpacing->Position()));
}

// OK, Cancel and the close button all end here. On OK the form is applied once more, and any
// refusal keeps the dialog open with its message. On any other result the snapshot goes back,
// because the edits have already reached the printer. An empty snapshot is not loaded.
void TOrvPrinterEd::done(int result) {
    if (m_printer != nullptr && result == QDialog::Accepted) {
        Act([this] { ApplyToPrinter(); });
        if (!m_lblMessage->text().isEmpty()) return;
    }
    if (m_printer != nullptr && result != QDialog::Accepted && !m_saved.empty()) {
        m_printer->SetOrientation(m_savedOrientation);
        m_printer->LoadFromStream(m_saved);
        m_printer->SetPrinterName(m_savedName);
    }
    QDialog::done(result);
}

// Runs the system print dialog on a temporary QPrinter seeded from the device, then copies name,
// paper and orientation back if it was accepted.
void TOrvPrinterEd::PrinterSetupClicked() {
    if (m_printer == nullptr) return;
    PrintDevice& device = m_printer->PrinterObject();
    QPrinter setup;
    std::vector<std::uint8_t> block;
    {
        // The lock covers only the copying of name and block. It is released before the modal
        // dialog opens, so that others are not kept waiting while the user decides.
        std::scoped_lock lock(device.Lock());
        setup.setPrinterName(DisplayToQString(device.SelectedPrinter()));
        block = device.DeviceMode();
    }
    // A block without a paper size falls back to A4. The number is a Windows paper number, which
    // QPageSize::id turns into Qt's own.
    const int paper = DeviceModePaperSize(block).value_or(kPaperA4);
    setup.setPageSize(QPageSize(QPageSize::id(paper)));
    setup.setPageOrientation(m_printer->Orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&setup, this);
    dialog.setWindowTitle("Printer Setup");
    if (dialog.exec() == QDialog::Accepted) {
        const std::string name = QStringToDisplay(setup.printerName());
        const int orientation = setup.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
        // Selecting a queue gives it its defaults, so the chosen paper goes on afterwards.
        if (!name.empty()) m_printer->SetPrinterName(name);
        {
            std::scoped_lock lock(device.Lock());
            // The block is read afresh, since the copy taken earlier may belong to another queue.
            // Only its paper size is altered, under one lock from read to write, so a change made
            // in between is not lost.
            auto chosen = device.DeviceMode();
            SetDeviceModePaperSize(chosen, setup.pageLayout().pageSize().windowsId());
            device.SetDeviceMode(chosen);
        }
        m_printer->SetOrientation(orientation);
        FillFonts();
    }
    // Reloads after a cancelled setup too, so the controls show what the printer holds.
    LoadFromPrinter();
}

// Registers a function that builds the form for one call and returns true only for OK. The printer
// is borrowed for that call.
void InstallQtPrinterEditor() {
    SetPrinterEditorForm([](TOrvPrinter& printer) {
        // The test must come before the form is built: Qt ends the program when a widget is
        // created without a QApplication, whereas this exception can be handled. A plain
        // QCoreApplication fails the cast as well.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            throw EPrinter("The printer editor needs a QApplication, and the program has none");
        }
        TOrvPrinterEd editor;
        editor.SetPrinter(&printer);
        return editor.exec() == QDialog::Accepted;
    });
}

}  // namespace orv
