#include "automation/TraceViewModel.h"

#include "automation/TraceRecord.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"
#include "platform/Filer.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/support/HexBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace orv {
namespace {

using test::Bytes;

Bytes TextRecord(std::uint8_t type, std::string_view text) {
    TraceRecordHead head;
    head.traceName = "20260101_120000_01";
    head.recordType = type;
    return BuildTraceRecord(head, text);
}

Bytes BytesRecord(std::uint8_t type, std::span<const std::uint8_t> bytes) {
    TraceRecordHead head;
    head.traceName = "20260101_120000_01";
    head.recordType = type;
    return BuildTraceRecord(head, bytes);
}

// A record with any value type and any value bytes after it.
Bytes RawRecord(std::uint8_t type, std::int32_t valueType, std::span<const std::uint8_t> tail) {
    FilerWriter writer;
    writer.WriteInteger(739617);
    writer.WriteInteger(1000);
    writer.WriteInteger(kTraceKind);
    writer.WriteString("t");
    writer.WriteInt64(1);
    writer.WriteInteger(type);
    writer.WriteInteger(valueType);
    writer.WriteRaw(tail);
    return writer.Take();
}

FieldPtr MakeField(int row, int col, int len, std::string_view text, TORVFieldAttribute attr) {
    auto field = CreateField<THostBasicField>(80, 24);
    field->SetRow(static_cast<std::int16_t>(row));
    field->SetCol(static_cast<std::int16_t>(col));
    field->SetLen(static_cast<std::int16_t>(len));
    field->StoreAttr(attr);
    field->PutData(text);
    return field;
}

Bytes ListBytes(const std::vector<FieldPtr>& fields, int cols, int rows, int cursor) {
    auto list = THostFields::Create();
    for (const FieldPtr& field : fields) list->Add(field);
    list->SetCursorPos(static_cast<std::int16_t>(cursor));
    list->SetHeaderCols(static_cast<std::uint8_t>(cols));
    list->SetHeaderRows(static_cast<std::uint8_t>(rows));
    std::stringstream out;
    list->SaveToStream(out, false);
    const std::string text = out.str();
    return {text.begin(), text.end()};
}

// Records the view calls; the shown list is a copy, as the emulator keeps one.
class FakeView final : public TraceScreenView {
public:
    int Cols() const override { return cols; }
    int Rows() const override { return rows; }
    void SetCols(int value) override { cols = value; }
    void SetRows(int value) override { rows = value; }
    void SetPaintSuspended(bool on) override { suspended = on; }
    void LoadFields(const THostFields& fields) override {
        shown = THostFields::Create();
        shown->CopyFromAs(&fields, FieldClassOf<THostBasicField>);
        ++loads;
    }
    std::shared_ptr<THostFields> ShownFields() const override { return shown; }
    void SetCursorPos(int offset) override { cursor = offset; }
    void MarkFields() override { ++marks; }
    void ClearScreen() override { shown = THostFields::Create(); }

    int cols = 80;
    int rows = 24;
    bool suspended = true;
    int loads = 0;
    int marks = 0;
    int cursor = -1;
    std::shared_ptr<THostFields> shown = THostFields::Create();
};

void DumpNode(const TraceTreeNode& node, int depth, std::string& out) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(node.Type) + ":" + node.Text +
           (node.Data ? "*" : "") + "\n";
    for (const auto& child : node.Children) DumpNode(*child, depth + 1, out);
}

// The tree, one line a node, children indented; "*" after a node with data.
std::string Dump(const TraceViewModel& model) {
    std::string out;
    for (const auto& root : model.Roots()) DumpNode(*root, 0, out);
    return out;
}

struct Step {
    std::uint8_t type;
    std::string text;
};

struct TreeCase {
    const char* name;
    std::vector<Step> records;
    const char* tree;
    std::size_t pending;
};

