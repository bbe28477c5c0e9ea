// A screen's joined lists are made on their first read: what a reader gets is what a join at
// the end of the rebuild gives, whatever was typed through the lists first; a list someone
// held when the rebuild ended is filled at once; readers on two threads get one join.
#include "engine/fields/OrvFieldsInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/fields/FieldLists.h"
#include "engine/tn3270/Orv3270Field.h"
#include "tests/support/FieldState.h"

namespace orv::fields_info_test {

using A = TORVAttrTypes;

// A 10 × 4 screen as a rebuild leaves it, joins still to come: a label, two inputs that
// continue each other over a row end (the first named), a lone input; the edit list built.
std::shared_ptr<TOrvFieldsInfo> Rebuilt() {
    auto info = TOrvFieldsInfo::Create();
    const auto lists = info->Lists();
    THostFields& fields = *lists[0];
    fields.SetCols(10);
    fields.SetRows(4);
    fields.SetCursorPos(12);
    fields.SetAidText("ENTER");
    const auto add = [&](int pos, int len, bool input, const char* text) {
        auto field = CreateField<TOrv3270Field>(10, 4);
        field->SetPos(static_cast<std::int16_t>(pos));
        field->SetLen(static_cast<std::int16_t>(len));
        field->StoreAttr(input ? TORVFieldAttribute{A::attUnProtected} : TORVFieldAttribute{A::attProtected});
        field->PutData(text);
        fields.Add(std::move(field));
    };
    add(1, 4, false, "NAME");
    add(6, 5, true, "ABCDE");
    fields.Items(1)->SetName("AMOUNT");
    add(11, 6, true, "FGHIJK");
    add(31, 8, true, "LONE");
    BuildEditFields(fields, *lists[1], false, 0);
    return info;
}

std::vector<std::string> States(const THostFields& list) {
    auto states = test::FieldStates(list);
    states.push_back("cursor " + std::to_string(list.CursorPos()) + " aid " + list.AidText());
    return states;
}

struct Joined {
    std::vector<std::string> fields;
    std::vector<std::string> edit;
    bool operator==(const Joined&) const = default;
};

Joined Read(const TOrvFieldsInfo& info) { return {States(*info.JoinedFields()), States(*info.JoinedEditFields())}; }

// A screen whose joins came at the end of the rebuild: a list was held then.
std::shared_ptr<TOrvFieldsInfo> JoinedAtOnce(const std::shared_ptr<JoinPool>& pool) {
    auto info = Rebuilt();
    const auto held = info->EditFields();
    info->Join(pool);
    return info;
}

TEST(OrvFieldsInfoTest, JoinedListsWaitForTheirFirstReadAndComeOutAsAJoinAtOnce) {
    const auto pool = std::make_shared<JoinPool>();
    const auto atOnce = JoinedAtOnce(pool);
    EXPECT_EQ(3, atOnce->Lists()[2]->Count()) << "a held list makes the join come at once";

    const auto later = Rebuilt();
    later->Join(pool);
    EXPECT_EQ(0, later->Lists()[2]->Count()) << "nothing is joined before a read";
    EXPECT_TRUE(later->JoinedAsMade());
    const Joined read = Read(*later);
    EXPECT_EQ(Read(*atOnce), read);
    ASSERT_EQ(3, later->JoinedFields()->Count());
    EXPECT_EQ("ABCDEFGHIJK", later->JoinedFields()->Items(1)->GetData());
    EXPECT_TRUE(later->JoinedAsMade()) << "reading made the lists, it did not change them";
}

// Typing goes through a getter, which joins first: the joined field keeps the attributes
// the host gave it and shows the typed text through its parts, as a join at once does.
TEST(OrvFieldsInfoTest, TypingBeforeTheFirstReadLeavesTheJoinedListsAsAJoinAtOnce) {
    const auto pool = std::make_shared<JoinPool>();
    const auto type = [](TOrvFieldsInfo& info) {
        const auto field = info.EditFields()->Items(0);
        field->SetData("XY");
        field->SetModified(true);
        info.Fields()->Items(3)->SetLen(2);
    };
    const auto atOnce = JoinedAtOnce(pool);
    type(*atOnce);
    const auto later = Rebuilt();
    later->Join(pool);
    type(*later);
    const Joined read = Read(*later);
    EXPECT_EQ(Read(*atOnce), read);
    EXPECT_FALSE(later->JoinedFields()->Items(1)->GetModified());
    EXPECT_EQ("XY   FGHIJK", later->JoinedFields()->Items(1)->GetData());
}

TEST(OrvFieldsInfoTest, AListHeldWhenTheRebuildEndsIsFilledWithoutAskingAgain) {
    const auto pool = std::make_shared<JoinPool>();
    for (int list = 0; list < 4; ++list) {
        SCOPED_TRACE(list);
        const auto info = Rebuilt();
        std::shared_ptr<THostFields> held;
        switch (list) {
        case 0: held = info->Fields(); break;
        case 1: held = info->EditFields(); break;
        case 2: held = info->JoinedFields(); break;
        default: held = info->JoinedEditFields(); break;
        }
        info->Join(pool);
        EXPECT_EQ(3, info->Lists()[2]->Count());
        EXPECT_EQ(2, info->Lists()[3]->Count());
    }
}

TEST(OrvFieldsInfoTest, ReadersOnTwoThreadsShareOneJoin) {
    const auto pool = std::make_shared<JoinPool>();
    for (int round = 0; round < 50; ++round) {
        const auto info = Rebuilt();
        info->Join(pool);
        std::shared_ptr<THostFields> first;
        std::shared_ptr<THostFields> second;
        std::thread other([&] { first = info->JoinedEditFields(); });
        second = info->JoinedFields();
        other.join();
        ASSERT_EQ(2, first->Count());
        ASSERT_EQ(3, second->Count());
        EXPECT_EQ(second->Items(1), first->Items(0)) << "one join made the lists";
    }
}

TEST(OrvFieldsInfoTest, AJoinedListChangedOrAJoinedFieldModifiedIsNoLongerAsMade) {
    const auto pool = std::make_shared<JoinPool>();
    const auto edited = Rebuilt();
    edited->Join(pool);
    edited->JoinedEditFields()->SetAidText("PF3");
    EXPECT_FALSE(edited->JoinedAsMade());

    const auto modified = Rebuilt();
    modified->Join(pool);
    modified->JoinedFields()->Items(2)->SetModified(true);
    EXPECT_FALSE(modified->JoinedAsMade());
}

TEST(OrvFieldsInfoTest, ARenewedScreenHasNoJoinToCome) {
    auto info = Rebuilt();
    info->Join(std::make_shared<JoinPool>());
    ASSERT_TRUE(info->Renew());
    EXPECT_EQ(0, info->JoinedFields()->Count());
    EXPECT_EQ(0, info->Fields()->Count());
}

}  // namespace orv::fields_info_test
