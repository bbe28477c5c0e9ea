// The designer on a real screen control, offscreen: its drawings on the painted screen, its
// context menu as QActions, and a screen or adapter that goes first.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"
#include "tests/support/FakeSession.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/qt/DesignerScreenQt.h"

namespace orv {
namespace {

const QColor kLime(0, 255, 0), kRed(255, 0, 0), kAqua(0, 255, 255);

// A plain screen (no emulator) that shows selections: they need a connected session.
class SelectingScreen final : public TOrvScreen {
public:
    SelectingScreen() { session->SetConnected(true); }
    TOrvComApi* OrvCom() const override { return session.get(); }
    std::unique_ptr<test::TFakeSession> session = TOrvComApi::Make<test::TFakeSession>();
};

std::shared_ptr<THostFields> CustomerScreen() {
    using A = TORVAttrTypes;
    auto list = THostFields::Create();
    list->SetCursorAndSize(1, 40, 12);
    const struct {
        int row, col;
        std::string text;
        bool input;
    } defs[] = {{2, 2, "Customer:", false},
                {2, 14, "ACME      ", true},
                {5, 4, "No  Name      City", false},
                {6, 4, "01  Smith     Leeds", false},
                {7, 4, "02  Jones     York", false}};
    for (const auto& def : defs) {
        auto field = CreateField<THostBasicField>(40, 12);
        field->SetRow(static_cast<std::int16_t>(def.row));
        field->SetCol(static_cast<std::int16_t>(def.col));
        field->SetLen(static_cast<std::int16_t>(def.text.size()));
        field->StoreAttr({def.input ? A::attUnProtected : A::attProtected, A::attHigh, A::attDisplay});
        field->PutData(def.text);
        list->Add(field);
    }
    return list;
}

// A customer screen of 12 rows by 40 columns: a label, an input beside it and a list.
class DesignerOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        fields = CustomerScreen();
        screen = std::make_unique<SelectingScreen>();
        screen->Grid().SetTerminalType("TN3270");
        screen->resize(40 * 10, 12 * 20 + 8);
        screen->Loaded();
        screen->Grid().SetRows(12);
        screen->Grid().SetCols(40);
        screen->Grid().SetFields(fields);
        adapter = std::make_unique<TDesignerScreenQt>(*screen);

        designer.LoadFields(fields.get());
        designer.SetActive(true);
        designer.SetDrawOptions({TDrawOption::doFields, TDrawOption::doTables});
        TOrvXmlTemplate& templ = designer.XmlTemplate();
        TOrvXmlField::Create(templ, 10, 2, 2, 2).SetFlags(TemplateFlag::Label);   // "Customer:"
        TOrvXmlField::Create(templ, 23, 2, 14, 2).SetFlags(TemplateFlag::Var);    // the input
        TOrvXmlTable::Create(templ, 22, 7, 4, 5);                                 // the list
        designer.SetOrvEmulator(adapter.get());
    }

    QImage Shown() {
        screen->UpdateScreen();
        screen->FlushRepaint();
        return screen->grab().toImage();
    }

    // A pixel on the left edge of an area's first cell, half way down it.
    QPoint LeftEdge(int col, int row) const {
        const QRect cell = screen->CellRect(col - 1, row - 1);
        return {cell.left(), cell.top() + cell.height() / 2};
    }

    std::vector<std::string> Captions(const QMenu& menu) const {
        std::vector<std::string> captions;
        for (const QAction* action : menu.actions()) captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return captions;
    }

    std::shared_ptr<THostFields> fields;
    std::unique_ptr<SelectingScreen> screen;
    std::unique_ptr<TDesignerScreenQt> adapter;
    TOrvXmlTemplateDesigner designer;
};

TEST_F(DesignerOnScreen, TheOverlayIsPaintedOverTheCells) {
    const QImage shown = Shown();
    EXPECT_EQ(QColor(shown.pixel(LeftEdge(2, 2))), kLime) << "the label's bracket";
    EXPECT_EQ(QColor(shown.pixel(LeftEdge(14, 2))), kRed) << "the input's bracket";
    const QRect last = screen->CellRect(22, 1);  // column 23: the right bracket's last pixel column
    EXPECT_EQ(QColor(shown.pixel(last.right(), last.center().y())), kRed);
    EXPECT_EQ(QColor(shown.pixel(LeftEdge(4, 6))), kAqua) << "the table's frame";
    const QRect inside = screen->CellRect(9, 5);
    EXPECT_NE(QColor(shown.pixel(inside.center())), kAqua) << "a frame, not a fill";

    designer.SetDrawOptions(TDrawOption::doNone);
    const QImage plain = Shown();
    EXPECT_NE(QColor(plain.pixel(LeftEdge(2, 2))), kLime);
    EXPECT_NE(QColor(plain.pixel(LeftEdge(14, 2))), kRed) << "the red came from the bracket, not the input's text";
    EXPECT_NE(QColor(plain.pixel(LeftEdge(4, 6))), kAqua);
}