const TreeCase kTreeCases[] = {
    {"wait entered then left is one node with the call-left text",
     {{11, "127.0.0.1"}, {4, "Wait"}, {5, "Wait,True"}},
     "11:127.0.0.1\n  4:Wait,True\n",
     1},
    {"WaitFor whose texts share the prefix up to the first comma",
     {{4, "WaitFor,'A,B',5000"}, {5, "WaitFor,'A,B',5000,True"}},
     "4:WaitFor,'A,B',5000,'A,B',5000,True\n",
     0},
    {"call-left text with another name replaces the node text",
     {{4, "Wait"}, {5, "WaitForScreen,False"}},
     "4:WaitForScreen,False\n",
     0},
    {"an AID closes the host entry and opens its own root; the next AID closes it",
     {{11, "host"}, {13, "Enter"}, {8, "OnSystemLock"}, {13, "PF3"}, {8, "OnSystemUnlock"}},
     "11:host\n13:Enter\n  8:OnSystemLock\n13:PF3\n  8:OnSystemUnlock\n",
     1},
    {"an AID inside an open call opens under the call; the call's end closes both",
     {{11, "host"}, {4, "Wait"}, {13, "Enter"}, {5, "Wait,True"}, {0, "after"}},
     "11:host\n  4:Wait,True\n    13:Wait,True\n  0:after*\n",
     1},
    {"a page end empties the pending list whatever is open",
     {{2, "/a.asp"}, {4, "Wait"}, {3, "/a.asp"}, {0, "after"}},
     "2:/a.asp\n  4:Wait\n0:after*\n",
     0},
    {"a page start opens a root below which records go",
     {{2, "/a.asp"}, {0, "text"}, {6, "six"}, {7, "seven"}},
     "2:/a.asp\n  0:text*\n  6:six\n  7:seven\n",
     1},
    {"the screen-change event is left to the screen record",
     {{11, "host"}, {8, "OnConnect"}, {8, "OnScreenChange"}, {12, "conn"}},
     "11:host\n  8:OnConnect\n",
     1},
    {"screen and input records carrying text get nodes without data",
     {{11, "host"}, {9, "a text"}, {10, "another"}},
     "11:host\n  9:OnScreenChange\n  10:OnSendAid\n",
     1},
};

class TraceViewTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(TraceViewTreeTest, BuildsTheTree) {
    TraceViewModel model;
    for (const Step& step : GetParam().records) {
        const Bytes record = TextRecord(step.type, step.text);
        model.DecodeRecord(std::span<const std::uint8_t>(record));
    }
    EXPECT_EQ(Dump(model), GetParam().tree);
    EXPECT_EQ(model.Pending().size(), GetParam().pending);
    EXPECT_TRUE(model.LastScreen().empty());
}

INSTANTIATE_TEST_SUITE_P(Records, TraceViewTreeTest, testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TraceViewModelTest, UnknownValueTypeGivesItsNumber) {
    TraceViewModel model;
    const Bytes tail{0x01, 0x02};
    const Bytes record = RawRecord(0, 9, tail);
    model.DecodeRecord(std::span<const std::uint8_t>(record));
    EXPECT_EQ(Dump(model), "0:Unknown data type: 9*\n");
}

TEST(TraceViewModelTest, RecordsThatDoNotReadAreDroppedButKept) {
    TraceViewModel model;
    // A long string whose length runs past the record's end.
    const Bytes cutString{0x0C, 0xFF, 0x00, 0x00, 0x00, 'a'};
    const Bytes badString = RawRecord(0, kTraceValueText, cutString);
    const Bytes cutHead{0x02};
    model.DecodeRecord(std::span<const std::uint8_t>(badString));
    model.DecodeRecord(std::span<const std::uint8_t>(cutHead));
    EXPECT_EQ(Dump(model), "");
    // The temporary file holds what arrived, as a trace file would.
    ASSERT_TRUE(model.HasTempFile());
    const auto file = test::FileBytes(model.TempFileName());
    EXPECT_EQ(file.size(), 4 + badString.size() + 4 + cutHead.size());
}

