#pragma once
// Fixture of the session tests: the test's thread is the main thread and each test gets a
// fresh fake session; a recording subscriber.
#include "tests/support/LogTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeSession.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

class SessionTest : public MainThreadTest {
protected:
    static constexpr int kBoundMs = 10000;  // upper bound of every wait in these tests

    void SetUp() override {
        MainThreadTest::SetUp();
        m_session = TOrvComApi::Make<TFakeSession>();
    }
    void TearDown() override {
        m_session.reset();
        MainThreadTest::TearDown();
    }

    std::unique_ptr<TFakeSession> m_session;
};

// A fresh fake session whose clock, thread id and log folder the test controls (LogFixture);
// the test's thread is the main thread.
class SessionLogFixture : public testing::LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
        m_session = TOrvComApi::Make<TFakeSession>();
    }
    void TearDown() override {
        m_session.reset();
        Dispatcher::Reset();
        LogFixture::TearDown();
    }

    std::unique_ptr<TFakeSession> m_session;
};

// The names of the subscribers in the order they ran; any thread may add.
class CallLog {
public:
    void Add(const std::string& name) {
        std::scoped_lock lock(m_mutex);
        m_names.push_back(name);
    }
    std::vector<std::string> Take() {
        std::scoped_lock lock(m_mutex);
        return std::exchange(m_names, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_names;
};

class Recorder final : public Component {
public:
    Recorder(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}

    void Handle(TOrvComApi& sender) {
        m_log.Add(m_name);
        ranOn = std::this_thread::get_id();
        if (action) action(sender);
    }
    OrvNotifyMethod Method() { return OrvNotifyMethod(this, &Recorder::Handle); }

    // Runs inside Handle, after the name is logged.
    std::function<void(TOrvComApi&)> action;
    std::thread::id ranOn;
    bool toldSessionGone = false;

protected:
    void Notification(Component& component, Operation operation) override {
        Component::Notification(component, operation);
        if (dynamic_cast<TOrvComApi*>(&component)) toldSessionGone = true;
    }

private:
    std::string m_name;
    CallLog& m_log;
};

}  // namespace orv::test
