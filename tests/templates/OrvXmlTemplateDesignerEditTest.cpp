// The designer bound to a screen control and a session: the context menu and its actions, the
// cursor, the overlay's drawings and the session's notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/OrvConsts.h"
#include "tests/support/FakeSession.h"
#include "tests/support/TestFolder.h"
#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/TemplateText.h"

namespace orv {
namespace {

using test::ScreenField;

// Cells of 10 x 20 pixels from an origin of (3, 4), as a screen with margins has them.
class FakeScreen final : public IDesignerScreen {
public:
    static constexpr int kOriginX = 3, kOriginY = 4, kCellW = 10, kCellH = 20;

    explicit FakeScreen(bool emulator = true) : emulator(emulator) {}
    ~FakeScreen() override {
        if (onGone) onGone();
    }

    bool HasSelection() const override { return selection.has_value(); }
    CellSelection Selection() const override { return selection.value_or(CellSelection{}); }
    ScreenCell PixelToCell(int x, int y) const override { return {(x - kOriginX) / kCellW, (y - kOriginY) / kCellH}; }
    PixelRect CellRect(int col, int row) const override {
        return {kOriginX + col * kCellW, kOriginY + row * kCellH, kOriginX + (col + 1) * kCellW,
                kOriginY + (row + 1) * kCellH};
    }
    int Cols() const override { return 80; }
    bool IsEmulator() const override { return emulator; }
    int CursorOffset() const override { return cursor; }
    TOrvComApi* Session() const override { return session; }
    void UpdateScreen() override {
        ++updates;
        // A rebuild tells that no field is selected, as the screen control does.
        if (onFieldSelected) onFieldSelected(nullptr);
    }
    void SetOnAfterPaint(std::function<void(std::vector<OverlayStep>&)> hook) override { afterPaint = std::move(hook); }
    void SetOnFieldSelected(std::function<void(const TOrvField*)> hook) override { onFieldSelected = std::move(hook); }
    void SetOnCursorMoved(std::function<void()> hook) override { onCursor = std::move(hook); }
    void SetOnGone(std::function<void()> hook) override { onGone = std::move(hook); }

    // The centre of a 0-based cell.
    PixelPoint At(int col, int row) const { return {kOriginX + col * kCellW + 5, kOriginY + row * kCellH + 10}; }
    std::vector<OverlayStep> Paint() const {
        std::vector<OverlayStep> steps;
        if (afterPaint) afterPaint(steps);
        return steps;
    }
    void MoveCursor(int col, int row) {
        cursor = row * Cols() + col;
        if (onCursor) onCursor();
    }

    bool emulator;
    std::optional<CellSelection> selection;
    int cursor = 0;
    TOrvComApi* session = nullptr;
    int updates = 0;
    std::function<void(std::vector<OverlayStep>&)> afterPaint;
    std::function<void(const TOrvField*)> onFieldSelected;
    std::function<void()> onCursor;
    std::function<void()> onGone;
};

struct Picked {
    TOrvXmlArea* area;
    const TOrvField* field;
};

class DesignerEditing : public ::testing::Test {
protected:
    void SetUp() override {
        screenFields = test::MakeScreen({{2, 2, "Name:"}, {2, 10, "SMITH"}, {4, 2, "Items"}}, 80, 24);
        designer.LoadFields(screenFields.get());
        designer.SetActive(true);
        designer.SetOrvEmulator(&screen);
        designer.OnAreaSelected = [this](TOrvXmlArea* area, const TOrvField* field) { picked.push_back({area, field}); };
    }

    std::vector<std::string> Captions(std::optional<CellSelection> selection, PixelPoint at = {}) {
        screen.selection = selection;
        std::vector<std::string> captions;
        for (const DesignerMenuItem& item : designer.BuildContextMenu(screen, at)) {
            EXPECT_EQ(item.Caption == "-", !item.Action) << item.Caption;
            captions.push_back(item.Caption);
        }
        return captions;
    }

    // Runs the menu item with the caption; fails when the menu lacks it.
    void Choose(const std::string& caption, std::optional<CellSelection> selection, PixelPoint at = {}) {
        screen.selection = selection;
        const auto items = designer.BuildContextMenu(screen, at);
        const auto item = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.Caption == caption; });
        ASSERT_NE(item, items.end()) << caption;
        item->Action();
    }

