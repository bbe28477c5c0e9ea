#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ComTestBase.h"
#include "ToyLib.h"
#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/com/Activation.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/EventSink.h"

using namespace orv;
using namespace orv::com;

namespace {

// An object with one event interface, fired by the test as its engine would.
class Source final : public Object<IConnectionPointContainer> {
public:
    explicit Source(SinkPolicy policy) : m_events(m_points.Add(toy::IToyEventsDesc().iid, policy)) {}

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override { return m_points.EnumConnectionPoints(points); }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        return m_points.FindConnectionPoint(iid, point);
    }
    ConnectionPoint& Events() { return m_events; }

private:
    ConnectionPoints m_points{this};
    ConnectionPoint& m_events;
};

const IID& EventIid() { return toy::IToyEventsDesc().iid; }

ComPtr<EventSink> MakeSink(EventSink::Handler handler) { return New<EventSink>(std::vector<IID>{EventIid()}, std::move(handler)); }

// A sink that logs its name, and fails when told to.
ComPtr<EventSink> Logger(std::string& log, const char* name, HRESULT answer = S_OK) {
    return MakeSink([&log, name, answer](DISPID, DISPPARAMS&) {
        log += name;
        return answer;
    });
}

std::uint32_t Advise(ConnectionPoint& point, const ComPtr<EventSink>& sink) {
    std::uint32_t cookie = 0;
    EXPECT_EQ(point.Advise(sink.Get(), &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    return cookie;
}

class ConnectionPointTest : public ComTest {
protected:
    void TearDown() override {
        while (IsApartmentThread()) CoUninitialize();
        Dispatcher::Reset();
        ComTest::TearDown();
    }
};

TEST_F(ConnectionPointTest, EventsReachTheNewestSinkFirstAndAFailingSinkStopsNoOther) {
    auto source = New<Source>(SinkPolicy::Many);
    std::string log;
    Advise(source->Events(), Logger(log, "A"));
    Advise(source->Events(), Logger(log, "B", E_FAIL));
    Advise(source->Events(), MakeSink([&log](DISPID, DISPPARAMS&) -> HRESULT {
        log += "C";
        throw std::runtime_error("sink fault");
    }));
    Advise(source->Events(), Logger(log, "D"));
    source->Events().Fire(1);
    EXPECT_EQ(log, "DCBA");
}

TEST_F(ConnectionPointTest, UnadviseRemovesOnlyThatSinkAlsoFromInsideAnEvent) {
    auto source = New<Source>(SinkPolicy::Many);
    auto& point = source->Events();
    std::string log;
    const auto a = Advise(point, Logger(log, "A"));
    const auto b = Advise(point, Logger(log, "B"));
    std::uint32_t c = 0;
    c = Advise(point, MakeSink([&](DISPID, DISPPARAMS&) {
        log += "C";
        EXPECT_EQ(point.Unadvise(b), S_OK) << "B, which comes later in this firing";
        EXPECT_EQ(point.Unadvise(c), S_OK) << "the sink itself";
        return S_OK;
    }));
    point.Fire(1);
    EXPECT_EQ(log, "CA") << "B was removed before its turn";
    log.clear();
    point.Fire(1);
    EXPECT_EQ(log, "A");
    EXPECT_EQ(point.Unadvise(b), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point.Unadvise(a), S_OK);
    EXPECT_EQ(point.SinkCount(), 0u);
}

TEST_F(ConnectionPointTest, TheSingleSinkLimitHoldsUntilTheSinkGoes) {
    auto source = New<Source>(SinkPolicy::One);
    std::string log;
    const auto first = Advise(source->Events(), Logger(log, "A"));
    std::uint32_t cookie = 7;
    EXPECT_EQ(source->Events().Advise(Logger(log, "B").Get(), &cookie), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(source->Events().Unadvise(first), S_OK);
    Advise(source->Events(), Logger(log, "B"));
    source->Events().Fire(1);
    EXPECT_EQ(log, "B");
}

TEST_F(ConnectionPointTest, ASinkWithoutTheEventInterfaceIsRefused) {
    auto source = New<Source>(SinkPolicy::Many);
    auto stranger = New<EventSink>(std::vector<IID>{toy::IToy::kIid}, nullptr);
    std::uint32_t cookie = 0;
    EXPECT_EQ(source->Events().Advise(stranger.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(source->Events().Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(source->Events().SinkCount(), 0u);
}

TEST_F(ConnectionPointTest, AByReferenceValuePassesThroughEverySinkAndTheLastWriterWins) {
    auto source = New<Source>(SinkPolicy::Many);
    for (const std::int32_t digit : {1, 2, 3}) {
        Advise(source->Events(), MakeSink([digit](DISPID, DISPPARAMS& params) {
            EXPECT_EQ(params.cArgs, 1u);
            *params.rgvarg[0].plVal = *params.rgvarg[0].plVal * 10 + digit;
            return S_OK;
        }));
    }
    std::int32_t vote = 9;
    VARIANT arg{};
    arg.vt = VT_I4 | VT_BYREF;
    arg.plVal = &vote;
    source->Events().Fire(2, std::span(&arg, 1));
    EXPECT_EQ(vote, 9321) << "newest first, each seeing what the one before left";
}

TEST_F(ConnectionPointTest, TheContainerFindsAndListsItsPointAndThePointItsSinks) {
    auto source = New<Source>(SinkPolicy::Many);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(source->FindConnectionPoint(toy::IToy::kIid, point.Out()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(source->FindConnectionPoint(EventIid(), point.Out()), S_OK);
    IID iid;
    point->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, EventIid());
    ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(point->GetConnectionPointContainer(back.Out()), S_OK);
    EXPECT_EQ(back.As<IUnknown>(), source.As<IUnknown>());

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(source->EnumConnectionPoints(points.Out()), S_OK);
    std::array<IConnectionPoint*, 2> listed{};
    std::uint32_t fetched = 0;
    EXPECT_EQ(points->Next(2, listed.data(), &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(ComPtr<IConnectionPoint>::Adopt(listed[0]), point);

    std::string log;
    const auto older = Advise(source->Events(), Logger(log, "A"));
    const auto newer = Advise(source->Events(), Logger(log, "B"));
    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point->EnumConnections(connections.Out()), S_OK);
    std::array<CONNECTDATA, 3> data{};
    EXPECT_EQ(connections->Next(3, data.data(), &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, newer);
    EXPECT_EQ(data[1].dwCookie, older);
    for (std::uint32_t i = 0; i < fetched; ++i) data[i].pUnk->Release();

    back.Reset();
    source.Reset();
    EXPECT_EQ(point->GetConnectionPointContainer(back.Out()), E_UNEXPECTED) << "the owner has gone";
}

// Records the thread each event ran on.
struct ThreadLog {
    std::mutex lock;
    std::vector<std::thread::id> threads;
};

TEST_F(ConnectionPointTest, AnEventRaisedOnAWorkerRunsItsSinkOnTheApartmentThread) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    auto source = New<Source>(SinkPolicy::Many);
    ThreadLog log;
    Advise(source->Events(), MakeSink([&log](DISPID, DISPPARAMS& params) {
        std::scoped_lock hold(log.lock);
        log.threads.push_back(std::this_thread::get_id());
        *params.rgvarg[0].plVal += 1;
        return S_OK;
    }));
    const auto raise = [&source](std::int32_t& value) {
        VARIANT arg{};
        arg.vt = VT_I4 | VT_BYREF;
        arg.plVal = &value;
        source->Events().Fire(2, std::span(&arg, 1));
    };

    // The apartment pumps.
    std::int32_t pumped = 1;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        raise(pumped);
        done = true;
    });
    while (!done) ASSERT_EQ(PumpApartment(10), S_OK);
    worker.join();
    EXPECT_EQ(pumped, 2) << "the sink's change came back to the raising thread";

    // The apartment waits for the worker.
    std::int32_t waited = 5;
    Event finished(ResetMode::Manual);
    std::thread second([&] {
        raise(waited);
        finished.Set();
    });
    EXPECT_EQ(finished.Wait(10000), WaitResult::Signalled);
    second.join();
    EXPECT_EQ(waited, 6);

    std::scoped_lock hold(log.lock);
    ASSERT_EQ(log.threads.size(), 2u);
    for (const auto id : log.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace
