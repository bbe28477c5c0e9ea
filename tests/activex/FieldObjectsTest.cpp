// The field collection and field objects over lists the test builds: lookups by index and
// key, the cursor field by its span, the field members, the lock flag, and lists kept alive.
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestBase.h"
#include "activex/OrvXFields.h"
#include "engine/tn3270/Orv3270Field.h"
#include "engine/tn5250/Orv5250Field.h"
#include "platform/com/DispatchClient.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;

template <class T = TOrv3270Field>
FieldPtr MakeField(int row, int col, int len, const std::string& data = {}) {
    auto field = CreateField<T>(80, 24);
    field->SetRow(static_cast<std::int16_t>(row));
    field->SetCol(static_cast<std::int16_t>(col));
    field->SetLen(static_cast<std::int16_t>(len));
    field->PutData(data);
    return field;
}

class FieldObjectsTest : public LibraryTest {
protected:
    // Row 1: a field at column 2 of length 5, one at column 10 of length 4; row 2 col 1 len 3.
    void SetUp() override {
        LibraryTest::SetUp();
        list = THostFields::Create<TORVFields>();
        list->Add(MakeField(1, 2, 5, "ABC   "));
        list->Add(MakeField(1, 10, 4));
        list->Add(MakeField(2, 1, 3));
        fields = std::make_unique<DispatchClient>(New<activex::TORVXFields>(list, nullptr));
    }
    void TearDown() override {
        fields.reset();
        LibraryTest::TearDown();
    }

    // The Pos of the item `index` names, or 0 when it names none.
    std::int32_t PosOf(const Variant& index) {
        const Variant item = fields->Get("Items", {index});
        if (!item.Dispatch()) return 0;
        return DispatchClient(item.Dispatch()).Get("Pos").ToI4();
    }

    std::shared_ptr<THostFields> list;
    std::unique_ptr<DispatchClient> fields;
};

TEST_F(FieldObjectsTest, ItemsTakesAnIndexOrAKeyAndAnswersNothingWhenNoneMatches) {
    struct Case {
        const char* name;
        Variant index;
        std::int32_t pos;  // 0: an empty reference
    };
    const Case cases[] = {
        {"index 0", Variant(std::int32_t{0}), 2},
        {"index 2", Variant(std::int32_t{2}), 81},
        {"R1C2", Variant("R1C2"), 2},
        {"r1c2, any case", Variant("r1c2"), 2},
        {"R1C2L5, the length matches", Variant("R1C2L5"), 2},
        {"R1C10L5, the length differs", Variant("R1C10L5"), 0},
        {"-1", Variant(std::int32_t{-1}), 0},
        {"Count", Variant(std::int32_t{3}), 0},
        {"an unknown name", Variant("NOSUCH"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PosOf(c.index), c.pos) << c.name;
    EXPECT_EQ(fields->Get("Count").ToI4(), 3);
}

TEST_F(FieldObjectsTest, CursorFieldHoldsTheCursorWithinItsSpanOnly) {
    struct Case {
        std::int16_t cursor;
        std::int32_t pos;  // of the field found; 0: none
    };
    // The first field spans 2..6, the second 10..13.
    const Case cases[] = {{2, 2}, {6, 2}, {7, 0}, {1, 0}, {10, 10}, {14, 0}, {81, 81}};
    for (const auto& c : cases) {
        list->SetCursorPos(c.cursor);
        const Variant found = fields->Get("CursorField");
        EXPECT_EQ(found.Dispatch() ? DispatchClient(found.Dispatch()).Get("Pos").ToI4() : 0, c.pos)
            << "cursor " << c.cursor;
    }
    EXPECT_EQ(fields->Get("CursorPos").ToI4(), 81);

    const Variant second = fields->Get("Items", {Variant(std::int32_t{1})});
    fields->Put("CursorField", second);
    EXPECT_EQ(fields->Get("CursorPos").ToI4(), 10) << "setting the field sets the cursor to its Pos";
}

TEST_F(FieldObjectsTest, TheFieldMembersReadAndWriteTheField) {
    DispatchClient field(fields->Get("Items", {Variant("R1C2")}).Dispatch());
    EXPECT_EQ(field.Get("Data").ToAnsi(), "ABC") << "trailing blanks go";
    list->Items(0)->StoreAttr({TORVAttrTypes::attUnProtected, TORVAttrTypes::attAlphanumeric,
                               TORVAttrTypes::attDisplay, TORVAttrTypes::attNonModified});
    EXPECT_EQ(field.Get("Attr").ToI4(), 36870);
    EXPECT_TRUE(field.Get("Editable").Bool());
    EXPECT_TRUE(field.Get("Visible").Bool());
    EXPECT_FALSE(field.Get("Modified").Bool());

    field.Put("Row", Variant(std::int32_t{70000}));
    EXPECT_EQ(field.Get("Row").ToI4(), 4464) << "cut to 16 bits";
    field.Put("Row", Variant(std::int32_t{1}));
    field.Put("Data", Variant("XYZ1234"));
    EXPECT_EQ(list->Items(0)->GetData(), "XYZ12") << "cut to Len";
    EXPECT_TRUE(field.Get("Modified").Bool()) << "a 3270 field put is marked modified";
    EXPECT_EQ(field.Get("Name").ToAnsi(), "R1C2");
    field.Put("Name", Variant("user"));
    EXPECT_EQ(PosOf(Variant("USER")), 2) << "found by its name";
    EXPECT_FALSE(field.Get("AutoEnter").Bool());
    EXPECT_FALSE(field.Get("Monocase").Bool());
    EXPECT_EQ(field.Get("ByPass").Bool(), field.Get("Skip").Bool()) << "ByPass of a 3270 field is Skip";
    EXPECT_NE(field.Get("HllApiAttr").UI1(), 0) << "a 3270 field's attribute byte";
}

TEST_F(FieldObjectsTest, A5250FieldAnswersItsOwnAttributes) {
    auto field5250 = MakeField<TOrv5250Field>(3, 1, 4);
    field5250->StoreAttr({TORVAttrTypes::attUnProtected, TORVAttrTypes::attAutoEnter, TORVAttrTypes::attMonoCase});
    list->Add(field5250);
    DispatchClient field(fields->Get("Items", {Variant("R3C1")}).Dispatch());
    EXPECT_TRUE(field.Get("AutoEnter").Bool());
    EXPECT_TRUE(field.Get("Monocase").Bool());
    EXPECT_FALSE(field.Get("ByPass").Bool());
}

TEST_F(FieldObjectsTest, LockSetsTheListsFlag) {
    EXPECT_FALSE(list->Locked());
    fields->Call("Lock");
    EXPECT_TRUE(list->Locked());
}

TEST_F(FieldObjectsTest, ObjectsKeepTheirListAfterEveryoneElseLetGo) {
    const Variant item = fields->Get("Items", {Variant(std::int32_t{0})});
    std::weak_ptr<THostFields> watched = list;
    list.reset();
    fields.reset();
    ASSERT_FALSE(watched.expired()) << "the field object holds its list";
    EXPECT_EQ(DispatchClient(item.Dispatch()).Get("Data").ToAnsi(), "ABC");
}

}  // namespace
