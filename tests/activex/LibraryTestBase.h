#pragma once
// The component library under test, registered into a registry file of the test's own, in an
// apartment on the test's thread. Every test ends with no live object of the runtime.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/EventSink.h"
#include "tests/com/ComTestBase.h"
#include "tests/support/TestFolder.h"

extern "C" orv::HRESULT DllRegisterServer();
extern "C" orv::HRESULT DllUnregisterServer();
extern "C" orv::HRESULT DllCanUnloadNow();
extern "C" orv::HRESULT DllGetClassObject(const orv::Guid* clsid, const orv::Guid* iid, void** object);
extern "C" std::int32_t OrvSocketCleanupCount();

// Runs queued main-thread calls (the controls' events among them) until `done` or the bound.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        orv::Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A new object of the class registered under progId, asked for IDispatch.
inline orv::com::ComPtr<orv::com::IDispatch> Create(const char* progId) {
    orv::com::ComPtr<orv::com::IDispatch> made;
    EXPECT_EQ(orv::com::CreateObjectByProgID(progId, orv::com::IID_IDispatch, reinterpret_cast<void**>(made.Out())),
              orv::S_OK)
        << progId;
    return made;
}

// The sinks a test advises on objects' event points; Clear unadvises them, newest last.
class AdvisedSinks {
public:
    ~AdvisedSinks() { Clear(); }

    // A sink of the events of iid on object; false (the test failing) when it is not advised.
    bool Add(const orv::com::ComPtr<orv::com::IDispatch>& object, const orv::com::IID& iid,
             orv::com::EventSink::Handler handler) {
        auto sink = orv::com::New<orv::com::EventSink>(std::vector<orv::com::IID>{iid}, std::move(handler));
        orv::com::ComPtr<orv::com::IConnectionPoint> point;
        EXPECT_EQ(object.As<orv::com::IConnectionPointContainer>()->FindConnectionPoint(iid, point.Out()), orv::S_OK);
        if (!point) return false;
        std::uint32_t cookie = 0;
        const orv::HRESULT advised = point->Advise(sink.Get(), &cookie);
        EXPECT_EQ(advised, orv::S_OK);
        if (advised != orv::S_OK) return false;
        m_advised.emplace_back(std::move(point), cookie);
        return true;
    }
    void RemoveLast() {
        m_advised.back().first->Unadvise(m_advised.back().second);
        m_advised.pop_back();
    }
    void Clear() {
        for (auto& [point, cookie] : m_advised) point->Unadvise(cookie);
        m_advised.clear();
    }

private:
    std::vector<std::pair<orv::com::ComPtr<orv::com::IConnectionPoint>, std::uint32_t>> m_advised;
};

class LibraryTest : public ComTest {
protected:
    void SetUp() override {
        ::setenv("ORV_REGISTRY", m_registry.c_str(), 1);
        ASSERT_EQ(orv::com::CoInitialize(nullptr), orv::S_OK);
    }
    void TearDown() override {
        while (orv::com::IsApartmentThread()) orv::com::CoUninitialize();
        orv::Dispatcher::Reset();
        ::unsetenv("ORV_REGISTRY");
        ComTest::TearDown();
    }

    std::string RegistryText() const { return orv::ReadFileBytes(m_registry); }

    orv::TestFolder m_folder{"orv-activex"};
    const std::string m_registry = m_folder.Path("registry");
};
