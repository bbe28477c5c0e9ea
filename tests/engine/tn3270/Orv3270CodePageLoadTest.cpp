// Making a 3270 session loads its code page and builds its lists once: the loads at
// construction, at a terminal type set again and at connect that would make the same tables
// and lists again are left out, and only those.
#include "engine/tn3270/Orv3270E.h"

#include <gtest/gtest.h>

#include <memory>

namespace orv::code_page_load_test {

TEST(CodePageLoad3270Test, ALoadThatWouldChangeNothingKeepsTablesAndLists) {
    const auto session = TOrvComApi::Make<TOrv3270E>();
    const auto lists = session->GetScreenInfo();
    const TranslationTable inbound = session->GetStream()->InboundTable();
    session->SetTerminalTypeName("IBM-3278-2-E");  // the type it has
    EXPECT_EQ(lists, session->GetScreenInfo());
    EXPECT_EQ(inbound, session->GetStream()->InboundTable());
    EXPECT_EQ(24, session->GetHostFields()->Rows());
}

TEST(CodePageLoad3270Test, TablesChangedSinceTheLastLoadAreLoadedAgain) {
    const auto session = TOrvComApi::Make<TOrv3270E>();
    const TranslationTable inbound = session->GetStream()->InboundTable();
    session->GetStream()->InboundTable()[0xC1] = 'z';
    session->SetTerminalTypeName("IBM-3278-2-E");
    EXPECT_EQ(inbound, session->GetStream()->InboundTable());
}

}  // namespace orv::code_page_load_test
