#pragma once
// The demo 3270 host for transfer tests, started with its host files in folder/host and the
// given IND$FILE mode ("dft" or "cut"), and a session signed on to its menu, where the
// transfer command goes. Fails the test (fatally) when either does not come up in time.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/tn3270/Orv3270E.h"
#include "tests/support/FakeHost.h"

namespace orv {

// The demo host's file: records, each a 4-byte big-endian length and its bytes.
inline std::vector<std::string> ReadDemoHostRecords(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> records;
    for (std::size_t at = 0; at + 4 <= data.size();) {
        const std::size_t length = static_cast<std::uint8_t>(data[at]) << 24 | static_cast<std::uint8_t>(data[at + 1]) << 16 |
                                   static_cast<std::uint8_t>(data[at + 2]) << 8 | static_cast<std::uint8_t>(data[at + 3]);
        records.push_back(data.substr(at + 4, length));
        at += 4 + length;
    }
    return records;
}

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