    TOrvXmlTemplate& Template() { return designer.XmlTemplate(); }

    std::shared_ptr<THostFields> screenFields;
    FakeScreen screen;
    TOrvXmlTemplateDesigner designer;
    std::vector<Picked> picked;
};

TEST_F(DesignerEditing, TheMenuFollowsTheSelectionOrThePopupCell) {
    TOrvXmlField::Create(Template(), 15, 2, 10, 2);           // row 2, columns 10..15
    Template().Areas().AddCustomArea({1, 5, 20, 7});         // rows 6..8
    Template().Areas().AddTable({30, 10, 50, 14});           // rows 11..15
    const std::vector<std::string> none;
    const struct {
        const char* name;
        std::optional<CellSelection> selection;
        PixelPoint at;
        std::vector<std::string> captions;
    } cases[] = {
        {"one row", CellSelection{20, 3, 30, 3}, {}, {"Add XmlField", "-", "Generate XmlFields"}},
        {"two rows",
         CellSelection{20, 3, 30, 4},
         {},
         {"Add XmlField", "Add XmlTable", "Add Custom XmlArea", "-", "Generate XmlFields"}},
        {"over a field", CellSelection{8, 1, 16, 1}, {}, {"Add XmlField", "-", "Generate XmlFields", "Delete XmlFields"}},
        {"part of a field", CellSelection{12, 1, 16, 1}, {}, {"Add XmlField", "-", "Generate XmlFields"}},
        {"outside every area", std::nullopt, screen.At(60, 20), none},
        {"on a field", std::nullopt, screen.At(14, 1), {"Delete XmlField"}},
        {"on a custom area", std::nullopt, screen.At(3, 6), {"Delete Custom XmlArea"}},
        {"on a table", std::nullopt, screen.At(40, 14), {"Delete XmlTable"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Captions(c.selection, c.at), c.captions) << c.name;

    designer.SetActive(false);
    EXPECT_EQ(Captions(CellSelection{20, 3, 30, 4}), none) << "inactive";
}

TEST_F(DesignerEditing, AddXmlFieldCoversOneColumnMoreAndIsSelectedAsAValue) {
    TOrvXmlField::Create(Template(), 14, 5, 12, 5);
    const int updates = screen.updates;
    Choose("Add XmlField", CellSelection{9, 4, 18, 4});  // columns 10..19, row 5

    ASSERT_EQ(Template().Fields().size(), 1u) << "the field inside the selection went";
    const TOrvXmlField& field = *Template().Fields()[0];
    EXPECT_EQ(field.Left(), 10);
    EXPECT_EQ(field.Right(), 20);
    EXPECT_EQ(field.Top(), 5);
    EXPECT_EQ(field.Bottom(), 5);
    EXPECT_EQ(field.Flags(), TemplateFlag::Value);
    EXPECT_EQ(designer.GetSelectedArea(), &field) << "the redraw's empty field pick keeps it";
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(picked.back().area, &field);
    EXPECT_GT(screen.updates, updates);
}

TEST_F(DesignerEditing, TablesAndCustomAreasComeFromTheSelectionAndGoFromThePopupCell) {
    Choose("Add XmlTable", CellSelection{1, 9, 40, 12});
    ASSERT_EQ(Template().Areas().GetCount(), 1);
    TOrvXmlArea& table = Template().Areas().GetItem(0);
    EXPECT_EQ(table.Kind(), AreaKind::Table);
    EXPECT_EQ((std::vector<int>{table.Left(), table.Top(), table.Right(), table.Bottom()}), (std::vector<int>{2, 10, 41, 13}));
    EXPECT_EQ(designer.GetSelectedArea(), &table);

    Choose("Add Custom XmlArea", CellSelection{50, 15, 60, 17});
    ASSERT_EQ(Template().Areas().GetCount(), 2);
    TOrvXmlArea& custom = Template().Areas().GetItem(1);
    EXPECT_EQ(custom.Kind(), AreaKind::Custom);
    EXPECT_EQ((std::vector<int>{custom.Left(), custom.Top(), custom.Right(), custom.Bottom()}),
              (std::vector<int>{51, 16, 61, 18}));
    EXPECT_EQ(picked.back().area, &custom);

    picked.clear();
    Choose("Delete Custom XmlArea", std::nullopt, screen.At(55, 16));
    EXPECT_EQ(Template().Areas().GetCount(), 1);
    EXPECT_EQ(designer.GetSelectedArea(), nullptr) << "the freed area is no longer selected";
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].area, nullptr);

    Choose("Delete XmlTable", std::nullopt, screen.At(20, 11));
    EXPECT_EQ(Template().Areas().GetCount(), 0);
}

