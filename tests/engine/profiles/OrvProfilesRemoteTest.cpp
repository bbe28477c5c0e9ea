#include "engine/profiles/OrvProfiles.h"

#include "platform/ModuleInfo.h"
#include "tests/support/HttpPeers.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

using Items = std::vector<std::string>;

constexpr const char* kProfileFile =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE>\r\n  <Connections>\r\n"
    "    <Connection Name=\"Remote\" Id=\"r1\" Type=\"3270\" />\r\n  </Connections>\r\n</ORVANE>\r\n";

class OrvProfilesRemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "www");
        WriteFileBytes(m_dir / "www" / "Connections.xml", kProfileFile);
    }

    std::string Www() const { return (m_dir / "www").string(); }

    // A remote location must be read-only, hold a temporary copy and list its profile.
    static void ExpectRemoteCopy(TOrvProfiles& store) {
        const TRmFile& location = store.GetLocation(store.GetLocationIndex());
        EXPECT_TRUE(store.GetReadOnly());
        EXPECT_TRUE(location.DeleteOnRelease());
        EXPECT_EQ(fs::path(location.LocalFileName()).filename().string().substr(0, 3), "ORV");
        EXPECT_EQ(store.GetItems("Connections"), Items{"Remote"});
        // The file has a space before "/>" and this result has none: ReadProfile writes the parsed
        // element out anew instead of copying the file's text.
        EXPECT_EQ(store.ReadProfile("Connections", "Remote"),
                  "<Connection Name=\"Remote\" Id=\"r1\" Type=\"3270\"/>");
        EXPECT_EQ(Raised([&] { store.WriteProfile("Connections", "<Connection Name=\"X\"/>"); }),
                  "std::runtime_error: The target configuration file is readonly");
    }

    TestFolder m_folder{"orv-remote"};
    // Initialised from m_folder, which must stay declared above it because members are built in
    // declaration order.
    const fs::path& m_dir = m_folder.Path();
};

TEST_F(OrvProfilesRemoteTest, StoreFetchedOverHttpKeepsATemporaryCopyUntilReleased) {
    PythonFileServer server(Www());
    ASSERT_NE(server.Port(), 0) << server.Report();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/Connections.xml";
    std::string copy;
    {
        // The inner block ends the store's life before the last check, so its destructor has to
        // remove the copy still held.
        TOrvProfiles store;
        store.SetFileName(url);
        ExpectRemoteCopy(store);
        copy = store.GetLocation(0).LocalFileName();
        EXPECT_TRUE(fs::exists(copy));
        // Another name lets the copy go.
        store.SetFileName((m_dir / "local.xml").string());
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_FALSE(store.GetReadOnly());

        store.AddLocation("remote", url, false);
        // Location 0 is the local name set above, so the added URL is location 1.
        store.SetLocationIndex(1);
        copy = store.GetLocation(1).LocalFileName();
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_EQ(store.GetItems("Connections"), Items{"Remote"});
    }
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(OrvProfilesRemoteTest, StoreFetchedOverHttps) {
    TestCertificates certificates(m_dir);
    ASSERT_TRUE(certificates.Ok()) << certificates.Report();
    TlsFileServer server(Www(), certificates.Certificate("server"), certificates.Key("server"));
    ASSERT_NE(server.Port(), 0) << server.Report();
    TOrvProfiles store;
    // The server's certificate comes from the test's own CA. The client must know that CA before
    // SetFileName, because that call already fetches.
    store.Http().SetCaFile(certificates.CaFile());
    store.SetFileName("https://127.0.0.1:" + std::to_string(server.Port()) + "/Connections.xml");
    ExpectRemoteCopy(store);
}

TEST_F(OrvProfilesRemoteTest, MissingRemoteFileLeavesTheLocationWithoutAFile) {
    TestCertificates certificates(m_dir);
    ASSERT_TRUE(certificates.Ok()) << certificates.Report();
    HttpPeer peer({certificates.Certificate("server"), certificates.Key("server"), ""});
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TOrvProfiles store;
    store.Http().SetCaFile(certificates.CaFile());
    // A readable local file comes first, so the empty results below show that nothing of it is
    // still served after the URL takes its place.
    store.SetFileName((m_dir / "www" / "Connections.xml").string());
    EXPECT_EQ(store.GetItems("Connections"), Items{"Remote"});
    store.SetFileName(peer.Url("/status/404"));
    EXPECT_EQ(store.GetLocation(0).LocalFileName(), "");
    EXPECT_TRUE(store.GetReadOnly());
    EXPECT_EQ(store.GetItems("Connections"), Items{});
    EXPECT_EQ(Raised([&] { store.WriteProfile("Connections", "<Connection Name=\"X\"/>"); }),
              "std::runtime_error: The target configuration file is readonly");
}

TEST_F(OrvProfilesRemoteTest, FailedFetchRaisesAndRefusedUrlIsALocalName) {
    const std::string closedUrl = ClosedPortUrl("/p.xml");
    ASSERT_NE(closedUrl, "");
    TOrvProfiles store;
    // A failed connection raises, unlike the 404, yet the store has already taken the URL as its
    // location: it is read-only and has no local file.
    EXPECT_EQ(Raised([&] { store.SetFileName(closedUrl); }),
              "EInetError: A connection with the server could not be established");
    EXPECT_TRUE(store.GetReadOnly());
    EXPECT_EQ(store.GetLocation(0).LocalFileName(), "");

    // The bracket is never closed, so this does not count as a URL. It is handled like a bare file
    // name, placed under the module folder and writable.
    store.SetFileName("http://[unclosed/p.xml");
    EXPECT_FALSE(store.GetReadOnly());
    EXPECT_EQ(store.GetLocation(0).LocalFileName(), ModuleInfo::ModuleFolder() + "http://[unclosed/p.xml");
}

}  // namespace
}  // namespace orv
