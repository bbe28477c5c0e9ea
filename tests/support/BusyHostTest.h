#pragma once
// The fixture of the busy-host tests: a display session of type Session connected to an
// InProcessHost, showing the host's first screen with its input fields. The session is
// disconnected and gone before the host closes. Header-only.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/InProcessHost.h"
#include "tests/support/TelnetTestSupport.h"

namespace orv::test {

template <class Session>
class BusyHostTest : public MainThreadTest {
protected:
    static constexpr int kBoundMs = 10000;  // upper bound of every wait

    // Connects, sends `firstScreen` and waits until it shows `inputs` input fields.
    void Open(const std::vector<std::uint8_t>& firstScreen, int inputs) {
        ASSERT_NE(0, host.Port());
        session = TOrvComApi::Make<Session>();
        log = std::make_unique<NotificationLog>(*session, false);
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        session->Connect();
        ASSERT_TRUE(host.WaitForClient(kBoundMs));
        ASSERT_TRUE(host.SendRecord(firstScreen));
        ASSERT_TRUE(log->WaitFor(ceSessionConnected)) << session->LastErrMsg();
        ASSERT_TRUE(session->WaitForScreen(kBoundMs));
        // The wait may end as the rebuild begins; the announcement comes once it is done.
        ASSERT_TRUE(log->WaitFor(ceScreenChanged));
        ASSERT_EQ(inputs, session->GetEditFields()->Count());
    }
    void TearDown() override {
        if (session) session->Disconnect();
        session.reset();
        log.reset();
        MainThreadTest::TearDown();
    }

    InProcessHost host;
    std::unique_ptr<Session> session;
    std::unique_ptr<NotificationLog> log;
};

}  // namespace orv::test