TEST_F(DesignerEditing, FieldsAreGeneratedAndDeletedInsideTheSelection) {
    Choose("Generate XmlFields", CellSelection{0, 0, 79, 2});
    ASSERT_EQ(Template().Fields().size(), 2u) << "row 4 is outside";
    EXPECT_EQ(Template().Fields()[0]->Flags() & TemplateFlag::Label, TemplateFlag::Label);

    Choose("Delete XmlFields", CellSelection{0, 1, 8, 1});
    ASSERT_EQ(Template().Fields().size(), 1u);
    const TOrvXmlField* value = Template().Fields()[0];
    EXPECT_EQ(value->GetCol(), 10);

    designer.SelectArea(Template().Fields()[0]);
    Choose("Delete XmlField", std::nullopt, screen.At(value->GetCol() - 1, 1));
    EXPECT_TRUE(Template().Fields().empty());
    EXPECT_EQ(designer.GetSelectedArea(), nullptr);
}

TEST_F(DesignerEditing, TheCursorSelectsTheAreaUnderIt) {
    TOrvXmlField& field = TOrvXmlField::Create(Template(), 15, 2, 10, 2);
    TOrvXmlArea& table = Template().Areas().AddTable({30, 10, 50, 14});

    screen.MoveCursor(12, 1);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].area, &field);
    screen.MoveCursor(13, 1);
    EXPECT_EQ(picked.size(), 1u) << "the same area is not handed out again";

    screen.MoveCursor(31, 11);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1].area, &table);

    screen.MoveCursor(70, 20);
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[2].area, nullptr);
    EXPECT_EQ(picked[2].field, nullptr);
    EXPECT_EQ(designer.GetSelectedArea(), nullptr);

    screen.selection = CellSelection{0, 0, 5, 5};
    screen.MoveCursor(12, 1);
    EXPECT_EQ(picked.size(), 3u) << "not while a selection is shown";
    screen.selection.reset();

    designer.SetActive(false);
    screen.MoveCursor(12, 1);
    EXPECT_EQ(picked.size(), 3u) << "not while inactive";
}

TEST_F(DesignerEditing, APickedHostFieldIsHandedOutAndClearsTheSelectedArea) {
    TOrvXmlField& field = TOrvXmlField::Create(Template(), 15, 2, 10, 2);
    designer.SelectArea(&field);
    picked.clear();
    const auto host = screenFields->Items(1);
    ASSERT_TRUE(host);
    screen.onFieldSelected(host.get());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].area, nullptr);
    EXPECT_EQ(picked[0].field, host.get());
    EXPECT_EQ(designer.GetSelectedArea(), nullptr);

    // None picked: the area under the cursor, as a cursor move would.
    screen.cursor = 1 * 80 + 11;
    screen.onFieldSelected(nullptr);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1].area, &field);
}

TEST_F(DesignerEditing, RebindingTheScreenMovesTheHooks) {
    FakeScreen other(false);
    designer.SetOrvEmulator(&other);
    EXPECT_FALSE(screen.afterPaint || screen.onCursor || screen.onFieldSelected || screen.onGone);
    EXPECT_TRUE(other.afterPaint && other.onGone);
    EXPECT_FALSE(other.onCursor || other.onFieldSelected) << "a plain screen has no cursor";

    {
        FakeScreen going;
        designer.SetOrvEmulator(&going);
    }
    EXPECT_EQ(designer.OrvEmulator(), nullptr);
    designer.Invalidate();  // must not reach the screen that went
}

// ---------------------------------------------------------------- overlay

class DesignerOverlay : public DesignerEditing {
protected:
    using Points = std::vector<PixelPoint>;

