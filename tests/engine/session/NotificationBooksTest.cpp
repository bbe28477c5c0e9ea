/*
 * Checks two plain functions: one joins the lines of a cipher text for the log, the other turns a
 * notification code into the state to record for it.
 */
#include "engine/session/NotificationBooks.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/OrvConsts.h"

namespace orv {
namespace {

TEST(NotificationBooks, CipherLinesJoinOnOneLogLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"", ""},
        {"TLSv1.3\r\n", "TLSv1.3 | "},
        {"TLSv1.3\r\nAES256\r\n", "TLSv1.3 | AES256 | "},
        {"\r\n\r\n", " |  | "},
        {"a\r\r\nb\n", "a\r | b\n"},  // only a whole CR LF is a line end
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, CipherLogLine(c.text)) << c.text;
}

// The assertion must stop the test on an empty result, because the next line reads through the
// optional.
TEST(NotificationBooks, TheHighBitIsIgnoredAndOtherCodesKeepNoBooks) {
    const auto books = BookkeepingFor(ceKbdLocked | 0x80);
    ASSERT_TRUE(books.has_value());
    EXPECT_EQ(std::optional<bool>(true), books->locked);
    EXPECT_FALSE(BookkeepingFor(ceIsAlive).has_value());
}

}  // namespace
}  // namespace orv
