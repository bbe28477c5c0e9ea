#pragma once
// The demo 3270 host for transfer tests, started with its host files in folder/host and the
// given IND$FILE mode ("dft" or "cut"), and a session signed on to its menu, where the
// transfer command goes. Fails the test (fatally) when either does not come up in time.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/tn3270/Orv3270E.h"
#include "tests/support/FakeHost.h"

namespace orv {

inline void SignOnToDemoHost(const std::filesystem::path& folder, const char* ftMode, std::unique_ptr<FakeHost>& host,
                             std::unique_ptr<TOrv3270E>& session, int boundMs) {
    std::filesystem::create_directories(folder / "host");
    FakeHostOptions options;
    options.filesPath = (folder / "host").string();
    options.ftMode = ftMode;
    host = std::make_unique<FakeHost>(FakeHostScript::Demo("3270"), options);
    ASSERT_TRUE(host->Started()) << host->Report();
    session = TOrvComApi::Make<TOrv3270E>();
    session->SetHost("127.0.0.1");
    session->SetPort(host->Port());
    ASSERT_TRUE(session->ConnectAndWait(boundMs)) << session->LastErrMsg();
    ASSERT_TRUE(session->WaitFor("Sign On", boundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(boundMs));
    session->SendKeys("guest@Tdemo@E");
    ASSERT_TRUE(session->WaitFor("Main Menu", boundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(boundMs));
}

}  // namespace orv
