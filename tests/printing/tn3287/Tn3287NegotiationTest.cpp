// The printer LU's TN3270E decisions, one row per host subnegotiation: what goes back, and
// what the session learns.
#include "printing/tn3287/Tn3287Negotiation.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using Action = Tn3287Decision::Action;
constexpr auto kDirect = TOrvAttachMode::amDirect;
constexpr auto kAssociate = TOrvAttachMode::amAssociate;

std::string TypeHex() { return test::Hex(std::string("IBM-3287-1")); }

// A row holds the inputs of one ReadTn3287Commands call and the decision expected from it. The
// sentinels "-" and -1 stand for an absent optional, which keeps "nothing learnt" apart from an
// empty name: the two Reject rows expect a name that is present but empty.
struct NegotiationCase {
    const char* name;
    std::string hexIn;  // after the option byte
    std::string device;
    TOrvAttachMode mode;
    // A bit mask in which bit n stands for function code n: 15 offers codes 00 to 03, and 0xFF
    // adds 04 but nothing above it.
    std::uint8_t functions;
    Action action;
    std::string payload;  // hex
    std::string lastLU;   // "-": none learnt
    int functionsAfter;   // -1: unchanged
    std::string error;
};

std::vector<NegotiationCase> Cases() {
    const std::string type = TypeHex();
    // In the replies, 01 before the name asks to connect to it and 00 to associate with it; with
    // no name both are left out. A functions request is answered in the host's order, less what
    // the mask lacks: 03 04 00 09 against 15 gives 03 00. In a functions IS, codes 00 and 02 set
    // bits 0 and 2, hence 0x05, while 01 05 02 gives 0x02 because reading ends at 05.
    return {
        {"SendDirect", "08 02", "PRT1", kDirect, 15, Action::Send, "02 07 " + type + " 01 " + test::Hex(std::string("PRT1")), "-", -1, ""},
        {"SendAssociate", "08 02", "DISP01", kAssociate, 15, Action::Send,
         "02 07 " + type + " 00 " + test::Hex(std::string("DISP01")), "-", -1, ""},
        {"SendWithoutName", "08 02", "", kAssociate, 15, Action::Send, "02 07 " + type, "-", -1, ""},
        {"IsConnect", "02 04 " + type + " 01 " + test::Hex(std::string("LU7")), "", kDirect, 15, Action::Send,
         "03 07 00 01 02 03", "LU7", -1, ""},
        {"IsConnectAskedForSysreq", "02 04 " + type + " 01 " + test::Hex(std::string("LU7")), "", kDirect, 0xFF,
         Action::Send, "03 07 00 01 02 03 04", "LU7", -1, ""},
        {"FunctionsRequestKeepsOrderAndOurs", "03 07 03 04 00 09", "", kDirect, 15, Action::Send, "03 07 03 00", "-", -1, ""},
        {"FunctionsIs", "03 04 00 02", "", kDirect, 15, Action::None, "", "-", 0x05, ""},
        {"FunctionsIsEndsAboveSysreq", "03 04 01 05 02", "", kDirect, 15, Action::None, "", "-", 0x02, ""},
        {"RejectReason", "02 06 05 01", "PRT1", kDirect, 15, Action::Reject, "", "", -1, "Device in use"},
        {"RejectReasonPastTable", "02 06 05 09", "PRT1", kDirect, 15, Action::Reject, "", "", -1, ""},
        {"RejectWithoutReason", "02 06", "PRT1", kDirect, 15, Action::AskAgain, "02 07 " + type, "-", -1, ""},
        {"ScanStopsAtIac", "FF 08 02", "PRT1", kDirect, 15, Action::None, "", "-", -1, ""},
        {"NameCutByIac", "02 04 " + type + " 01 FF", "", kDirect, 15, Action::None, "", "-", -1, ""},
    };
}

class Tn3287Negotiation : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(Tn3287Negotiation, Decides) {
    const NegotiationCase& c = GetParam();
    const auto in = test::FromHex(c.hexIn);
    const Tn3287Decision d = ReadTn3287Commands(in, "IBM-3287-1", c.device, c.mode, c.functions);
    EXPECT_EQ(d.action, c.action);
    // Both sides pass through Hex, so the spacing used in a row's payload does not matter.
    EXPECT_EQ(test::Hex(d.payload), test::Hex(test::FromHex(c.payload)));
    EXPECT_EQ(d.lastLUName.value_or("-"), c.lastLU);
    EXPECT_EQ(d.functions ? int(*d.functions) : -1, c.functionsAfter);
    EXPECT_EQ(d.errorText, c.error);
}

// The row name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Tn3287Negotiation, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The array index is the reason code: code 1 gives "Device in use", the text the RejectReason row
// expects for 05 01. Code 8 is the first past the table and gives an empty text.
TEST(Tn3287RejectText, EveryReasonHasItsText) {
    const char* texts[] = {"Connect partner",     "Device in use",   "Invalid associate", "Invalid device name",
                           "Invalid device type", "Type name error", "Unknown error",     "Unsupported request"};
    for (std::uint8_t code = 0; code < 8; ++code) EXPECT_EQ(PrinterRejectText(code), texts[code]) << int(code);
    EXPECT_EQ(PrinterRejectText(8), "");
}

}  // namespace
}  // namespace orv
