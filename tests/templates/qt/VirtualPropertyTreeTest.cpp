#include "templates/qt/VirtualPropertyTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "tests/support/ScriptedPrompter.h"

namespace orv {
namespace {

TField Row(std::string name, std::string category, int id, PropertyValue value, PropertyKind kind,
           std::vector<std::string> items = {}, int min = 0, int max = 0) {
    return {std::move(name), std::move(category), id, std::move(value), kind, std::move(items), min, max};
}

// Counts the keys that reach it: an Escape the editor swallows never arrives.
class KeyWitness final : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        event->accept();
    }
};

class PropertyTree : public ::testing::Test {
protected:
    PropertyTree() {
        tree = new TVirtualPropertyTree(&window);
        tree->setGeometry(0, 0, 320, 240);
        window.resize(320, 240);
        tree->Grid().Fields = {
            Row("Left", "Layout", 10, 5, PropertyKind::Integer, {}, 1, 132),
            Row("Identity", "Behavior", 11, 0, PropertyKind::List, {"False", "True"}),
            Row("Top", "Layout", 12, 2, PropertyKind::Integer, {}, 1, 43),
            Row("Tag", "Behavior", 13, std::string("Name"), PropertyKind::Text),
            Row("Colour", "Appearance", 14, 0xFF0000, PropertyKind::Color),
        };
        tree->Rebuild();
        tree->Grid().OnFieldChange = [this](const TField& row, const PropertyValue& value, PropertyValue&, bool& reject) {
            const auto* text = std::get_if<std::string>(&value);
            calls.push_back(std::to_string(row.Id) + "=" +
                            (text ? *text : TPropertyGrid::DisplayText(Row("", "", 0, value, row.Kind))));
            reject = rejectAll;
        };
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Selects the row and gives its text editor the focus.
    TVTPropertyEdit& EditRow(int row) {
        tree->setFocus();
        tree->setCurrentItem(tree->ItemOfRow(row));
        TVTPropertyEdit& edit = tree->TextEditor();
        EXPECT_TRUE(edit.isVisible());
        EXPECT_EQ(edit.Row(), row);
        edit.setFocus();
        return edit;
    }

    // The colour of the pixel at the middle of the swatch of a colour row.
    QColor SwatchPixel(int row) {
        const QRect cell = tree->visualItemRect(tree->ItemOfRow(row));
        const int valueLeft = tree->columnViewportPosition(1);
        const QImage image = tree->viewport()->grab().toImage();
        return image.pixelColor(valueLeft + 7, cell.center().y());
    }

    KeyWitness window;
    TVirtualPropertyTree* tree = nullptr;
    std::vector<std::string> calls;
    bool rejectAll = false;
};

TEST_F(PropertyTree, CategoriesAreBoldRowsInTheOrderOfTheirFirstRow) {
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    const char* const names[] = {"Layout", "Behavior", "Appearance"};
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* category = tree->topLevelItem(i);
        EXPECT_EQ(category->text(0).toStdString(), names[i]);
        EXPECT_TRUE(category->isExpanded());
        EXPECT_EQ(TVirtualPropertyTree::RowOf(category), -1);
    }
    QTreeWidgetItem* layout = tree->topLevelItem(0);
    ASSERT_EQ(layout->childCount(), 2);
    EXPECT_EQ(layout->child(1)->text(0).toStdString(), "Top");
    EXPECT_EQ(layout->child(1)->text(1).toStdString(), "2");
    EXPECT_EQ(tree->ItemOfRow(4)->text(1).toStdString(), "0, 0, 255");
    EXPECT_EQ(tree->visualItemRect(layout).height(), TVirtualPropertyTree::kRowHeight);

    // The gutter is the window colour up to a silver line; the category caption is bold.
    const QImage image = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(layout->child(0));
    EXPECT_EQ(image.pixelColor(3, row.center().y()), tree->palette().color(QPalette::Base));
    EXPECT_EQ(image.pixelColor(TVirtualPropertyTree::kGutter, row.center().y()).rgb(),
              QColor(TVirtualPropertyTree::kGridLine).rgb());
}

