#include "templates/qt/OrvXmlTemplatesFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/qt/VirtualPropertyTree.h"

namespace orv {
namespace {

class TemplatesFrame : public ::testing::Test {
protected:
    TemplatesFrame() {
        const auto screen = test::RowsScreen({
            "Customers",
            "",
            "Number Name          City",
            "100    Smith         Leeds",
            "101    Jones         York",
        });
        designer.LoadFields(screen.get());
        designer.OnRepaint = [this] {
            ++repaints;
            if (onRepaint) onRepaint();
        };
        frame.resize(320, 420);
        frame.SetDesigner(&designer);
        frame.show();
        QApplication::setActiveWindow(&frame);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    TOrvXmlTable& AddTable() {
        TOrvXmlTable& table = TOrvXmlTable::Create(designer.XmlTemplate(), 30, 5, 1, 3);
        table.SetColumnCount(3);
        table.GetColumn(1).SetLeft(8);
        table.GetColumn(2).SetLeft(22);
        table.SetHeaderRows(1);
        return table;
    }

    // Types text into a row's text editor and presses Enter, as a person does.
    void Type(int row, const char* text) {
        TVirtualPropertyTree& grid = frame.Grid();
        grid.setFocus();
        grid.setCurrentItem(grid.ItemOfRow(row));
        TVTPropertyEdit& edit = grid.TextEditor();
        ASSERT_TRUE(edit.isVisible());
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }

    TOrvXmlTemplateDesigner designer;
    TOrvXmlTemplatesFrame frame;
    int repaints = 0;
    std::function<void()> onRepaint;
};

TEST_F(TemplatesFrame, ShowsTheSelectedObjectUnderItsType) {
    EXPECT_EQ(frame.TopPanel().height(), 19);
    TOrvXmlTable& table = AddTable();
    designer.OnAreaSelected(&table, nullptr);
    EXPECT_EQ(frame.ObjectTypeLabel().text().toStdString(), "Xml Table");
    EXPECT_EQ(frame.ObjectTypeLabel().palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    TVirtualPropertyTree& grid = frame.Grid();
    ASSERT_EQ(grid.topLevelItemCount(), 6);
    EXPECT_EQ(grid.topLevelItem(5)->text(0).toStdString(), "Column 3");
    EXPECT_EQ(grid.ItemOfRow(0)->text(1).toStdString(), "Table");

    designer.OnAreaSelected(nullptr, nullptr);
    EXPECT_EQ(grid.topLevelItemCount(), 0);
    EXPECT_EQ(frame.ObjectTypeLabel().text().toStdString(), "Xml Table");
}

TEST_F(TemplatesFrame, AnEditRepaintsOnceFromTheEventLoop) {
    TOrvXmlTable& table = AddTable();
    TOrvXmlField& label = TOrvXmlField::Create(designer.XmlTemplate(), 9, 1, 1, 1);
    label.SetFlags(TemplateFlag::Label);
    frame.ShowObject(&table, nullptr);
    repaints = 0;
    // The screen's redraw reports the area under the mouse; the edited table stays shown.
    onRepaint = [&] { designer.OnAreaSelected(&label, nullptr); };

    Type(0, "Customers");
    EXPECT_EQ(table.GetTagName(), "Customers");
    EXPECT_EQ(repaints, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(frame.Busy());
    EXPECT_EQ(frame.ObjectTypeLabel().text().toStdString(), "Xml Table");
    EXPECT_EQ(frame.Grid().ItemOfRow(0)->text(1).toStdString(), "Customers");
}

TEST_F(TemplatesFrame, NewColumnCountRefillsTheGrid) {
    TOrvXmlTable& table = AddTable();
    frame.ShowObject(&table, nullptr);
    repaints = 0;
    Type(3, "2");
    QCoreApplication::processEvents();
    EXPECT_EQ(table.GetColumnCount(), 2);
    TVirtualPropertyTree& grid = frame.Grid();
    ASSERT_EQ(grid.topLevelItemCount(), 5);
    EXPECT_EQ(grid.topLevelItem(4)->text(0).toStdString(), "Column 2");
    EXPECT_EQ(grid.ItemOfRow(3)->text(1).toStdString(), "2");
    EXPECT_EQ(repaints, 1);
}

TEST_F(TemplatesFrame, UnboundDesignerLosesTheCallback) {
    frame.SetDesigner(nullptr);
    EXPECT_FALSE(designer.OnAreaSelected);
    EXPECT_EQ(frame.Designer(), nullptr);
}

// The selected row's name is highlighted in the frame's picture; ORV_GRAB_DIR, when set,
// names a folder to save the picture in for a person to look at.
TEST_F(TemplatesFrame, PictureOfATable) {
    TOrvXmlTable& table = AddTable();
    frame.ShowObject(&table, nullptr);
    TVirtualPropertyTree& grid = frame.Grid();
    grid.setCurrentItem(grid.ItemOfRow(3));
    EXPECT_EQ(grid.TextEditor().text().toStdString(), "3");
    const QImage image = frame.grab().toImage();
    const QRect name = grid.visualItemRect(grid.ItemOfRow(3));
    const QPoint probe = grid.viewport()->mapTo(&frame, QPoint(TVirtualPropertyTree::kGutter + 1, name.center().y()));
    // The highlight's shade follows the window's state; unselected names are on the base colour.
    const QColor pixel = image.pixelColor(probe);
    EXPECT_NE(pixel, grid.palette().color(QPalette::Base));
    EXPECT_GT(pixel.blue(), pixel.red() + 64) << pixel.name().toStdString();
    const QRect other = grid.visualItemRect(grid.ItemOfRow(2));
    const QPoint unselected = grid.viewport()->mapTo(&frame, QPoint(TVirtualPropertyTree::kGutter + 1, other.center().y()));
    EXPECT_EQ(image.pixelColor(unselected), grid.palette().color(QPalette::Base));
    if (const char* dir = std::getenv("ORV_GRAB_DIR")) {
        const auto file = std::filesystem::path(dir) / "inspector-table.png";
        EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
    }
}

}  // namespace
}  // namespace orv
