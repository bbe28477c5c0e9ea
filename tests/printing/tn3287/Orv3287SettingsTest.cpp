// The printer session's settings without a connection: its connection-string keys and its
// profile round trip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/profiles/ConnectionXml.h"
#include "printing/tn3287/Orv3287.h"
#include "tests/printing/PrinterSessionTest.h"

namespace orv {
namespace {

using Settings3287Test = test::PrinterSessionTest<>;

// The first field has no key and is taken as the host; the fields after it are key=value pairs.
// Keys match in any case, so "dev=" works like "DEV=". Trimming depends on the key: " PRT7 "
// becomes "PRT7" and " gw.example " loses its blanks, but " 99" keeps its leading one.
TEST_F(Settings3287Test, ConnectionStringKeys) {
    session->SetConnectionString(
        "host.example;dev= PRT7 ;PORT=2323;TRM=IBM-3278-2;EXT=Y;GWIP= gw.example ;GWPORT= 99;GWUSR=u;GWPWD=p;"
        "SSL=Y;HOTSPOTLIST=x");
    EXPECT_EQ(session->GetHost(), "host.example");
    EXPECT_EQ(session->GetDeviceName(), "PRT7") << "trimmed at both ends";
    EXPECT_EQ(session->GetPort(), 2323);
    EXPECT_EQ(session->AttachMode(), TOrvAttachMode::amAssociate);
    EXPECT_EQ(session->GatewayIP(), "gw.example");
    EXPECT_EQ(session->GatewayPort(), " 99") << "not trimmed";
    EXPECT_EQ(session->GatewayUserName(), "u");
    EXPECT_EQ(session->GatewayPassword(), "p");
    EXPECT_FALSE(session->SSL()) << "a key the printer does not know";
    EXPECT_EQ(session->GetTerminalTypeName(), "IBM-3287-1") << "TRM= is ignored";
    // Twelve characters is the length of "host.example", so this pins the host at the front and
    // leaves the rest of the string open.
    EXPECT_EQ(session->GetConnectionString().substr(0, 12), "host.example");
}

// Both calls go to one session. What the second string leaves out must fall back to its default,
// not keep P1 or CP273 from the first, and the unreadable port gives 23 rather than the earlier
// 99.
TEST_F(Settings3287Test, ConnectionStringResetsItsDefaults) {
    session->SetConnectionString("h;DEV=P1;PORT=99;CP=Germany [CP273]");
    session->SetConnectionString("h;EXT=y;PORT=abc");
    EXPECT_EQ(session->GetDeviceName(), "");
    EXPECT_EQ(session->GetPort(), 23) << "a port that is no number";
    EXPECT_EQ(session->CodePage(), "United States [CP037/2]");
    EXPECT_EQ(session->AttachMode(), TOrvAttachMode::amDirect) << "only an exact Y associates";
}

TEST_F(Settings3287Test, ProfileRoundTrip) {
    session->SetDeviceName("PRT9");
    session->SetAttachMode(TOrvAttachMode::amAssociate);
    session->SetPrintToFolder(true);
    session->SetFolder("/var/spool/orv");
    TXMLConnectionType written = NewConnection();
    session->SaveToXml(written);
    // Checks the stored text itself, since a save and a load that agreed on a wrong form would
    // still pass the round trip.
    EXPECT_EQ(written.Printer().GetText("Associate"), "True");

    // A second session is needed because the first already holds the values; here they can come
    // only from the XML.
    auto read = TOrvComApi::Make<TOrv3287>();
    read->LoadFromXml(written);
    EXPECT_EQ(read->GetDeviceName(), "PRT9");
    EXPECT_EQ(read->AttachMode(), TOrvAttachMode::amAssociate);
    EXPECT_TRUE(read->PrintToFolder());
    EXPECT_EQ(read->Folder(), "/var/spool/orv");
    EXPECT_EQ(read->PrinterProfile(), session->PrinterProfile());
}

}  // namespace
}  // namespace orv
