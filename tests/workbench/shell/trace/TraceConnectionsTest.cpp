#include "workbench/shell/TraceConnections.h"

#include "engine/profiles/OrvProfiles.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace orv {
namespace {

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TraceConnectionsTest, AConnectionSurvivesTheXmlStore) {
    TestFolder folder("orv-traces");
    {
        auto store = MakeTraceStore(folder.Path().string());
        WriteConnection(*store, "Prod", {"trace.example.com", 2024});
        WriteConnection(*store, "Local", {"127.0.0.1", kTraceDefaultPort});
        store->Save();
    }
    const std::string text = FileText(folder.Path() / "Traces.xml");
    EXPECT_NE(text.find("Type=\"TRACE\""), std::string::npos) << text;
    EXPECT_NE(text.find("Address=\"trace.example.com\""), std::string::npos) << text;
    auto store = MakeTraceStore(folder.Path().string());
    EXPECT_EQ(store->GetItems(kTraceSection, kTraceConnectionType), (std::vector<std::string>{"Prod", "Local"}));
    EXPECT_EQ(ReadConnection(*store, "Prod"), (TraceConnection{"trace.example.com", 2024}));
    EXPECT_EQ(ReadConnection(*store, "Local"), (TraceConnection{"127.0.0.1", 1024}));
    EXPECT_EQ(ReadConnection(*store, "Absent"), (TraceConnection{"", 1024}));
}

TEST(TraceConnectionsTest, AMissingOrMalformedPortReadsAsTheDefault) {
    TestFolder folder("orv-traces");
    {
        std::ofstream(folder.Path() / "Traces.xml")
            << "<?xml version=\"1.0\"?><ORVANE><Connections>"
               "<Connection Name=\"NoPort\" Type=\"TRACE\"><Host Address=\"h1\"/></Connection>"
               "<Connection Name=\"BadPort\" Type=\"TRACE\"><Host Address=\"h2\" Port=\"x\"/></Connection>"
               "<Connection Name=\"Live\" Type=\"3270\"><Host Address=\"h3\" Port=\"23\"/></Connection>"
               "</Connections></ORVANE>";
    }
    auto store = MakeTraceStore(folder.Path().string());
    EXPECT_EQ(ReadConnection(*store, "NoPort"), (TraceConnection{"h1", 1024}));
    EXPECT_EQ(ReadConnection(*store, "BadPort"), (TraceConnection{"h2", 1024}));
    EXPECT_EQ(store->GetItems(kTraceSection, kTraceConnectionType), (std::vector<std::string>{"NoPort", "BadPort"}));
}

TEST(TraceConnectionsTest, AConnectionSurvivesTheStreamStore) {
    TestFolder folder("orv-traces");
    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName((folder.Path() / "Traces.orp").string());
    WriteConnection(store, "Prod", {"trace.example.com", 2024});
    EXPECT_EQ(ReadConnection(store, "Prod"), (TraceConnection{"trace.example.com", 2024}));
}

TEST(TraceConnectionsTest, TheFailureTextNamesTheConnection) {
    EXPECT_EQ(TraceConnectFailedText("Prod"), "Connection with 'Prod' failed.");
}

}  // namespace
}  // namespace orv
