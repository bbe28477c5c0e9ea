// The screen history on its own: depth, numbering, when the newest screen is replaced instead
// of kept, and which screen an index selects.
#include "engine/session/ScreenHistory.h"

#include "engine/fields/HostBasicField.h"
#include "engine/fields/OrvField.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <stdexcept>
#include <vector>

namespace orv {
namespace {

// A screen as a rebuild leaves it: one edit field, modified or not.
void FillScreen(IOrvFieldsInfo& info, bool modified) {
    auto field = CreateField<TOrvField>(80, 24);
    field->SetTemplate(modified ? 0x80 : 0x00);
    info.EditFields()->Add(field);
}

TEST(ScreenHistory, KeepsTheNewestScreensNumberedByTheCounter) {
    ScreenHistory history;
    std::vector<std::shared_ptr<IOrvFieldsInfo>> made;
    for (int i = 0; i < ScreenHistory::kDepth + 1; ++i) made.push_back(history.NewScreen());
    EXPECT_EQ(ScreenHistory::kDepth, history.Count());
    EXPECT_EQ(ScreenHistory::kDepth + 1, history.Counter());
    EXPECT_EQ(made.back(), history.Newest());
    EXPECT_EQ(ScreenHistory::kDepth + 1, history.Newest()->Fields()->ScreenNumber());
    history.SetIndex(ScreenHistory::kDepth - 1);
    EXPECT_EQ(made[1], history.Selected());  // the first screen is gone

    history.CountScreen();  // a screen changed in place
    EXPECT_EQ(ScreenHistory::kDepth + 2, history.Counter());
    history.ResetCounter();
    EXPECT_EQ(0, history.Counter());
    EXPECT_EQ(0, history.Newest()->Fields()->ScreenNumber());
    EXPECT_EQ(1, history.NewScreen()->Fields()->ScreenNumber());
}

TEST(ScreenHistory, AnEmptyScreenNobodyTouchedIsReplaced) {
    struct Case {
        const char* name;
        bool empty;     // the mark the rebuild of the first screen left
        bool modified;  // a field of the first screen was typed into
        int count;      // screens kept after the second one
    };
    const Case cases[] = {
        {"empty, untouched", true, false, 1},
        {"empty, typed into", true, true, 2},
        {"with data", false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHistory history;
        const auto first = history.NewScreen();
        FillScreen(*first, c.modified);
        history.SetScreenEmpty(c.empty);
        const auto second = history.NewScreen();
        EXPECT_EQ(c.count, history.Count());
        EXPECT_EQ(second, history.Newest());
        EXPECT_EQ(2, history.Counter());  // a replaced screen still counts
    }

    // The mark alone drops nothing while no screen is kept.
    ScreenHistory history;
    history.SetScreenEmpty(true);
    history.NewScreen();
    EXPECT_EQ(1, history.Count());
}

TEST(ScreenHistory, AnIndexSelectsAKeptScreen) {
    ScreenHistory history;
    const auto standIn = history.Selected();
    EXPECT_EQ(standIn, history.Newest());
    EXPECT_NO_THROW(history.SetIndex(0));  // allowed even with no screen kept
    EXPECT_THROW(history.SetIndex(1), std::out_of_range);

    const auto older = history.NewScreen();
    const auto newer = history.NewScreen();
    for (int bad : {-1, 2}) EXPECT_THROW(history.SetIndex(bad), std::out_of_range);
    history.SetIndex(1);
    EXPECT_EQ(older, history.Selected());
    EXPECT_EQ(newer, history.Newest());
    EXPECT_EQ(newer, history.SelectNewest());
    EXPECT_EQ(0, history.Index());

    // Clearing drops the screens and empties the stand-in that readers get meanwhile.
    FillScreen(*standIn, false);
    history.SetIndex(1);
    history.Clear();
    EXPECT_EQ(0, history.Count());
    EXPECT_EQ(0, history.Index());
    EXPECT_EQ(standIn, history.Selected());
    EXPECT_EQ(0, standIn->EditFields()->Count());
}

// Every list of a screen and every part of a list a caller can change.
void DirtyScreen(IOrvFieldsInfo& info) {
    for (const auto& list : {info.Fields(), info.EditFields(), info.JoinedFields(), info.JoinedEditFields()}) {
        auto field = CreateField<TOrvField>(80, 24);
        field->SetPos(85);
        field->SetLen(4);
        field->SetData("ABCD");
        list->Add(field);
        list->SetAidText("ENTER");
        list->SetHeaderFlag1(7);
        list->SetHeaderVersion(9);
        list->HeaderField().SetLen(7);
        list->HeaderField().SetData("MESSAGE");
        list->HeaderField().SetFlag1(3);
        list->SetFieldsSet(true);
        list->SetLocked(true);
    }
    info.Fields()->SetCursorPos(99);
}

// The stream form of the four lists, with the flags the form leaves out.
std::string ListsText(const IOrvFieldsInfo& info) {
    std::ostringstream out;
    for (const auto& list : {info.Fields(), info.EditFields(), info.JoinedFields(), info.JoinedEditFields()}) {
        list->SaveToStream(out, false);
        out << list->Count() << list->FieldsSet() << list->Locked() << '|';
    }
    return out.str();
}

TEST(ScreenHistory, ADroppedScreenNobodyHoldsGivesItsListsToANewScreen) {
    using List = std::shared_ptr<THostFields> (IOrvFieldsInfo::*)() const;
    struct Case {
        const char* name;
        bool screen;  // a caller keeps the oldest screen
        List list;    // or one of its lists, or nothing
    };
    const Case cases[] = {
        {"nothing", false, nullptr},
        {"the screen", true, nullptr},
        {"its fields", false, &IOrvFieldsInfo::Fields},
        {"its edit fields", false, &IOrvFieldsInfo::EditFields},
        {"its joined fields", false, &IOrvFieldsInfo::JoinedFields},
        {"its joined edit fields", false, &IOrvFieldsInfo::JoinedEditFields},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHistory history;
        auto oldest = history.NewScreen();
        DirtyScreen(*oldest);
        const std::string dirty = ListsText(*oldest);
        const void* const oldestLists = oldest->Fields().get();  // compared, never followed
        const std::shared_ptr<THostFields> heldList = c.list ? ((*oldest).*c.list)() : nullptr;
        const std::shared_ptr<IOrvFieldsInfo> heldScreen = c.screen ? oldest : nullptr;
        oldest.reset();
        std::shared_ptr<IOrvFieldsInfo> newest;
        for (int i = 0; i < ScreenHistory::kDepth; ++i) newest = history.NewScreen();

        // A new screen's lists are as new lists are, whoever made them, and still one screen.
        const auto fresh = TOrvFieldsInfo::Create();
        fresh->Fields()->SetScreenNumber(ScreenHistory::kDepth + 1);
        EXPECT_EQ(ListsText(*fresh), ListsText(*newest));
        newest->EditFields()->SetCursorPos(5);
        EXPECT_EQ(5, newest->JoinedEditFields()->CursorPos());
        // Only lists nobody holds are made again; what a caller holds is left as it was.
        EXPECT_EQ(!c.screen && !c.list, newest->Fields().get() == oldestLists);
        if (heldScreen) {
            EXPECT_EQ(dirty, ListsText(*heldScreen));
        }
        if (heldList) {
            EXPECT_EQ(1, heldList->Count());
            EXPECT_EQ("MESSAGE", heldList->HeaderField().GetData());
        }
    }
}

}  // namespace
}  // namespace orv