    // The steps of one field at row 2, columns 10..15.
    std::vector<OverlayStep> FieldSteps(std::uint32_t flags, TDrawOptions options, bool selected = false) {
        Template().Clear();
        TOrvXmlField& field = TOrvXmlField::Create(Template(), 15, 2, 10, 2);
        field.SetFlags(flags);
        if (selected) designer.SelectArea(&field);
        designer.SetDrawOptions(options);
        return screen.Paint();
    }
};

TEST_F(DesignerOverlay, FieldsAreBracketedInTheirKindsColour) {
    using enum TDrawOption;
    using C = OverlayColor;
    const std::uint32_t id = TemplateFlag::Identification;
    const struct {
        const char* name;
        std::uint32_t flags;
        TDrawOptions options;
        bool selected;
        std::optional<OverlayColor> color;  // none: not drawn
    } cases[] = {
        {"label", TemplateFlag::Label, doFields, false, C::Lime},
        {"value", TemplateFlag::Value, doFields, false, C::White},
        {"var", TemplateFlag::Var | TemplateFlag::Number, doFields, false, C::Red},
        {"no kind", TemplateFlag::Help, doFields, false, C::Aqua},
        {"id over kind", TemplateFlag::Var | id, {doFields, doId}, false, C::White},
        {"id alone", TemplateFlag::Label | id, doId, false, C::White},
        {"doId, not an id", TemplateFlag::Label, doId, false, std::nullopt},
        {"selected", TemplateFlag::Var, doSelected, true, C::Red},
        {"not selected", TemplateFlag::Var, doSelected, false, std::nullopt},
        {"doNone wins", TemplateFlag::Label, {doNone, doFields, doSelected}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto steps = FieldSteps(c.flags, c.options, c.selected);
        if (!c.color) {
            EXPECT_TRUE(steps.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(steps.size(), 2u) << c.name;
        for (const OverlayStep& step : steps) {
            EXPECT_EQ(step.shape, OverlayShape::Polyline) << c.name;
            EXPECT_EQ(step.color, *c.color) << c.name;
            EXPECT_FALSE(step.Dotted()) << c.name;
        }
    }

    // Columns 10..15 of row 2: pixels 93..153 across, 24..44 down.
    const auto steps = FieldSteps(TemplateFlag::Label, doFields);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].points, (Points{{98, 43}, {93, 43}, {93, 25}, {98, 25}}));
    EXPECT_EQ(steps[1].points, (Points{{147, 25}, {152, 25}, {152, 43}, {147, 43}}));
}

TEST_F(DesignerOverlay, ATableIsFramedWithItsColumnsAndHeaderLine) {
    // Rows 11..15, columns 31..60; columns from 31, 41 and 51; two header rows.
    Template().Clear();
    TOrvXmlTable& table = TOrvXmlTable::Create(Template(), 60, 15, 31, 11);
    table.SetColumnCount(3);
    table.GetColumn(1).SetLeft(41);
    table.GetColumn(2).SetLeft(51);
    table.SetHeaderRows(2);
    designer.SetDrawOptions(TDrawOption::doTables);

    const auto steps = screen.Paint();
    ASSERT_EQ(steps.size(), 4u);
    for (const OverlayStep& step : steps) EXPECT_EQ(step.color, OverlayColor::Aqua);
    const int left = 3 + 30 * 10, top = 4 + 10 * 20, right = 3 + 60 * 10, bottom = 4 + 15 * 20;
    EXPECT_EQ(steps[0].shape, OverlayShape::Frame);
    EXPECT_EQ(steps[0].points, (Points{{left, top}, {right - 1, bottom - 1}}));
    EXPECT_EQ(steps[1].shape, OverlayShape::Line);
    EXPECT_EQ(steps[1].points, (Points{{left + 100, top}, {left + 100, bottom - 1}}));
    EXPECT_EQ(steps[2].points, (Points{{left + 200, top}, {left + 200, bottom - 1}}));
    EXPECT_EQ(steps[3].shape, OverlayShape::Line);
    EXPECT_EQ(steps[3].points, (Points{{left, top + 40}, {right - 1, top + 40}}));

    table.SetHeaderRows(0);
    EXPECT_EQ(screen.Paint().back().points, (Points{{left, top}, {right - 1, top}})) << "no header: the top edge";
}

TEST_F(DesignerOverlay, ATableOfAFileWithNumbersNear2To31IsDrawnInsideTheScreen) {
    TestFolder folder{"tpl-overlay"};
    const std::string file = folder.Path("Huge.xtp");
    test::WriteBytes(file, "<xml-template><rule/><areas><area top=\"11\" left=\"31\" bottom=\"2147483647\" "
                           "right=\"2147483647\" type=\"Table\"><header-rows>2147483647</header-rows><columns>"
                           "<column title=\"A\" left=\"31\"/><column title=\"B\" left=\"2147483647\"/>"
                           "</columns></area></areas></xml-template>");
    Template().LoadFromFile(file);
    designer.SetDrawOptions(TDrawOption::doTables);

    // Rows 11..24, columns 31..80: the frame, the second column at column 80, the header line
    // on the frame's bottom edge.
    const auto steps = screen.Paint();
    ASSERT_EQ(steps.size(), 3u);
    const int left = 3 + 30 * 10, top = 4 + 10 * 20, right = 3 + 80 * 10, bottom = 4 + 24 * 20;
    EXPECT_EQ(steps[0].points, (Points{{left, top}, {right - 1, bottom - 1}}));
    EXPECT_EQ(steps[1].points, (Points{{right - 10, top}, {right - 10, bottom - 1}}));
    EXPECT_EQ(steps[2].points, (Points{{left, bottom}, {right - 1, bottom}}));
}

TEST_F(DesignerOverlay, ACustomAreaIsADottedInfoFrameAndOptionsChooseTheKinds) {
    using enum TDrawOption;
    Template().Clear();
    Template().Areas().AddCustomArea({1, 5, 20, 7});
    TOrvXmlField::Create(Template(), 15, 2, 10, 2).SetFlags(TemplateFlag::Label);
    Template().Areas().AddTable({30, 10, 50, 14});

    designer.SetDrawOptions(doCustomAreas);
    auto steps = screen.Paint();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].shape, OverlayShape::Frame);
    EXPECT_EQ(steps[0].color, OverlayColor::InfoBackground);
    EXPECT_TRUE(steps[0].Dotted());
    EXPECT_EQ(steps[0].points, (Points{{13, 104}, {212, 163}}));

    designer.SetDrawOptions({doTables, doFields, doCustomAreas});
    steps = screen.Paint();
    ASSERT_EQ(steps.size(), 1u + 2u + 2u) << "frame; two brackets; table frame and header line, in list order";
    EXPECT_EQ(steps[0].color, OverlayColor::InfoBackground);
    EXPECT_EQ(steps[1].color, OverlayColor::Lime);
    EXPECT_EQ(steps[3].color, OverlayColor::Aqua);

    designer.SetDrawOptions({doNone, doTables, doFields, doCustomAreas});
    EXPECT_TRUE(screen.Paint().empty()) << "doNone";
    designer.SetDrawOptions({doTables, doFields, doCustomAreas});
    designer.Active = false;
    EXPECT_TRUE(screen.Paint().empty()) << "inactive";
}