TEST(TraceViewModelTest, NewConnectionClearsTreeAndDeletesTheTemporaryFile) {
    TraceViewModel model;
    for (const Step& step : std::vector<Step>{{11, "host"}, {4, "Wait"}}) {
        const Bytes record = TextRecord(step.type, step.text);
        model.DecodeRecord(std::span<const std::uint8_t>(record));
    }
    const std::string temp = model.TempFileName();
    ASSERT_TRUE(std::filesystem::exists(temp));
    EXPECT_EQ(std::filesystem::status(temp).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    model.DecodeRecord(std::nullopt);
    EXPECT_EQ(Dump(model), "");
    EXPECT_TRUE(model.Pending().empty());
    EXPECT_FALSE(model.HasTempFile());
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(TraceViewModelTest, DestructionDeletesTheTemporaryFile) {
    std::string temp;
    {
        TraceViewModel model;
        const Bytes record = TextRecord(0, "x");
        model.DecodeRecord(std::span<const std::uint8_t>(record));
        temp = model.TempFileName();
        ASSERT_TRUE(std::filesystem::exists(temp));
    }
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(TraceViewModelTest, SaveWritesTheRecordsAsATraceFile) {
    TraceViewModel model;
    const TestFolder folder("tview");
    const std::string path = (folder.Path() / "copy.hst").string();
    EXPECT_FALSE(model.SaveTo(path));
    std::vector<Bytes> records{TextRecord(11, "host"), TextRecord(8, "OnConnect"), TextRecord(0, "x")};
    for (const Bytes& record : records) model.DecodeRecord(std::span<const std::uint8_t>(record));
    ASSERT_TRUE(model.SaveTo(path));
    const auto file = test::FileBytes(path);
    EXPECT_EQ(test::TraceLines(file), (std::vector<std::string>{"11:host", "8:OnConnect", "0:x"}));
}

class TraceViewScreenTest : public testing::Test {
protected:
    static constexpr TORVFieldAttribute kLabel{TORVAttrTypes::attProtected, TORVAttrTypes::attDisplay};
    static constexpr TORVFieldAttribute kInput{TORVAttrTypes::attUnProtected, TORVAttrTypes::attDisplay};
    static constexpr TORVFieldAttribute kHidden{TORVAttrTypes::attUnProtected, TORVAttrTypes::attNonDisplay};

    TraceViewScreenTest() { model.SetView(&view); }

    void Decode(const Bytes& record) { model.DecodeRecord(std::span<const std::uint8_t>(record)); }

    Bytes Screen() const {
        return ListBytes({MakeField(1, 1, 8, "USERID", kLabel), MakeField(1, 10, 8, "", kInput),
                          MakeField(2, 1, 8, "PASSWORD", kLabel), MakeField(2, 10, 8, "", kHidden)},
                         80, 24, 10);
    }
    Bytes Input() const {
        TORVFieldAttribute typed = kInput;
        typed.Include(TORVAttrTypes::attModified);
        TORVFieldAttribute typedHidden = kHidden;
        typedHidden.Include(TORVAttrTypes::attModified);
        return ListBytes({MakeField(1, 10, 8, "JOE", typed), MakeField(2, 10, 8, "******", typedHidden)}, 0, 0, 90);
    }

    FakeView view;
    TraceViewModel model;
};

TEST_F(TraceViewScreenTest, ScreenThenInputShowsTheTypedFieldsMarked) {
    Decode(TextRecord(11, "host"));
    Decode(BytesRecord(9, Screen()));
    ASSERT_EQ(model.ScreenRecords().size(), 1u);
    EXPECT_EQ(model.LastScreen(), Screen());
    EXPECT_EQ(view.shown->Count(), 4);
    EXPECT_EQ(view.cursor, 9);
    EXPECT_FALSE(view.suspended);
    ASSERT_NE(model.Selected(), nullptr);
    EXPECT_EQ(model.Selected()->Type, 9);

    Decode(TextRecord(13, "Enter"));
    Decode(BytesRecord(10, Input()));
    EXPECT_EQ(Dump(model), "11:host\n  9:OnScreenChange*\n13:Enter\n  10:OnSendAid*\n");
    // The screen's own fields, the typed ones marked and carrying the typed text.
    ASSERT_EQ(view.shown->Count(), 4);
    EXPECT_EQ(view.shown->Items(1)->Template(), 1);
    EXPECT_EQ(view.shown->Items(1)->GetData(), "JOE");
    EXPECT_TRUE(view.shown->Items(1)->GetModified());
    EXPECT_EQ(view.shown->Items(3)->GetData(), "******");
    EXPECT_EQ(view.shown->Items(0)->Template(), 0);
    EXPECT_EQ(model.MarkedFields()->Count(), 2);
    EXPECT_EQ(view.cursor, 89);
    EXPECT_GE(view.marks, 1);

    // The input node keeps the merged screen, so selecting it again shows the outline again.
    const TraceTreeNode* input = model.Selected();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->Type, 10);
    view.shown = THostFields::Create();
    model.SelectRecord(10, input->Data);
    ASSERT_EQ(view.shown->Count(), 4);
    EXPECT_EQ(view.shown->Items(1)->GetData(), "JOE");
    EXPECT_EQ(model.MarkedFields()->Count(), 2);
}

TEST_F(TraceViewScreenTest, InputOfAnotherScreenLeavesTheInputShown) {
    Decode(BytesRecord(9, Screen()));
    TORVFieldAttribute typed = kInput;
    typed.Include(TORVAttrTypes::attModified);
    Decode(BytesRecord(10, ListBytes({MakeField(5, 5, 4, "X", typed)}, 0, 0, 1)));
    ASSERT_EQ(view.shown->Count(), 1);
    EXPECT_EQ(view.shown->Items(0)->GetData(), "X");
    EXPECT_EQ(model.MarkedFields()->Count(), 0);
}

TEST_F(TraceViewScreenTest, SelectRecordShowsAnEarlierScreenAndSelectsItsNode) {
    Decode(BytesRecord(9, Screen()));
    const TraceBytes first = model.ScreenRecords().front();
    Decode(BytesRecord(9, ListBytes({MakeField(1, 1, 5, "MENU", kLabel)}, 132, 27, 1)));
    EXPECT_EQ(view.cols, 132);
    EXPECT_EQ(view.rows, 27);
    model.SelectRecord(9, first);
    EXPECT_EQ(view.shown->Count(), 4);
    EXPECT_EQ(view.cols, 80);
    EXPECT_EQ(model.Selected()->Data, first);
}

TEST_F(TraceViewScreenTest, TextRecordsOfScreenTypesLeaveScreenAndViewAlone) {
    Decode(BytesRecord(9, Screen()));
    const int loads = view.loads;
    Decode(TextRecord(9, "text"));
    Decode(TextRecord(10, "text"));
    EXPECT_EQ(view.loads, loads);
    EXPECT_EQ(model.LastScreen(), Screen());
    EXPECT_EQ(model.ScreenRecords().size(), 1u);
}

TEST_F(TraceViewScreenTest, CutFieldListShowsTheFieldsBeforeTheCut) {
    Bytes screen = Screen();
    screen.resize(screen.size() - 6);
    Decode(BytesRecord(9, screen));
    EXPECT_EQ(view.shown->Count(), 3);
}

TEST(TraceViewModelTest, InputWithoutAViewKeepsAnEmptyNodeData) {
    TraceViewModel model;
    const Bytes list = ListBytes({}, 80, 24, 1);
    const Bytes screen = BytesRecord(9, list);
    const Bytes input = BytesRecord(10, list);
    model.DecodeRecord(std::span<const std::uint8_t>(screen));
    model.DecodeRecord(std::span<const std::uint8_t>(input));
    ASSERT_EQ(model.Roots().size(), 2u);
    ASSERT_NE(model.Roots()[1]->Data, nullptr);
    EXPECT_TRUE(model.Roots()[1]->Data->empty());
}

}  // namespace
}  // namespace orv
