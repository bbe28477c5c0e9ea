// The link that binds a component to one session at a time: binding, moving, rebinding the
// same session, the session going while bound, and the link going while bound.
#include "engine/session/SessionSubscriptions.h"
#include "tests/support/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::CallLog;
using test::SessionTest;
using test::TFakeSession;
using Strings = std::vector<std::string>;

// Subscriber and component in one. Its handlers add a word each to a log the test owns, so a test
// can check which events arrived and in what order, while Notification records what the link still
// holds at the moment a session announces its end.
class Listener final : public Component {
public:
    // Thread mode 2, priority 30, not synchronous; the first test finds these same values in the
    // session's entries.
    static constexpr SessionDelivery kDelivery{2, 30, false};

    // forgets: Notification tells the link, as a subscriber that may be called back while the
    // session goes does.
    Listener(CallLog& log, bool forgets = false, SessionDelivery delivery = kDelivery);

    void DoScreen(TOrvComApi&) { m_log.Add("screen"); }
    void DoLock(TOrvComApi&) { m_log.Add("lock"); }
    void DoRead(TOrvComApi&) { m_log.Add("read"); }

    // Declared first, so it is destroyed after the other members but before the Component base,
    // and the component it subscribes under still exists when the link lets go of a session.
    SessionLink link;
    int toldGone = 0;
    bool forgotGoing = false;
    // Only compared with an address, since the session is already being destroyed when this is
    // set.
    TOrvComApi* boundWhenTold = nullptr;

protected:
    void Notification(Component& component, Operation operation) override {
        Component::Notification(component, operation);
        // The cast finds the session only while its TOrvComApi part still exists, so a count of 1
        // also shows that the notice comes before that part is destroyed.
        if (!dynamic_cast<TOrvComApi*>(&component)) return;
        ++toldGone;
        // Forget has to run before Get is read: a forgetting listener then records null, the other
        // one the address of the session that is going.
        if (m_forgets) forgotGoing = link.Forget(component);
        boundWhenTold = link.Get();
    }

private:
    CallLog& m_log;
    bool m_forgets;
};

// The order matters to the tests, which compare the session's entries with this table position by
// position, followed by the one below.
constexpr std::array<SessionSubscription<Listener>, 2> kEntries{{
    {ceScreenChanged, &Listener::DoScreen},
    {ceKbdLocked, &Listener::DoLock},
}};
// Kept apart from kEntries because the synchronous flag of the delivery does not apply to these
// entries.
constexpr std::array<SessionSubscription<Listener>, 1> kOnSessionThread{{
    {ceReadFields, &Listener::DoRead},
}};

// Defined down here because it needs both tables, and they need the handlers declared in the
// class.
Listener::Listener(CallLog& log, bool forgets, SessionDelivery delivery)
    : link(*this, *this, kEntries, delivery, kOnSessionThread), m_log(log), m_forgets(forgets) {}

// The entries the session keeps under a subscriber.
std::vector<TOrvNotification> EntriesOf(const TOrvComApi& session, const Component& subscriber) {
    std::vector<TOrvNotification> found;
    // Entries without a handler do not count as subscriptions. The result holds copies, so it
    // stays usable after the session's own list changes.
    for (const TOrvNotification& entry : session.Notifications())
        if (entry.Subscriber == &subscriber && entry.Handler) found.push_back(entry);
    return found;
}

class SessionLinkTest : public SessionTest {
protected:
    // Raises the three codes the listener subscribes to.
    Strings Raise(TOrvComApi& session) {
        session.NotifyEvent(ceScreenChanged);
        session.NotifyEvent(ceKbdLocked);
        session.NotifyEvent(ceReadFields);
        // Take also empties the log, so each call returns just the words of its own round.
        return m_log.Take();
    }

    CallLog m_log;
};

TEST_F(SessionLinkTest, SetSubscribesTheTableAndWatchesTheSession) {
    Listener listener(m_log);
    EXPECT_EQ(nullptr, listener.link.Get());
    EXPECT_TRUE(listener.link.Set(m_session.get()));
    EXPECT_EQ(m_session.get(), listener.link.Get());

    const auto entries = EntriesOf(*m_session, listener);
    ASSERT_EQ(3u, entries.size());
    const std::uint8_t codes[] = {ceScreenChanged, ceKbdLocked, ceReadFields};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(codes[i], entries[i].Code);
        EXPECT_EQ(30, entries[i].Priority);
        EXPECT_EQ(2, entries[i].ThreadMode);
        EXPECT_FALSE(entries[i].Synchronous);
    }
    EXPECT_EQ((Strings{"screen", "lock", "read"}), Raise(*m_session));
    EXPECT_FALSE(m_session->SynchronizeEvents());
}

TEST_F(SessionLinkTest, SynchronousDeliveryLeavesTheSessionThreadEntriesAsynchronous) {
    Listener listener(m_log, false, {0, 5, true});
    listener.link.Set(m_session.get());
    const auto entries = EntriesOf(*m_session, listener);
    ASSERT_EQ(3u, entries.size());
    EXPECT_TRUE(entries[0].Synchronous);
    EXPECT_TRUE(entries[1].Synchronous);
    EXPECT_FALSE(entries[2].Synchronous);
    EXPECT_TRUE(m_session->SynchronizeEvents());
}