// ---------------------------------------------------------------- session

std::vector<TOrvNotification> EntriesOf(const TOrvComApi& session, const Component& subscriber) {
    std::vector<TOrvNotification> entries;
    for (const TOrvNotification& entry : session.Notifications()) {
        if (entry.Handler && entry.Subscriber == &subscriber) entries.push_back(entry);
    }
    return entries;
}

TEST_F(DesignerEditing, RebindingSessionsMovesAllThreeSubscriptions) {
    auto first = TOrvComApi::Make<test::TFakeSession>();
    auto second = TOrvComApi::Make<test::TFakeSession>();
    designer.SetOrvCom(first.get());
    designer.SetOrvCom(second.get());

    EXPECT_TRUE(EntriesOf(*first, designer).empty());
    const auto entries = EntriesOf(*second, designer);
    ASSERT_EQ(entries.size(), 3u);
    const std::uint8_t codes[] = {ceSendAid, ceScreenChanged, ceSessionDisconnected};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].Code, codes[i]);
        EXPECT_EQ(entries[i].Priority, 50);
        EXPECT_EQ(entries[i].ThreadMode, 0);
        EXPECT_FALSE(entries[i].Synchronous);
    }

    first->NotifyEvent(ceSessionDisconnected);
    EXPECT_FALSE(designer.ScreenText().empty()) << "the old session no longer reaches the designer";

    second.reset();
    EXPECT_EQ(designer.OrvCom(), nullptr) << "a session that goes is let go";
}