TEST_F(PropertyTree, EditorFollowsTheKindOfTheSelectedRow) {
    const struct {
        int row;
        const char* editor;
    } kCases[] = {{0, "text"}, {1, "list"}, {3, "text"}, {4, "colour"}, {-1, "none"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.row);
        QTreeWidgetItem* item = c.row < 0 ? tree->topLevelItem(1) : tree->ItemOfRow(c.row);
        tree->setCurrentItem(item);
        const std::string shown = tree->TextEditor().isVisible()    ? "text"
                                  : tree->ListEditor().isVisible()  ? "list"
                                  : tree->ColorEditor().isVisible() ? "colour"
                                                                    : "none";
        EXPECT_EQ(shown, c.editor);
        if (shown == "text") {
            EXPECT_EQ(tree->TextEditor().text().toStdString(), tree->Grid().DisplayText(c.row));
            const QRect cell = tree->visualRect(tree->indexFromItem(item, 1));
            EXPECT_EQ(tree->TextEditor().geometry(), cell.adjusted(0, 1, 0, -1));
        }
    }
    EXPECT_EQ(tree->ListEditor().count(), 0);
}

TEST_F(PropertyTree, TextEditorKeys) {
    const struct {
        const char* name;
        const char* typed;
        Qt::Key key;
        std::vector<std::string> calls;
        const char* stored;
    } kCases[] = {
        {"Enter commits", "7", Qt::Key_Return, {"10=7"}, "7"},
        {"keypad Enter commits", "8", Qt::Key_Enter, {"10=8"}, "8"},
        {"Tab commits", "9", Qt::Key_Tab, {"10=9"}, "9"},
        {"Escape cancels", "7", Qt::Key_Escape, {}, "5"},
        {"unchanged text calls nothing", "5", Qt::Key_Return, {}, "5"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tree->Grid().Fields[0].Value = 5;
        tree->Rebuild();
        calls.clear();
        window.keys = 0;
        TVTPropertyEdit& edit = EditRow(0);
        edit.selectAll();
        QTest::keyClicks(&edit, c.typed);
        QTest::keyClick(&edit, c.key);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(tree->Grid().DisplayText(0), c.stored);
        EXPECT_EQ(edit.text().toStdString(), c.stored);
        EXPECT_TRUE(tree->hasFocus());
        EXPECT_TRUE(edit.Armed());
        EXPECT_EQ(window.keys, 0);
    }
}

TEST_F(PropertyTree, FocusOutCommitsOnce) {
    TVTPropertyEdit& edit = EditRow(3);
    edit.setText("Title");
    tree->setFocus();
    EXPECT_EQ(calls, (std::vector<std::string>{"13=Title"}));
    EXPECT_EQ(tree->Grid().DisplayText(3), "Title");
}

TEST_F(PropertyTree, RefusedNumberShowsOneBoxAndTheOldValue) {
    ScriptedPrompter prompter({});
    TVTPropertyEdit& edit = EditRow(2);
    edit.setText("44");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(prompter.Messages(), (std::vector<std::string>{"Error|Value must be between 1 and 43"}));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(edit.text().toStdString(), "2");
}

TEST_F(PropertyTree, RejectedChangeShowsTheOldValueAgain) {
    rejectAll = true;
    TVTPropertyEdit& edit = EditRow(3);
    edit.setText("Other");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(calls, (std::vector<std::string>{"13=Other"}));
    EXPECT_EQ(edit.text().toStdString(), "Name");
    EXPECT_EQ(tree->ItemOfRow(3)->text(1).toStdString(), "Name");
}

TEST_F(PropertyTree, UpAndDownMoveTheCaret) {
    TVTPropertyEdit& edit = EditRow(3);
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.cursorPosition(), 1);
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.cursorPosition(), 3);
    QTest::keyClick(&edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(edit.selectedText().toStdString(), "m");
    EXPECT_EQ(tree->currentItem(), tree->ItemOfRow(3));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PropertyTree, ListEditorHandsOnlyNewEntries) {
    tree->setCurrentItem(tree->ItemOfRow(1));
    TVTPropertyCombo& combo = tree->ListEditor();
    ASSERT_TRUE(combo.isVisible());
    EXPECT_EQ(combo.currentText().toStdString(), "False");
    emit combo.activated(0);
    EXPECT_TRUE(calls.empty());
    emit combo.activated(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"11=True"}));
    EXPECT_EQ(tree->Grid().DisplayText(1), "True");
    EXPECT_EQ(combo.currentText().toStdString(), "True");

    rejectAll = true;
    emit combo.activated(0);
    EXPECT_EQ(combo.currentText().toStdString(), "True");
}

