#pragma once
// A fixture holding one printer session, made on the test's main thread.
#include <memory>

#include "printing/tn3287/Orv3287.h"
#include "tests/support/TelnetTestSupport.h"

namespace orv::test {

template <class Session = TOrv3287>
class PrinterSessionTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        session = TOrvComApi::Make<Session>();
    }
    void TearDown() override {
        session.reset();
        MainThreadTest::TearDown();
    }

    std::unique_ptr<Session> session;
};

}  // namespace orv::test