TEST_F(DesignerEditing, TheSessionsNotificationsReloadDeselectAndClear) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetConnected(true);
    screen.session = session.get();
    designer.SetOrvEmulator(nullptr);
    designer.SetOrvEmulator(&screen);
    ASSERT_EQ(designer.OrvCom(), session.get()) << "an emulator's session is the designer's";

    TOrvXmlField::Create(Template(), 15, 2, 10, 2);
    session->PushScreen(24, 80, {{3, 5, 8, "ACCOUNTS", false}});
    EXPECT_EQ(designer.ScreenText().at(2).substr(4, 8), "ACCOUNTS");
    EXPECT_TRUE(Template().Areas().GetCount() == 0) << "a new screen clears the template";

    TOrvXmlField& field = TOrvXmlField::Create(Template(), 12, 3, 5, 3);
    designer.SelectArea(&field);
    session->NotifyEvent(ceSendAid);
    EXPECT_EQ(designer.GetSelectedArea(), nullptr);

    session->NotifyEvent(ceSessionDisconnected);
    EXPECT_TRUE(designer.ScreenText().empty());
    EXPECT_EQ(Template().Areas().GetCount(), 0);

    designer.SetActive(false);
    session->PushScreen(24, 80, {{3, 5, 8, "PAYROLL", false}});
    EXPECT_TRUE(designer.ScreenText().empty()) << "not while inactive";
    designer.SetActive(true);
    EXPECT_EQ(designer.ScreenText().at(2).substr(4, 7), "PAYROLL") << "switching on reloads";
}

TEST_F(DesignerEditing, AFailingReloadIsSwallowedAndTheBracketCloses) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetConnected(true);
    session->ShowScreen(24, 80, {{3, 5, 8, "ACCOUNTS", false}});
    designer.SetOrvCom(session.get());
    Template().SetFileName("Accounts.xtp");
    Template().OnNameChange = [](TOrvXmlTemplate&) { throw std::runtime_error("refused"); };

    EXPECT_NO_THROW(designer.RefreshFromSession());
    EXPECT_NO_THROW(session->PushScreen(24, 80, {{3, 5, 8, "ACCOUNTS", false}}));
    Template().OnNameChange = nullptr;
    const int updates = screen.updates;
    designer.Invalidate();
    EXPECT_EQ(screen.updates, updates + 1) << "no update bracket left open";
}

// ---------------------------------------------------------------- templates

void WriteTemplate(const std::filesystem::path& file, const std::string& areas) {
    test::WriteBytes(file.string(),
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<xml-template>\r\n  <rule>\r\n"
                     "    <match text=\"Name:\" row=\"2\" col=\"2\" len=\"5\" />\r\n  </rule>\r\n  <areas>\r\n" +
                         areas + "  </areas>\r\n</xml-template>\r\n");
}

TEST_F(DesignerEditing, SelectingATemplateLoadsItOrRaisesKeepingTheOldOne) {
    TestFolder folder("designer");
    const auto path = folder.Path() / "Names.xtp";
    WriteTemplate(path, "    <area id=\"00000001\" tag=\"Name\" top=\"2\" left=\"2\" bottom=\"2\" right=\"6\" type=\"Label\" />\r\n");
    designer.SetTemplatesDir(folder.Path().string());
    EXPECT_EQ(designer.TemplatesDir(), folder.Path().string());
    ASSERT_TRUE(designer.SelectTemplate());
    EXPECT_EQ(Template().Fields().size(), 1u);
    EXPECT_EQ(Template().GetScreenName(), "Names");

    // A file whose rule fits but whose area is broken.
    Template().Clear();
    WriteTemplate(path, "    <area id=\"00000001\" tag=\"Name\" top=\"two\" left=\"2\" bottom=\"2\" right=\"6\" type=\"Label\" />\r\n");
    EXPECT_THROW(designer.SelectTemplate(), ETemplateError);
    EXPECT_EQ(Template().Areas().GetCount(), 0) << "the template as it was";
    EXPECT_EQ(Template().FileName(), "");
    const int updates = screen.updates;
    designer.Invalidate();
    EXPECT_EQ(screen.updates, updates + 1) << "the bracket closed on the way out";
}

}  // namespace
}  // namespace orv
