// The terminal window's title names where the session goes and how.
#include "emulator/qt/WindowTitle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"

namespace orv {
namespace {

// Builds a fresh session for each row, sets host and port without connecting and compares the
// whole title, separators included.
TEST(WindowTitleTest, NamesHostPortAndKindBeforeTheProgram) {
    struct Case {
        const char* name;
        bool is5250;
        const char* host;
        int port;
        const char* title;
    };
    // Port -1 shows as 23, so mvs.example gives "mvs.example:23". An empty host drops the port and
    // the first separator too, although that row sets port 23.
    const Case cases[] = {
        {"3270 on its own port", false, "127.0.0.1", 2323, "127.0.0.1:2323 - TN3270 - hostterm"},
        {"5250", true, "as400.example", 992, "as400.example:992 - TN5250 - hostterm"},
        {"Telnet's port when none is set", false, "mvs.example", -1, "mvs.example:23 - TN3270 - hostterm"},
        {"no host yet", false, "", 23, "TN3270 - hostterm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TOrvComApi> session;
        // The title takes the kind from the session's class, so the flag picks the class to make.
        if (c.is5250) {
            session = TOrvComApi::Make<TOrv5250>();
        } else {
            session = TOrvComApi::Make<TOrv3270E>();
        }
        session->SetHost(c.host);
        session->SetPort(c.port);
        EXPECT_EQ(c.title, TerminalWindowTitle(*session, "hostterm"));
    }
}

}  // namespace
}  // namespace orv
