// A screen's joined lists are made on their first read: what a reader gets is what a join at
// the end of the rebuild gives, whatever was typed through the lists first; a list someone
// held when the rebuild ended is filled at once; readers on two threads get one join. A
// rebuild that leaves the host fields to a source has them made the same way.
#include "engine/fields/OrvFieldsInfo.h"

#include <gtest/gtest.h>

#include <atomic>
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

// The list header of the 10 × 4 screen below.
void SetHeader(THostFields& fields) {
    fields.SetCols(10);
    fields.SetRows(4);
    fields.SetCursorPos(12);
    fields.SetAidText("ENTER");
}

// The fields of the screen: a label, two inputs that continue each other over a row end (the
// first named), a lone input.
void AddFields(THostFields& fields) {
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
}

// The screen as a rebuild leaves it, joins still to come; the edit list built.
std::shared_ptr<TOrvFieldsInfo> Rebuilt() {
    auto info = TOrvFieldsInfo::Create();
    const auto lists = info->Lists();
    SetHeader(*lists[0]);
    AddFields(*lists[0]);
    BuildEditFields(*lists[0], *lists[1], false, 0);
    return info;
}

// The same screen's fields as a source that counts its fills.
class CountingSource final : public IHostFieldsSource {
public:
    void AppendFields(THostFields& fields) const override {
        ++fills;
        AddFields(fields);
    }
    mutable std::atomic<int> fills{0};
};

// The screen as a rebuild that left its host fields to `source` leaves it.
std::shared_ptr<TOrvFieldsInfo> Deferred(const std::shared_ptr<CountingSource>& source,
                                         const std::shared_ptr<JoinPool>& pool) {
    auto info = TOrvFieldsInfo::Create();
    SetHeader(*info->Lists()[0]);
    info->Defer(source, false, 0, pool);
    return info;
}

struct Screen {
    std::vector<std::string> fields;
    std::vector<std::string> edit;
    std::vector<std::string> joined;
    std::vector<std::string> joinedEdit;
    bool operator==(const Screen&) const = default;
};


std::vector<std::string> States(const THostFields& list) {
    auto states = test::FieldStates(list);
    states.push_back("cursor " + std::to_string(list.CursorPos()) + " aid " + list.AidText());
    return states;
}

Screen ReadAll(const TOrvFieldsInfo& info) {
    return {States(*info.Fields()), States(*info.EditFields()), States(*info.JoinedFields()),
            States(*info.JoinedEditFields())};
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

TEST(OrvFieldsInfoTest, HostFieldsLeftToASourceAreMadeOnTheFirstReadAsARebuildMakesThem) {
    const auto pool = std::make_shared<JoinPool>();
    const auto source = std::make_shared<CountingSource>();
    const auto info = Deferred(source, pool);
    const auto editsBefore = info->EditsBesideFill();
    EXPECT_EQ(0, source->fills.load());
    EXPECT_EQ(0, info->Lists()[0]->Count()) << "nothing is made before a read";
    EXPECT_TRUE(info->JoinedAsMade());

    const auto eager = Rebuilt();
    eager->Join(pool);
    EXPECT_EQ(ReadAll(*eager), ReadAll(*info));
    EXPECT_EQ(1, source->fills.load());
    ReadAll(*info);
    EXPECT_EQ(1, source->fills.load()) << "made once";
    EXPECT_NE(editsBefore[0], info->Lists()[0]->Edits());
    EXPECT_EQ(editsBefore, info->EditsBesideFill()) << "the fill is not a change of the lists";
    EXPECT_TRUE(info->JoinedAsMade());
    EXPECT_EQ(source, info->Source());

    info->Fields()->SetAidText("PF3");
    EXPECT_NE(editsBefore, info->EditsBesideFill()) << "a change after the fill counts";
}

TEST(OrvFieldsInfoTest, AListHeldWhenHostFieldsAreLeftToASourceIsFilledAtOnce) {
    const auto pool = std::make_shared<JoinPool>();
    const auto source = std::make_shared<CountingSource>();
    auto info = TOrvFieldsInfo::Create();
    SetHeader(*info->Lists()[0]);
    const auto held = info->JoinedEditFields();
    const auto editsBefore = info->EditsBesideFill();
    info->Defer(source, false, 0, pool);
    EXPECT_EQ(1, source->fills.load());
    EXPECT_EQ(4, info->Lists()[0]->Count());
    EXPECT_EQ(2, held->Count());
    EXPECT_EQ(editsBefore, info->EditsBesideFill());
}

TEST(OrvFieldsInfoTest, ARenewedScreenHasNoFillToComeAndKeepsItsSource) {
    const auto source = std::make_shared<CountingSource>();
    auto info = Deferred(source, std::make_shared<JoinPool>());
    ASSERT_TRUE(info->Renew());
    EXPECT_EQ(0, info->Fields()->Count());
    EXPECT_EQ(0, info->JoinedFields()->Count());
    EXPECT_EQ(0, source->fills.load());
    EXPECT_EQ(source, info->Source()) << "kept for the next screen's copy";
}

TEST(OrvFieldsInfoTest, ReadersOnTwoThreadsShareOneFill) {
    const auto pool = std::make_shared<JoinPool>();
    const auto source = std::make_shared<CountingSource>();
    for (int round = 0; round < 50; ++round) {
        const auto info = Deferred(source, pool);
        std::shared_ptr<THostFields> first;
        std::shared_ptr<THostFields> second;
        std::thread other([&] { first = info->EditFields(); });
        second = info->Fields();
        other.join();
        ASSERT_EQ(3, first->Count());
        ASSERT_EQ(4, second->Count());
        EXPECT_EQ(second->Items(1), first->Items(0)) << "one fill made the lists";
    }
    EXPECT_EQ(50, source->fills.load());
}

}  // namespace orv::fields_info_test
