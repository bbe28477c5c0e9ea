#pragma once
// What a test of CreateObject or ActiveXObject needs: an apartment on its thread for as long
// as it lives (a script's objects go before it), and the component library registered by
// orvcom in a registry of the test's own, which this process then reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

namespace orv::script::test {

class ScriptApartment {
public:
    ScriptApartment() : m_made(com::CoInitialize(nullptr) == S_OK) {}
    ~ScriptApartment() {
        while (com::IsApartmentThread()) com::CoUninitialize();
        Dispatcher::Reset();
        if (!m_registry.empty()) ::unsetenv("ORV_REGISTRY");
    }
    ScriptApartment(const ScriptApartment&) = delete;
    ScriptApartment& operator=(const ScriptApartment&) = delete;

    bool Made() const { return m_made; }

#ifdef ORV_ORVCOM
    // The library's classes by ProgID, from a registry in folder.
    ::testing::AssertionResult RegisterLibrary(TestFolder& folder) {
        m_registry = folder.Path("registry");
        ChildProcess registering({ORV_ORVCOM, "--registry", m_registry, "register", ORV_LIBRARY});
        if (!registering.Wait(std::chrono::seconds(30))) return ::testing::AssertionFailure() << registering.Describe();
        if (registering.ExitCode() != 0) return ::testing::AssertionFailure() << registering.Errors();
        ::setenv("ORV_REGISTRY", m_registry.c_str(), 1);
        return ::testing::AssertionSuccess();
    }
#endif

private:
    bool m_made;
    std::string m_registry;
};

}  // namespace orv::script::test
