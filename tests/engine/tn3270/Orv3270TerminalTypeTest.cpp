/*
 * Checks that a 3270 terminal name becomes an enum value, that this value leads to the screen
 * size, and that a name without a match throws.
 */
#include "engine/tn3270/Orv3270TerminalType.h"

#include <gtest/gtest.h>

#include "engine/base/OrvExceptions.h"

namespace orv {
namespace {

TEST(Orv3270TerminalTypeTest, NamesAreMatchedTrimmedInAnyCase) {
    EXPECT_EQ(TerminalType3270FromName("  ibm-3278-4-e "), TOrv3270TerminalType::tt3278m4E);
    EXPECT_EQ(TerminalType3270FromName("IBM-3278-5"), TOrv3270TerminalType::tt3278m5);
    const TerminalType3270Info& m4e = TerminalTypeInfo(TOrv3270TerminalType::tt3278m4E);
    EXPECT_EQ(m4e.Model, "4E");
    EXPECT_EQ(m4e.Rows, 43);
    EXPECT_EQ(m4e.Cols, 80);
    const TerminalType3270Info& m5 = TerminalTypeInfo(TOrv3270TerminalType::tt3278m5);
    EXPECT_EQ(m5.Rows, 27);
    EXPECT_EQ(m5.Cols, 132);
}

TEST(Orv3270TerminalTypeTest, AnUnknownNameIsRefused) {
    // The extra E in the last name shows that the whole name has to match, not just its start.
    for (const char* name : {"IBM-3278-6", "", "IBM-3279-2-E", "IBM-3278-2-EE"}) {
        try {
            TerminalType3270FromName(name);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << name;
        } catch (const EParameterError& e) {
            EXPECT_STREQ(e.what(), "Invalid terminal type") << name;
        }
    }
}

}  // namespace
}  // namespace orv
