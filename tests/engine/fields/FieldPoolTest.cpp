// Field objects reused between screen rebuilds.
#include "engine/fields/FieldPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/tn3270/Orv3270Field.h"
#include "engine/tn5250/Orv5250Field.h"
#include "tests/support/FieldState.h"

namespace orv {
namespace {

using A = TORVAttrTypes;
using test::FieldState;

// Sets every property a field has to something a new field does not have.
void Scribble(TOrvField& f) {
    f.SetRow(3);
    f.SetCol(7);
    f.SetLen(30);
    f.SetData("a text longer than a short string");
    f.SetEabs(std::string(31, '\x24'));
    f.SetEab(0x24);
    f.SetAttr({A::attProtected, A::attHigh, A::attModified, A::attMandatory});
    f.SetName("NAMED");
    f.SetTemplate(4);
    f.SetTabOrder(9);
    f.SetPreviousPart(1);
    f.SetNextPart(2);
    f.SetGroup(5);
    f.SetCols(132);
    f.SetRows(27);
    f.AddPart(CreateField<TOrv5250Field>(80, 24));
}

// A free field holds no other field after a collection: the parts' own pool can reuse them.
TEST(FieldPoolParts, AFreeFieldLetsGoOfItsPartsAtCollection) {
    FieldPool<TOrvField> pool;
    pool.Collect();
    const auto part = CreateField<TOrv3270Field>(80, 24);
    pool.Make(80, 24)->AddPart(part);
    const auto held = pool.Make(80, 24);
    held->AddPart(part);
    EXPECT_EQ(part.use_count(), 3);
    pool.Collect();
    EXPECT_EQ(part.use_count(), 2);  // the held field keeps its part
}

template <class T>
class FieldPoolTest : public ::testing::Test {};

using FieldClasses = ::testing::Types<TOrv5250Field, TOrv3270Field, TOrvField>;
TYPED_TEST_SUITE(FieldPoolTest, FieldClasses);

TYPED_TEST(FieldPoolTest, RenewedFieldIsLikeANewOne) {
    FieldPool<TypeParam> pool;
    pool.Collect();
    auto field = pool.Make(80, 24);
    Scribble(*field);
    if constexpr (std::is_same_v<TypeParam, TOrv5250Field>) {
        field->SetFfw(0x4000);
        field->SetFcw(0x8801);
    }
    const TOrvField* const used = field.get();
    field.reset();

    pool.Collect();
    const auto renewed = pool.Make(132, 27);
    EXPECT_EQ(renewed.get(), used);  // the object was reused, not made anew
    EXPECT_EQ(FieldState(*renewed), FieldState(*CreateBareField<TypeParam>(132, 27)));
}

TYPED_TEST(FieldPoolTest, FieldACallerHoldsIsNeverReused) {
    FieldPool<TypeParam> pool;
    pool.Collect();
    std::vector<std::shared_ptr<TypeParam>> first;
    for (int i = 0; i < 3; ++i) {
        first.push_back(pool.Make(80, 24));
        Scribble(*first.back());
    }
    const auto held = first[1];
    const std::string heldState = FieldState(*held);
    const std::set<const TOrvField*> released = {first[0].get(), first[2].get()};
    first.clear();

    pool.Collect();
    std::set<const TOrvField*> made;
    std::vector<std::shared_ptr<TypeParam>> second;
    for (int i = 0; i < 5; ++i) {
        second.push_back(pool.Make(80, 24));
        second.back()->SetData("new");
        made.insert(second.back().get());
    }
    EXPECT_EQ(made.count(held.get()), 0u);
    EXPECT_EQ(FieldState(*held), heldState);
    for (const auto* field : released) EXPECT_EQ(made.count(field), 1u);
}

// Among fields still held, one let go after the last screen is found again: the look for a
// free field goes past the held ones, wherever the free one stands.
TYPED_TEST(FieldPoolTest, FreeFieldAmongHeldOnesIsFound) {
    FieldPool<TypeParam> pool;
    pool.Collect();
    std::vector<std::shared_ptr<TypeParam>> held;
    for (int i = 0; i < 5; ++i) held.push_back(pool.Make(80, 24));
    pool.Collect();
    const auto more = pool.Make(80, 24);  // every kept field is held: a new one
    for (const auto& field : held) EXPECT_NE(more.get(), field.get());
    for (const std::size_t released : {3u, 0u}) {
        SCOPED_TRACE(released);
        const TOrvField* const address = held[released].get();
        held[released].reset();
        pool.Collect();
        held[released] = pool.Make(80, 24);
        EXPECT_EQ(held[released].get(), address);
        EXPECT_EQ(pool.KeptCount(), 6u);
    }
}

// Screens held as a session holds them: the newest few, each with its fields and the joined
// fields made of them, which hold those fields as parts. Once the first screens are gone, a
// screen is made entirely of fields let go of before: the pools stop growing.
TEST(FieldPoolScreens, PoolsStopGrowingOnceScreensAreLetGo) {
    struct Screen {
        std::vector<std::shared_ptr<TOrv5250Field>> fields;
        std::vector<std::shared_ptr<TOrvField>> joined;
    };
    constexpr std::size_t kKept = 3;  // screens held at a time
    constexpr int kFields = 40;
    FieldPool<TOrv5250Field> pool;
    FieldPool<TOrvField> joinPool;
    std::vector<Screen> screens;
    std::vector<std::size_t> kept, joinKept;
    for (int round = 0; round < 12; ++round) {
        Screen screen;
        pool.Collect();
        for (int i = 0; i < kFields - round % 2; ++i) {  // screens of two sizes
            screen.fields.push_back(pool.Make(80, 24));
            screen.fields.back()->SetLen(static_cast<std::int16_t>(i + 1));
        }
        joinPool.Collect();
        for (const auto& field : screen.fields) {
            screen.joined.push_back(joinPool.MakeCopyOf(*field, 80, 24));
            screen.joined.back()->AddPart(field);
        }
        screens.push_back(std::move(screen));
        if (screens.size() > kKept) screens.erase(screens.begin());
        kept.push_back(pool.KeptCount());
        joinKept.push_back(joinPool.KeptCount());
    }
    for (std::size_t round = 6; round < kept.size(); ++round) {
        EXPECT_EQ(kept[round], kept[5]) << round;
        EXPECT_EQ(joinKept[round], joinKept[5]) << round;
    }
    // The fields of the screens still held are never handed out twice.
    std::set<const TOrvField*> distinct;
    std::size_t handedOut = 0;
    for (const auto& screen : screens) {
        for (const auto& field : screen.fields) distinct.insert(field.get());
        for (const auto& field : screen.joined) distinct.insert(field.get());
        handedOut += screen.fields.size() + screen.joined.size();
    }
    EXPECT_EQ(distinct.size(), handedOut);
}

// A copy made on a used field and one made new are both the plain make and copy: no member
// of the field's earlier life survives, and the source's generated name is stored.
TEST(FieldPoolCopy, CopyIsMakeAndAssignAllButText) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named source" : "source without a name");
        const auto source = CreateField<TOrv3270Field>(80, 24);
        Scribble(*source);
        if (!named) source->SetName("");
        const auto expected = CreateBareField<TOrvField>(132, 27);
        expected->AssignAllButText(*source);

