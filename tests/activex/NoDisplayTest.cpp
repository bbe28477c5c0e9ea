// The controls in a program without a QApplication: nothing of Qt is plugged, and members that
// show a window with no form to show it fail with the display text.
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestBase.h"
#include "platform/Prompter.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/OleControl.h"
#include "platform/com/OleError.h"

using namespace orv;
using namespace orv::com;

namespace {

class NoDisplayTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
    }
};

TEST_F(NoDisplayTest, ShowEditorWithNoFormFailsWithTheDisplayTextWhateverTheHandle) {
    for (const char* progId : {"OrvLib.ORV3270X", "OrvLib.ORV5250X"}) {
        DispatchClient control(Create(progId));
        for (const std::int32_t handle : {0, 0x4242, -1}) {
            SCOPED_TRACE(std::string(progId) + " " + std::to_string(handle));
            try {
                control.Call("ShowEditor", {Variant(handle)});
                ADD_FAILURE() << "ShowEditor succeeded with no editor to show";
            } catch (const OleError& error) {
                EXPECT_EQ(error.Code(), E_FAIL);
                EXPECT_STREQ(error.what(), kNeedsDisplayText);
            }
        }
        control.Call("CloseEditor", {Variant(false)});
    }
}

TEST_F(NoDisplayTest, MakingObjectsPlugsNothingOfQt) {
    DispatchClient control(Create("OrvLib.ORV3270X"));
    DispatchClient pool(Create("OrvLib.OrvXPool"));
    EXPECT_EQ(CurrentPrompter(), nullptr);
    EXPECT_FALSE(HasWidgetResolver());
    EXPECT_FALSE(Dispatcher::HasWaker());
}

}  // namespace
