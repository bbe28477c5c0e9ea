/*
 * Checks that a factory chosen by type name makes 3270 fields for exactly "3270" and 5250 fields
 * for the other names tried, the empty one included.
 */
#include "engine/terminal/TerminalFieldClass.h"

#include "engine/tn3270/Orv3270Field.h"
#include "engine/tn5250/Orv5250Field.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(TerminalFieldClass, OnlyExactly3270MakesThe3270Class) {
    struct Case {
        const char* type;
        bool is3270;
    };
    const Case kCases[] = {{"3270", true}, {"5250", false}, {"TN3270", false}, {"", false}, {"MYHOST", false}};
    for (const Case& c : kCases) {
        // Columns come before rows; 132 and 27 differ, so swapped arguments would show.
        const FieldPtr field = TerminalFieldClass(c.type)(132, 27);
        EXPECT_EQ(dynamic_cast<TOrv3270Field*>(field.get()) != nullptr, c.is3270) << c.type;
        EXPECT_EQ(dynamic_cast<TOrv5250Field*>(field.get()) != nullptr, !c.is3270) << c.type;
        EXPECT_EQ(field->Cols(), 132) << c.type;
        EXPECT_EQ(field->Rows(), 27) << c.type;
    }
}

}  // namespace
}  // namespace orv
