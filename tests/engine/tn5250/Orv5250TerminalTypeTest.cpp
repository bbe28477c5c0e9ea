/*
 * Checks the 5250 terminal types in both directions: from the enumeration value to name, model,
 * size and monochrome flag, and from a name back to the value. Names are matched without regard to
 * case, while a shortened, padded, empty or foreign name raises EParameterError.
 */
#include "engine/tn5250/Orv5250TerminalType.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/base/OrvExceptions.h"

namespace orv {
namespace {

using T = TOrv5250TerminalType;

// The order is that of the COM enumeration, so a row in the wrong place gives another type.
TEST(Orv5250TerminalTypeTest, TypesKeepTheirNamesSizesAndDisplay) {
    struct Case {
        T type;
        const char* name;
        const char* model;
        int rows, cols;
        bool monochrome;
    };
    const Case kCases[] = {
        {T::tt5211m2, "IBM-5211-2", "2", 24, 80, true},     {T::tt3179m2, "IBM-3179-2", "2", 24, 80, false},
        {T::tt3477mFC, "IBM-3477-FC", "FC", 27, 132, false}, {T::tt3180m2, "IBM-3180-2", "2", 27, 132, true},
        {T::tt5251m11, "IBM-5251-11", "11", 24, 80, true},
    };
    for (const Case& c : kCases) {
        const TerminalType5250Info& info = TerminalTypeInfo(c.type);
        EXPECT_EQ(info.Name, c.name);
        EXPECT_EQ(info.Model, c.model) << c.name;
        EXPECT_EQ(info.Rows, c.rows) << c.name;
        EXPECT_EQ(info.Cols, c.cols) << c.name;
        EXPECT_EQ(info.Monochrome, c.monochrome) << c.name;
        // Looks the type up by its name in lower case, which must lead back to the same value.
        std::string lower(c.name);
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(TerminalType5250FromName(lower), c.type) << c.name;
    }
}

TEST(Orv5250TerminalTypeTest, AnUnknownNameIsRefused) {
    // Unlike the 3270 names, a 5250 name is not trimmed.
    for (const char* name : {"IBM-3278-2", "", "IBM-3179", "IBM-3179-2 ", " IBM-3179-2"}) {
        try {
            TerminalType5250FromName(name);
            // Reached when no exception came. The loop then goes on, so one run reports each name
            // that was wrongly accepted.
            ADD_FAILURE() << name;
        } catch (const EParameterError& e) {
            EXPECT_STREQ(e.what(), "Invalid terminal type") << name;
        }
    }
}

}  // namespace
}  // namespace orv
