// Joined lists made with the session's pool of joined fields: the same lists as joined
// fields made anew, and a joined field anyone still holds is never made over.
#include "engine/fields/FieldLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/fields/HostBasicField.h"
#include "engine/tn3270/Orv3270Field.h"
#include "engine/tn5250/Orv5250Field.h"
#include "tests/support/FieldState.h"

namespace orv {
namespace {

using A = TORVAttrTypes;

// Fields on a 10 × 4 screen: a label, two inputs that continue each other over a row end,
// a basic field and a 5250 field; the first input carries highlight bytes longer than a
// short string and a name of its own.
std::shared_ptr<THostFields> Screen(const std::string& text) {
    auto fields = THostFields::Create<TORVFields>();
    fields->SetCols(10);
    fields->SetRows(4);
    fields->SetCursorPos(12);
    fields->SetAidText("ENTER");
    const auto add = [&](FieldPtr f, int pos, int len, bool input) {
        f->SetPos(static_cast<std::int16_t>(pos));
        f->SetLen(static_cast<std::int16_t>(len));
        f->StoreAttr(input ? TORVFieldAttribute{A::attUnProtected, A::attModified} : TORVFieldAttribute{A::attProtected});
        f->PutData(text.substr(0, static_cast<std::size_t>(len)));
        fields->Add(std::move(f));
    };
    add(CreateField<TOrv3270Field>(10, 4), 1, 4, false);
    add(CreateField<TOrv3270Field>(10, 4), 6, 5, true);
    fields->Items(1)->SetEabs(std::string(20, '\x24'));
    fields->Items(1)->SetName("AMOUNT");
    add(CreateField<TOrv3270Field>(10, 4), 11, 6, true);
    add(CreateField<THostBasicField>(10, 4), 21, 3, false);
    add(CreateField<TOrv5250Field>(10, 4), 31, 8, true);
    return fields;
}

std::vector<std::string> States(const THostFields& list) {
    auto states = test::FieldStates(list);
    states.push_back("cursor " + std::to_string(list.CursorPos()) + " size " + std::to_string(list.Cols()) + "x" +
                     std::to_string(list.Rows()) + " aid " + list.AidText());
    return states;
}

TEST(JoinFieldsPoolTest, PooledJoinGivesTheListsOfAFreshJoinScreenAfterScreen) {
    FieldPool<TOrvField> pool;
    for (const std::string text : {"ABCDEFGHIJ", "0123456789", "KLMNOPQRST"}) {
        const auto fields = Screen(text);
        const auto joined = THostFields::Create<TORVFields>(fields);
        const auto joinedEdit = THostFields::Create<TORVFields>(fields);
        JoinFields(*fields, *joined, *joinedEdit, pool);
        const auto fresh = Screen(text);
        const auto freshJoined = THostFields::Create<TORVFields>(fresh);
        const auto freshEdit = THostFields::Create<TORVFields>(fresh);
        JoinFields(*fresh, *freshJoined, *freshEdit);
        EXPECT_EQ(States(*joined), States(*freshJoined)) << text;
        EXPECT_EQ(States(*joinedEdit), States(*freshEdit)) << text;
        ASSERT_EQ(joined->Count(), 4);
        EXPECT_EQ(joined->Items(1)->GetData(), text.substr(0, 5) + text.substr(0, 6));
    }
}

TEST(JoinFieldsPoolTest, AJoinedFieldStillHeldIsNotMadeOver) {
    FieldPool<TOrvField> pool;
    const auto first = Screen("ABCDEFGHIJ");
    auto joined = THostFields::Create<TORVFields>(first);
    auto joinedEdit = THostFields::Create<TORVFields>(first);
    JoinFields(*first, *joined, *joinedEdit, pool);
    const FieldPtr held = joined->Items(1);
    const std::string heldState = test::FieldState(*held);
    std::set<const TOrvField*> released;
    for (int i = 0; i < joined->Count(); ++i) {
        if (joined->Items(i) != held) released.insert(joined->Items(i).get());
    }
    joined.reset();
    joinedEdit.reset();

    const auto second = Screen("0123456789");
    const auto again = THostFields::Create<TORVFields>(second);
    const auto againEdit = THostFields::Create<TORVFields>(second);
    JoinFields(*second, *again, *againEdit, pool);
    std::set<const TOrvField*> made;
    for (int i = 0; i < again->Count(); ++i) made.insert(again->Items(i).get());
    EXPECT_EQ(made.count(held.get()), 0u);
    EXPECT_EQ(test::FieldState(*held), heldState);
    // Every field here joins as a plain field: the ones nobody held were made over.
    for (const auto* field : released) EXPECT_EQ(made.count(field), 1u);
}

}  // namespace
}  // namespace orv
