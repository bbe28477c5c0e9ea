// What both printer sessions share, run on each: no screen, a printer of their own, the
// Telnet keys of their connection strings, the folder settings in the profile and the
// printer editor with its store. What differs is tested in tn3287/ and tn3812/.
#include "printing/PrinterSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/profiles/ConnectionXml.h"
#include "engine/profiles/OrvProfiles.h"
#include "printing/PrinterEditor.h"
#include "printing/tn3287/Orv3287.h"
#include "printing/tn3812/Orv3812.h"
#include "tests/support/Raised.h"
#include "tests/printing/PrinterSessionTest.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

// The typed suite needs a template with the session class as its one parameter; this gives the
// shared fixture the suite's name.
template <class Session>
using PrinterSessionBaseTest = test::PrinterSessionTest<Session>;

using Sessions = ::testing::Types<TOrv3287, TOrv3812>;
TYPED_TEST_SUITE(PrinterSessionBaseTest, Sessions);

TYPED_TEST(PrinterSessionBaseTest, HasNoScreenAndPrintsOnAPrinterOfItsOwn) {
    // The base class depends on the template parameter, so its member is found only through
    // this->. The other tests here begin the same way.
    auto& session = *this->session;
    EXPECT_EQ(session.CodePage(), "United States [CP037/2]");
    EXPECT_EQ(session.XLockDelay(), 0);
    EXPECT_FALSE(session.SendToPrinter());
    EXPECT_FALSE(session.SendAid("ENTER"));
    EXPECT_EQ(session.GetRowText(1, false, false), "");
    EXPECT_TRUE(session.RebuildsPerRecord());
    EXPECT_TRUE(session.Printer().OwnPrinter()) << "a printer object of its own";
    session.SetSendToPrinter(true);
    EXPECT_TRUE(session.SendToPrinter());
}

TYPED_TEST(PrinterSessionBaseTest, ConnectionStringReadsTheTelnetKeysAndResetsTheirDefaults) {
    auto& session = *this->session;
    // Blanks around DEV and GWIP are trimmed, but the gateway port is kept as text, blank
    // included: " 7".
    session.SetConnectionString("h1;DEV= P1 ;PORT=99;CP=Germany [CP273];GWIP= gw ;GWPORT= 7;GWUSR=u;GWPWD=p");
    EXPECT_EQ(session.GetHost(), "h1");
    EXPECT_EQ(session.GetDeviceName(), "P1");
    EXPECT_EQ(session.GetPort(), 99);
    EXPECT_EQ(session.CodePage(), "Germany [CP273]");
    EXPECT_EQ(session.GatewayIP(), "gw");
    EXPECT_EQ(session.GatewayPort(), " 7");
    EXPECT_EQ(session.GatewayUserName(), "u");
    EXPECT_EQ(session.GatewayPassword(), "p");
    // Keys missing from the second string go back to their defaults instead of keeping P1 and
    // CP273 from the first.
    session.SetConnectionString("h2;PORT=abc");
    EXPECT_EQ(session.GetHost(), "h2");
    EXPECT_EQ(session.GetDeviceName(), "");
    EXPECT_EQ(session.GetPort(), 23) << "a port that is no number";
    EXPECT_EQ(session.CodePage(), "United States [CP037/2]");
}

TYPED_TEST(PrinterSessionBaseTest, FolderSettingsSurviveTheProfile) {
    auto& session = *this->session;
    session.SetDeviceName("PRT9");
    session.SetPrintToFolder(true);
    session.SetFolder("/var/spool/orv");
    TXMLConnectionType written = NewConnection();
    session.SaveToXml(written);
    // A new session of the same type, so what it reports after loading can have come only from the
    // XML.
    auto read = TOrvComApi::Make<TypeParam>();
    read->LoadFromXml(written);
    EXPECT_EQ(read->GetDeviceName(), "PRT9");
    EXPECT_TRUE(read->PrintToFolder());
    EXPECT_EQ(read->Folder(), "/var/spool/orv");
    EXPECT_EQ(read->PrinterProfile(), session.PrinterProfile());
}

TYPED_TEST(PrinterSessionBaseTest, PrinterEditorOkStoresTheLayoutPrinter) {
    auto& session = *this->session;
    bool confirm = false;
    SetPrinterEditorForm([&confirm](TOrvPrinter& edited) {
        edited.SetId("edited");
        return confirm;
    });
    EXPECT_FALSE(session.ShowPrinterEditor()) << "cancelled";
    confirm = true;
    // The form has already said OK here; the error comes from storing the layout, which needs a
    // profile store. The cancelled call above never got that far.
    EXPECT_EQ(Raised([&] { session.ShowPrinterEditor(); }), "EOrvException: Property OrvProfiles is empty!");

    TestFolder folder("orv-printer-editor");
    TOrvProfiles store;
    store.SetFileName(folder.Path("p.xml"));
    session.SetOrvProfiles(&store);
    EXPECT_TRUE(session.ShowPrinterEditor());
    // With false as its last argument GetItems gives the names alone, so the Id "edited" does not
    // appear. The layout is stored under the fixed name Printer.
    EXPECT_EQ(store.GetItems("PrinterLayouts", {}, false), std::vector<std::string>{"Printer"});
    SetPrinterEditorForm({});
    // The store is a local and dies before the fixture's session, so the session lets go of it
    // first.
    session.SetOrvProfiles(nullptr);
}

}  // namespace
}  // namespace orv