TEST_F(SessionLinkTest, MovingToAnotherSessionLeavesTheOldOneWhole) {
    // Declared before the listener, so the listener and its link are gone before this session is.
    auto other = TOrvComApi::Make<TFakeSession>();
    Listener listener(m_log);
    listener.link.Set(m_session.get());
    EXPECT_TRUE(listener.link.Set(other.get()));

    EXPECT_EQ(other.get(), listener.link.Get());
    EXPECT_TRUE(EntriesOf(*m_session, listener).empty());
    EXPECT_TRUE(Raise(*m_session).empty());
    EXPECT_EQ((Strings{"screen", "lock", "read"}), Raise(*other));
    // The old session no longer tells the listener when it goes.
    m_session.reset();
    EXPECT_EQ(0, listener.toldGone);
    EXPECT_EQ(other.get(), listener.link.Get());
}

TEST_F(SessionLinkTest, SettingTheBoundSessionAgainSubscribesOnce) {
    Listener listener(m_log);
    listener.link.Set(m_session.get());
    // False reports that the binding did not change. Subscribing a second time would show as six
    // entries and each word logged twice.
    EXPECT_FALSE(listener.link.Set(m_session.get()));
    EXPECT_EQ(3u, EntriesOf(*m_session, listener).size());
    EXPECT_EQ((Strings{"screen", "lock", "read"}), Raise(*m_session));
}

TEST_F(SessionLinkTest, NullUnbinds) {
    Listener listener(m_log);
    EXPECT_FALSE(listener.link.Set(nullptr));  // nothing bound: nothing to do
    listener.link.Set(m_session.get());
    EXPECT_TRUE(listener.link.Set(nullptr));
    EXPECT_EQ(nullptr, listener.link.Get());
    EXPECT_FALSE(listener.link);
    EXPECT_TRUE(EntriesOf(*m_session, listener).empty());
    EXPECT_TRUE(Raise(*m_session).empty());
    m_session.reset();
    EXPECT_EQ(0, listener.toldGone);
}

TEST_F(SessionLinkTest, TheSessionGoingClearsTheLink) {
    for (const bool forgets : {false, true}) {
        SCOPED_TRACE(forgets ? "forgets when told" : "leaves it to the link");
        auto session = TOrvComApi::Make<TFakeSession>();
        // Kept for comparison after reset has cleared the pointer; it is not followed.
        TOrvComApi* const address = session.get();
        Listener listener(m_log, forgets);
        listener.link.Set(session.get());
        session.reset();

        EXPECT_EQ(1, listener.toldGone);
        EXPECT_EQ(forgets, listener.forgotGoing);
        // Unless the listener forgets the session itself, the link still returns it during the
        // notice and is cleared by the time reset returns.
        EXPECT_EQ(forgets ? nullptr : address, listener.boundWhenTold);
        EXPECT_EQ(nullptr, listener.link.Get());
        // Nothing calls into the freed session: a new binding and the listener's end are
        // clean (the sanitizer build checks the memory).
        EXPECT_TRUE(listener.link.Set(m_session.get()));
        EXPECT_EQ((Strings{"screen", "lock", "read"}), Raise(*m_session));
    }
}

TEST_F(SessionLinkTest, ForgetIgnoresOtherComponents) {
    auto other = TOrvComApi::Make<TFakeSession>();
    Listener listener(m_log);
    listener.link.Set(m_session.get());
    // Forget acts on the bound session alone: neither another session nor the listener itself may
    // loosen the binding.
    EXPECT_FALSE(listener.link.Forget(*other));
    EXPECT_FALSE(listener.link.Forget(listener));
    EXPECT_EQ(m_session.get(), listener.link.Get());
}

// A control that is no component subscribes under a component of its own.
class Control {
public:
    explicit Control(CallLog& log) : m_log(log) {}
    void DoScreen(TOrvComApi&) { m_log.Add("control"); }

private:
    CallLog& m_log;
};

constexpr std::array<SessionSubscription<Control>, 1> kControl{{{ceScreenChanged, &Control::DoScreen}}};

TEST_F(SessionLinkTest, EntriesStandUnderTheGivenSubscriber) {
    Control control(m_log);
    Component side;
    // The subscriber and the object whose handlers run are separate arguments; the session files
    // the entry under side, while the event reaches control.
    SessionLink link(side, control, kControl, {});
    link.Set(m_session.get());
    ASSERT_EQ(1u, EntriesOf(*m_session, side).size());
    m_session->NotifyEvent(ceScreenChanged);
    EXPECT_EQ((Strings{"control"}), m_log.Take());
    link.Set(nullptr);
    EXPECT_TRUE(EntriesOf(*m_session, side).empty());
}

TEST_F(SessionLinkTest, ALinkThatGoesWhileBoundLeavesItsSession) {
    Control control(m_log);
    Component side;
    // Held by pointer so that the link can end while the session, side and control all live on,
    // which leaves its destructor as the one thing that can remove the entry.
    auto link = std::make_unique<SessionLink>(side, control, kControl, SessionDelivery{});
    link->Set(m_session.get());
    link.reset();
    EXPECT_TRUE(EntriesOf(*m_session, side).empty());
    m_session->NotifyEvent(ceScreenChanged);
    // The control is still alive, so an entry left behind would have logged "control" here.
    EXPECT_TRUE(m_log.Take().empty());
}

}  // namespace
}  // namespace orv