        FieldPool<TOrvField> pool;
        pool.Collect();
        auto used = pool.Make(80, 24);
        Scribble(*used);
        const TOrvField* const usedAddress = used.get();
        used.reset();
        pool.Collect();
        const auto renewed = pool.MakeCopyOf(*source, 132, 27);
        EXPECT_EQ(renewed.get(), usedAddress);
        EXPECT_EQ(FieldState(*renewed), FieldState(*expected));
        const auto made = pool.MakeCopyOf(*source, 132, 27);  // none free: made new
        EXPECT_NE(made.get(), usedAddress);
        EXPECT_EQ(FieldState(*made), FieldState(*expected));
        EXPECT_EQ(source->GetName(), named ? "NAMED" : "R3C7");
    }
}

// A reused field does not keep the generated name of its earlier life, made or copied.
TEST(FieldPoolCopy, ReusedFieldForgetsItsGeneratedName) {
    FieldPool<TOrvField> pool;
    pool.Collect();
    auto used = pool.Make(80, 24);
    used->SetRow(3);
    used->SetCol(7);
    EXPECT_EQ("R3C7", used->GetName());
    used.reset();
    pool.Collect();
    auto renewed = pool.Make(80, 24);
    renewed->SetRow(5);
    renewed->SetCol(9);
    EXPECT_EQ("R5C9", renewed->GetName());

    const auto source = CreateField<TOrv3270Field>(80, 24);
    source->SetRow(12);
    source->SetCol(2);
    renewed->AssignAllButText(*source);  // pins R12C2 on renewed
    EXPECT_EQ("R12C2", renewed->GetName());
    const TOrvField* const address = renewed.get();
    const auto other = CreateField<TOrv3270Field>(80, 24);
    other->SetRow(20);
    other->SetCol(4);
    renewed.reset();
    pool.Collect();
    const auto copy = pool.MakeCopyOf(*other, 80, 24);
    EXPECT_EQ(copy.get(), address);
    EXPECT_EQ("R20C4", copy->GetName());
}

TEST(FieldPoolBound, KeepsAtMostTheBoundAndLetsHeldFieldsGoThere) {
    using Pool = FieldPool<TOrv5250Field>;
    Pool pool;
    pool.Collect();
    std::vector<std::shared_ptr<TOrv5250Field>> held;
    for (std::size_t i = 0; i < Pool::kMaxKept + 10; ++i) held.push_back(pool.Make(80, 24));
    EXPECT_EQ(pool.KeptCount(), Pool::kMaxKept);
    // All of them still held: the pool lets them go and starts again.
    pool.Collect();
    EXPECT_EQ(pool.KeptCount(), 0u);
    const auto kept = pool.Make(80, 24);
    EXPECT_EQ(pool.KeptCount(), 1u);
    for (const auto& field : held) EXPECT_EQ(field.use_count(), 1);
}

}  // namespace
}  // namespace orv
