// The template folder is kept per connection, beside the theme, in the user's registry.
#include "workbench/shell/KilnexSettings.h"

#include <gtest/gtest.h>

#include "tests/support/TestFolder.h"

namespace orv {
namespace {

TEST(KilnexSettingsTest, EachConnectionKeepsItsOwnTemplateFolder) {
    const TestFolder folder("kilnex-settings");
    const KilnexSettings settings(folder.Path("user-registry"), folder.Path("Kilnex.dck"));
    EXPECT_EQ("", settings.ReadTemplatesDir("Demo")) << "nothing stored yet";
    ASSERT_TRUE(settings.WriteTheme("Fusion"));
    ASSERT_TRUE(settings.WriteTemplatesDir("Demo", "/srv/templates/demo"));
    ASSERT_TRUE(settings.WriteTemplatesDir("Payroll", "/srv/templates/pay roll"));
    EXPECT_EQ("/srv/templates/demo", settings.ReadTemplatesDir("Demo"));
    EXPECT_EQ("/srv/templates/pay roll", settings.ReadTemplatesDir("Payroll"));
    EXPECT_EQ("", settings.ReadTemplatesDir("Other"));
    EXPECT_EQ("Fusion", settings.ReadTheme());
}

TEST(KilnexSettingsTest, AFolderThatCannotBeWrittenReportsFailure) {
    const TestFolder folder("kilnex-settings");
    // The registry's folder is a file: nothing can be written below it.
    WriteFileBytes(folder.Path() / "blocked", "x");
    const KilnexSettings settings(folder.Path("blocked/user-registry"), folder.Path("Kilnex.dck"));
    EXPECT_FALSE(settings.WriteTemplatesDir("Demo", "/srv"));
    EXPECT_EQ("", settings.ReadTemplatesDir("Demo"));
}

}  // namespace
}  // namespace orv
