// The screen history on its own: depth, numbering, when the newest screen is replaced instead
// of kept, and which screen an index selects.
#include "engine/session/ScreenHistory.h"

#include "engine/fields/OrvField.h"

#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace orv
