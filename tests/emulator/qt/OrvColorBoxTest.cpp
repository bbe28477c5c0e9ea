// The colour box: which colours each style flag lists, names, Selected, and the swatch.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include "emulator/qt/OrvColorBox.h"
#include "emulator/style/CellColors.h"
#include "platform/qt/QtColors.h"

namespace orv {
namespace {

using S = TColorBoxStyle;

struct ListCase {
    const char* name;
    TColorBoxStyles style;
    int count;
    const char* first;
    const char* last;
};

const ListCase kListCases[] = {
    {"default set", {S::cbStandardColors, S::cbExtendedColors, S::cbSystemColors}, 50, "clBlack", "clMenuBar"},
    {"standard", {S::cbStandardColors}, 16, "clBlack", "clWhite"},
    {"extended", {S::cbExtendedColors}, 4, "clMoneyGreen", "clMedGray"},
    {"system", {S::cbSystemColors}, 30, "clScrollBar", "clMenuBar"},
    {"none and default kept", {S::cbStandardColors, S::cbExtendedColors, S::cbSystemColors, S::cbIncludeNone, S::cbIncludeDefault},
     52, "clBlack", "clMenuBar"},
    // None sits at position 20 once Default is gone, so cutting the system colours takes it.
    {"none without system colours", {S::cbStandardColors, S::cbExtendedColors, S::cbIncludeNone}, 20, "clBlack", "clMedGray"},
    {"custom first", {S::cbStandardColors, S::cbCustomColor}, 17, "Custom...", "clWhite"},
    {"pretty names", {S::cbExtendedColors, S::cbPrettyNames}, 4, "Money Green", "Med Gray"},
};

TEST(OrvColorBoxTest, EachStyleFlagListsItsColours) {
    for (const ListCase& c : kListCases) {
        TColorBox box;
        box.SetStyle(c.style);
        ASSERT_EQ(box.count(), c.count) << c.name;
        EXPECT_EQ(box.itemText(0).toStdString(), c.first) << c.name;
        EXPECT_EQ(box.itemText(box.count() - 1).toStdString(), c.last) << c.name;
    }
}

TEST(OrvColorBoxTest, NoneAndDefaultKeepTheirPlaceInTheTable) {
    TColorBox box;
    box.SetStyle({S::cbStandardColors, S::cbExtendedColors, S::cbSystemColors, S::cbIncludeNone, S::cbPrettyNames});
    EXPECT_EQ(box.itemText(20).toStdString(), "None");
    EXPECT_EQ(box.ItemColor(20), kColorNone);
    EXPECT_EQ(box.itemText(21).toStdString(), "Scroll Bar");
}

TEST(OrvColorBoxTest, PrettyNamesSplitBeforeCapitals) {
    EXPECT_EQ(TCustomColorBox::ColorItemText("MoneyGreen", true), "Money Green");
    EXPECT_EQ(TCustomColorBox::ColorItemText("GradientActiveCaption", true), "Gradient Active Caption");
    EXPECT_EQ(TCustomColorBox::ColorItemText("MoneyGreen", false), "clMoneyGreen");
}

TEST(OrvColorBoxTest, SelectedOfAColourNotListed) {
    TColorBox plain;
    plain.SetSelected(0x123456);
    EXPECT_EQ(plain.currentIndex(), -1);
    EXPECT_EQ(plain.Selected(), kNoColorSelected);

    TColorBox custom;
    custom.SetStyle({S::cbStandardColors, S::cbCustomColor});
    custom.SetSelected(0x123456);
    EXPECT_EQ(custom.currentIndex(), 0);
    EXPECT_EQ(custom.Selected(), 0x123456u);
    // The custom colour stays through a rebuild of the list.
    custom.SetStyle({S::cbStandardColors, S::cbCustomColor, S::cbPrettyNames});
    EXPECT_EQ(custom.ItemColor(0), 0x123456u);
    EXPECT_EQ(custom.Selected(), 0x123456u);

    custom.SetSelected(0x0000FF);
    EXPECT_EQ(custom.itemText(custom.currentIndex()).toStdString(), "Red");
    custom.SetSelected(kNoColorSelected);
    EXPECT_EQ(custom.Selected(), kNoColorSelected);
}

TEST(OrvColorBoxTest, ARebuildSelectsThePreviousColourAgain) {
    TColorBox box;
    box.SetSelected(0x00C0DCC0);  // money green
    box.SetStyle({S::cbExtendedColors, S::cbStandardColors, S::cbPrettyNames});
    EXPECT_EQ(box.itemText(box.currentIndex()).toStdString(), "Money Green");
    // Money green is gone; a new style then selects the first item.
    box.SetStyle({S::cbStandardColors});
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.Selected(), kColorBlack);
}

TEST(OrvColorBoxTest, AnEmptyStyleDisablesTheBox) {
    TColorBox box;
    box.SetStyle({S::cbPrettyNames});
    EXPECT_FALSE(box.isEnabled());
    EXPECT_EQ(box.count(), 0);
    box.SetStyle({S::cbCustomColor});
    EXPECT_TRUE(box.isEnabled());
}

// The pixel at x, y of item index drawn 120 by 16.
QColor Probe(const TColorBox& box, int index, bool selected, int x, int y) {
    QImage image(120, 16, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    box.DrawItem(painter, image.rect(), index, selected);
    painter.end();
    return image.pixelColor(x, y);
}

TEST(OrvColorBoxTest, SwatchFrameFollowsTheColour) {
    TColorBox box;
    box.SetStyle({S::cbStandardColors, S::cbIncludeNone, S::cbIncludeDefault, S::cbSystemColors});
    const int white = box.findText("clWhite");
    const int navy = box.findText("clNavy");
    // The swatch starts one pixel in and is as high as the item.
    EXPECT_EQ(Probe(box, white, false, 1, 0), QColor(Qt::black));    // light: black frame
    EXPECT_EQ(Probe(box, white, false, 8, 8), QColor(Qt::white));
    EXPECT_EQ(Probe(box, navy, false, 1, 0), QColor(0, 0, 0x80));     // dark: its own colour
    EXPECT_EQ(Probe(box, navy, true, 1, 0), QColor(Qt::white));      // dark and selected: white
    EXPECT_EQ(Probe(box, navy, true, 8, 8), QColor(0, 0, 0x80));
    EXPECT_NE(Probe(box, navy, false, 0, 8), QColor(0, 0, 0x80));    // left of the swatch: cleared
    EXPECT_NE(Probe(box, navy, false, 17, 8), QColor(0, 0, 0x80));   // right of it
}

TEST(OrvColorBoxTest, DefaultAndNoneShowTheirSwatchColours) {
    TColorBox box;
    box.SetStyle({S::cbStandardColors, S::cbIncludeDefault, S::cbSystemColors});
    box.SetDefaultColorColor(0x00FF00);
    EXPECT_EQ(Probe(box, box.findText("clDefault"), false, 8, 8), QColor(Qt::green));
    box.SetStyle({S::cbStandardColors, S::cbIncludeNone, S::cbSystemColors});
    box.SetNoneColorColor(0x0000FF);
    EXPECT_EQ(Probe(box, box.findText("clNone"), false, 8, 8), QColor(Qt::red));
}

// Answers the colour dialog with a fixed colour and records what it was opened on.
class AnsweringBox final : public TCustomColorBox {
public:
    ColorValue answer = 0x00A0B0C0;
    bool confirm = true;
    std::vector<ColorValue> openedOn;

protected:
    bool ChooseColor(ColorValue current, ColorValue& chosen) override {
        openedOn.push_back(current);
        if (confirm) chosen = answer;
        return confirm;
    }
};

TEST(OrvColorBoxTest, PickCustomColorOpensOnTheCustomColour) {
    AnsweringBox box;
    box.SetStyle({S::cbStandardColors, S::cbCustomColor});
    box.SetSelected(0x00010203);
    box.PickCustomColor();
    ASSERT_EQ(box.openedOn.size(), 1u);
    EXPECT_EQ(box.openedOn[0], 0x00010203u);
    EXPECT_EQ(box.Selected(), 0x00A0B0C0u);
    box.confirm = false;
    box.PickCustomColor();
    EXPECT_EQ(box.Selected(), 0x00A0B0C0u);
}

TEST(OrvColorBoxTest, EnterOnCustomOpensTheDialog) {
    AnsweringBox box;
    box.SetStyle({S::cbStandardColors, S::cbCustomColor});
    box.setCurrentIndex(0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &enter);
    EXPECT_EQ(box.openedOn.size(), 1u);
    box.setCurrentIndex(3);
    QCoreApplication::sendEvent(&box, &enter);
    EXPECT_EQ(box.openedOn.size(), 1u);
}

}  // namespace
}  // namespace orv
