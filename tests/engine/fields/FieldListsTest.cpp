// The lists derived from a screen's field list take its cursor, size and AID text, whatever
// the lists held before: also when the lists of the screen no longer agree among themselves.
#include "engine/fields/FieldLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fields/FieldPool.h"
#include "engine/tn3270/Orv3270Field.h"

namespace orv {
namespace {

using A = TORVAttrTypes;
using List = std::shared_ptr<THostFields>;

std::string HeaderOf(const THostFields& list) {
    return "cursor " + std::to_string(list.CursorPos()) + " size " + std::to_string(list.Cols()) + "x" +
           std::to_string(list.Rows()) + " aid " + list.AidText();
}

// An input field at position 3 of a 10 × 4 screen.
void AddInput(THostFields& fields) {
    auto field = CreateField<TOrv3270Field>(10, 4);
    field->SetPos(3);
    field->SetLen(5);
    field->StoreAttr({A::attUnProtected});
    field->PutData("ABCDE");
    fields.Add(std::move(field));
}

TEST(FieldLists, DerivedListsTakeTheHeaderOfTheirList) {
    struct Case {
        const char* setup;
        bool attached;
        // Gives fields cursor 12 and size 10 × 4 (the lists made as attached says).
        void (*prepare)(const List& fields, const List& edit);
    };
    const Case cases[] = {
        {"set through the lists of the screen", true,
         [](const List& f, const List&) { f->SetCursorAndSize(12, 10, 4); }},
        {"size on the first list only", true,
         [](const List& f, const List&) {
             f->SetCursorPos(12);
             f->SetHeaderCols(10);
             f->SetHeaderRows(4);
         }},
        {"an attached list renewed after", true,
         [](const List& f, const List& e) {
             f->SetCursorAndSize(12, 10, 4);
             e->Renew();
         }},
        {"lists apart", false, [](const List& f, const List&) { f->SetCursorAndSize(12, 10, 4); }},
    };
    for (const auto& c : cases) {
        for (const bool pooled : {false, true}) {
            SCOPED_TRACE(std::string(c.setup) + (pooled ? ", pooled join" : ""));
            const List fields = THostFields::Create<TORVFields>();
            const List master = c.attached ? fields : nullptr;
            const List edit = THostFields::Create<TORVFields>(master, true, fields);
            const List joined = THostFields::Create<TORVFields>(master);
            const List joinedEdit = THostFields::Create<TORVFields>(master, true, joined);
            fields->SetAidText("PF3");
            AddInput(*fields);
            c.prepare(fields, edit);

            BuildEditFields(*fields, *edit, false, 1);
            FieldPool<TOrvField> pool;
            if (pooled) {
                JoinFields(*fields, *joined, *joinedEdit, pool);
            } else {
                JoinFields(*fields, *joined, *joinedEdit);
            }

            const std::string expected = "cursor 12 size 10x4 aid PF3";
            EXPECT_EQ(expected, HeaderOf(*fields));
            EXPECT_EQ(expected, HeaderOf(*edit));
            EXPECT_EQ(expected, HeaderOf(*joined));
            // Apart, nothing gives the joined edit list a cursor or size.
            if (c.attached) {
                EXPECT_EQ(expected, HeaderOf(*joinedEdit));
            }
            EXPECT_EQ(1, edit->Count());
            EXPECT_EQ(1, joinedEdit->Count());
        }
    }
}

}  // namespace
}  // namespace orv
