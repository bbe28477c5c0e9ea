// The folder choice: without a prompter it counts as cancelled and leaves the folder alone.
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScriptedPrompter.h"

namespace orv {
namespace {

TEST(PrompterTest, AFolderChoiceIsCancelledWithoutAPrompterAndAnsweredWithOne) {
    std::string folder = "/start";
    EXPECT_FALSE(PromptFolder("Pick", folder));
    EXPECT_EQ("/start", folder);

    ScriptedPrompter prompter({});
    EXPECT_FALSE(PromptFolder("Pick", folder));
    EXPECT_EQ("/start", folder);
    prompter.SetFolder("/chosen");
    EXPECT_TRUE(PromptFolder("Pick", folder));
    EXPECT_EQ("/chosen", folder);
    ASSERT_EQ(2u, prompter.Asked().size());
    EXPECT_EQ("folder|Pick|/start", prompter.Asked()[1]);
}

}  // namespace
}  // namespace orv
