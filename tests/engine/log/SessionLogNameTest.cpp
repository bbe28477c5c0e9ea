/*
 * Checks that a named connection puts its name in the log prefix and the number in the extension,
 * while an unnamed one puts host and number in the prefix.
 */
#include "engine/log/SessionLogFiles.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(SessionLogName, ANamedConnectionNamesTheFilesElseTheHostDoes) {
    struct Case {
        const char* connection;
        const char* host;
        int number;
        const char* prefix;
        const char* extensionStart;
    };
    // Numbers fill five places, with blanks in the extension and zeros in the prefix; 123456 keeps
    // its six digits.
    const Case cases[] = {
        {"PROD", "host", 7, "TNPROD_", "    7."},
        {"my:prof", "host", 123456, "TNmy_prof_", "123456."},
        {"", "10.0.0.1", 42, "TN10.0.0.100042_", ""},
        {" \t", "../up", 3, "TN.._up00003_", ""},  // blank counts as no name; "/" cannot leave the folder
    };
    for (const Case& c : cases) {
        const SessionLogName name = MakeSessionLogName(c.connection, c.host, c.number);
        EXPECT_EQ(c.prefix, name.prefix) << c.connection << "|" << c.host;
        EXPECT_EQ(c.extensionStart, name.number) << c.connection << "|" << c.host;
    }
}

}  // namespace
}  // namespace orv