TEST_F(DesignerOnScreen, TheMenuBecomesActionsThatRunTheDesigner) {
    QMenu menu;
    menu.addAction("stale");
    FillDesignerMenu(designer, *adapter, menu, screen->CellRect(10, 5).center());
    ASSERT_EQ(Captions(menu), (std::vector<std::string>{"Delete XmlTable"}));
    menu.actions()[0]->trigger();
    EXPECT_EQ(designer.XmlTemplate().Areas().GetCount(), 2) << "the table went";
    EXPECT_NE(QColor(Shown().pixel(LeftEdge(4, 6))), kAqua);

    FillDesignerMenu(designer, *adapter, menu, screen->CellRect(35, 10).center());
    EXPECT_TRUE(menu.actions().isEmpty()) << "outside every area";
}

TEST_F(DesignerOnScreen, TheSelectionIsTheScreensAndWhoeverGoesFirstIsLetGo) {
    screen->SelectRect({0, 1, 25, 6});
    ASSERT_TRUE(adapter->HasSelection());
    const CellSelection selection = adapter->Selection();
    EXPECT_EQ((std::vector<int>{selection.left, selection.top, selection.right, selection.bottom}),
              (std::vector<int>{0, 1, 25, 6}));
    QMenu menu;
    FillDesignerMenu(designer, *adapter, menu, {});
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Add XmlField", "Add XmlTable", "Add Custom XmlArea", "-",
                                                        "Generate XmlFields", "Delete XmlFields"}));
    screen->ClearSelection();
    EXPECT_FALSE(adapter->IsEmulator());
    EXPECT_EQ(adapter->Session(), nullptr);
    const ScreenCell cell = adapter->PixelToCell(screen->CellRect(7, 3).center().x(), screen->CellRect(7, 3).center().y());
    EXPECT_EQ(cell.col, 7);
    EXPECT_EQ(cell.row, 3);

    adapter.reset();
    EXPECT_EQ(designer.OrvEmulator(), nullptr) << "the adapter went";
    const QImage shown = Shown();
    EXPECT_NE(QColor(shown.pixel(LeftEdge(2, 2))), kLime) << "its painting hook went with it";

    adapter = std::make_unique<TDesignerScreenQt>(*screen);
    designer.SetOrvEmulator(adapter.get());
    screen.reset();
    EXPECT_EQ(designer.OrvEmulator(), nullptr) << "the screen went";
    EXPECT_EQ(adapter->Screen(), nullptr);
    EXPECT_EQ(adapter->Cols(), 0);
}

TEST(DesignerOnEmulator, TheEmulatorsSessionAndCursorReachTheDesigner) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetConnected(true);
    session->ShowScreen(24, 80, {{3, 5, 8, "ACCOUNTS", false}});
    TOrvEmulator emulator;
    emulator.SetOrvCom(session.get());
    auto adapter = std::make_unique<TDesignerScreenQt>(emulator);
    TOrvXmlTemplateDesigner designer;
    std::vector<const TOrvXmlArea*> picked;
    designer.OnAreaSelected = [&](TOrvXmlArea* area, const TOrvField*) { picked.push_back(area); };
    designer.SetActive(true);
    designer.SetOrvEmulator(adapter.get());
    EXPECT_TRUE(adapter->IsEmulator());
    ASSERT_EQ(designer.OrvCom(), session.get());
    ASSERT_EQ(adapter->Session(), session.get());
    designer.RefreshFromSession();
    EXPECT_EQ(designer.ScreenText().at(2).substr(4, 8), "ACCOUNTS");

    TOrvXmlField& field = TOrvXmlField::Create(designer.XmlTemplate(), 12, 3, 5, 3);
    emulator.SetCursorPos(2 * 80 + 6);
    EXPECT_EQ(adapter->CursorOffset(), 2 * 80 + 6);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], &field);

    adapter.reset();
    EXPECT_FALSE(emulator.OnCursorPos) << "the adapter's hook went with it";
    EXPECT_EQ(designer.OrvEmulator(), nullptr);
    designer.SetOrvCom(nullptr);
    emulator.SetOrvCom(nullptr);
}

}  // namespace
}  // namespace orv