TEST_F(PropertyTree, ColourFromTheDialogStoresItAndPaintsTheSwatch) {
    tree->setCurrentItem(tree->ItemOfRow(4));
    TVTPropertyColor& editor = tree->ColorEditor();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.Edit().text().toStdString(), "0, 0, 255");
    EXPECT_TRUE(editor.Edit().isReadOnly());
    QColor offered;
    editor.PickColor = [&](const QColor& start) -> std::optional<QColor> {
        offered = start;
        return QColor(255, 0, 0);
    };
    editor.Button().click();
    EXPECT_EQ(offered, QColor(0, 0, 255));
    EXPECT_EQ(calls, (std::vector<std::string>{"14=255, 0, 0"}));
    EXPECT_EQ(tree->Grid().Fields[4].Value, PropertyValue(255));
    EXPECT_EQ(editor.Color(), 255);
    EXPECT_EQ(editor.Edit().text().toStdString(), "255, 0, 0");

    EXPECT_EQ(editor.grab().toImage().pixelColor(6, editor.height() / 2), QColor(Qt::red));
    tree->setCurrentItem(tree->ItemOfRow(0));
    EXPECT_EQ(SwatchPixel(4), QColor(Qt::red));

    // Cancelling the dialog changes nothing.
    tree->setCurrentItem(tree->ItemOfRow(4));
    editor.PickColor = [](const QColor&) -> std::optional<QColor> { return std::nullopt; };
    editor.Button().click();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PropertyTree, GutterClickSelectsAndTogglesCategories) {
    QTreeWidgetItem* top = tree->ItemOfRow(2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->visualItemRect(top).center().y()));
    EXPECT_EQ(tree->currentItem(), top);
    EXPECT_TRUE(top->isSelected());
    EXPECT_TRUE(tree->TextEditor().isVisible());

    QTreeWidgetItem* layout = tree->topLevelItem(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->visualItemRect(layout).center().y()));
    EXPECT_FALSE(layout->isExpanded());
    EXPECT_FALSE(tree->TextEditor().isVisible());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->visualItemRect(layout).center().y()));
    EXPECT_TRUE(layout->isExpanded());
}

TEST_F(PropertyTree, AClickOnAValueTakesWhatIsTypedNext) {
    tree->setFocus();
    const QRect row = tree->visualItemRect(tree->ItemOfRow(3));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(tree->columnViewportPosition(1) + 20, row.center().y()));
    ASSERT_TRUE(tree->TextEditor().isVisible());
    EXPECT_TRUE(tree->TextEditor().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "Other");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(calls, std::vector<std::string>{"13=Other"});
    // A click on a name selects the row and leaves the keys to the tree.
    const QRect left = tree->visualItemRect(tree->ItemOfRow(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(TVirtualPropertyTree::kGutter + 10, left.center().y()));
    EXPECT_FALSE(tree->TextEditor().hasFocus());
}

TEST_F(PropertyTree, RebuildHidesTheEditorsWithoutCommitting) {
    TVTPropertyEdit& edit = EditRow(3);
    edit.setText("typed");
    tree->Grid().Fields = {Row("Only", "Other", 1, 1, PropertyKind::Integer, {}, 0, 9)};
    tree->Rebuild();
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(tree->currentItem(), nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(tree->topLevelItemCount(), 1);
}

}  // namespace
}  // namespace orv
