/*
 * Feeds TN3270E commands to ReadTn3270eCommands and checks the decision it returns: an action, a
 * reply payload, function bits, an LU name and an error text. The tests go from the device type
 * through the functions to rejects, and end with bytes the reader skips or stops at. Commands and
 * expected payloads are bare, without the telnet framing around them.
 */
#include "engine/tn3270/Tn3270eNegotiation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;
using Action = Tn3270eDecision::Action;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An empty device means no device name, so the reply then has no CONNECT part.
Tn3270eDecision Read(const Bytes& commands, const std::string& device = "",
                     std::uint8_t functions = tn3270e::kDefaultFunctions) {
    return ReadTn3270eCommands(commands, "IBM-3278-2-E", device, functions);
}

TEST(Tn3270eNegotiationTest, SendDeviceTypeIsAnsweredWithTheRequestWithOrWithoutADeviceName) {
    const Bytes send = {tn3270e::kSend, tn3270e::kDeviceType};
    const Tn3270eDecision named = Read(send, "LU01");
    EXPECT_EQ(named.action, Action::Send);
    EXPECT_EQ(named.payload, Concat({{0x02, 0x07}, Text("IBM-3278-2-E"), {0x01}, Text("LU01")}));
    const Tn3270eDecision unnamed = Read(send);
    EXPECT_EQ(unnamed.payload, Concat({{0x02, 0x07}, Text("IBM-3278-2-E")}));
    // The name is unset here, not empty; a reject gives an empty one.
    EXPECT_FALSE(unnamed.lastLUName);
}

TEST(Tn3270eNegotiationTest, DeviceTypeIsKeepsTheConnectNameAndAsksForTheFunctions) {
    const Tn3270eDecision decision = Read(Concat({{0x02, 0x04}, Text("IBM-3278-2-E"), {0x01}, Text("TCP00042")}));
    EXPECT_EQ(decision.action, Action::Send);
    EXPECT_EQ(decision.lastLUName, "TCP00042");
    // 29: BIND-IMAGE, RESPONSES, SCS-CTL-CODES, SYSREQ.
    EXPECT_EQ(decision.payload, (Bytes{0x03, 0x07, 0x00, 0x02, 0x03, 0x04}));
}

TEST(Tn3270eNegotiationTest, FunctionsRequestIsAnsweredWithTheListedCodesThisSessionOffers) {
    // Codes 04 and 00 are in the default mask 29 and come back in the host's order; 01 is not in
    // it and is passed over without ending the list.
    const Tn3270eDecision decision = Read({0x03, 0x07, 0x04, 0x01, 0x00, 0x09, 0xC8});
    EXPECT_EQ(decision.action, Action::Send);
    EXPECT_EQ(decision.payload, (Bytes{0x03, 0x07, 0x04, 0x00}));
}

TEST(Tn3270eNegotiationTest, FunctionsIsSetsTheFunctionsUpToTheFirstUnknownCode) {
    struct Case {
        Bytes commands;
        std::uint8_t functions;
    };
    // Code n sets bit n: 00 and 02 give 1 + 4 = 0x05, and an empty list gives 0. In the last row
    // 04 gives 0x10 and the unknown 05 ends the list, so the 00 after it adds nothing.
    const Case cases[] = {
        {{0x03, 0x04, 0x00, 0x02}, 0x05},
        {{0x03, 0x04}, 0x00},
        {{0x03, 0x04, 0x04, 0x05, 0x00}, 0x10},
    };
    for (const Case& c : cases) {
        const Tn3270eDecision decision = Read(c.commands);
        EXPECT_EQ(decision.action, Action::None);
        EXPECT_EQ(decision.functions, c.functions);
    }
}

TEST(Tn3270eNegotiationTest, AReasonThreeRejectFallsBackAndTheOthersAbortWithTheirTexts) {
    const char* texts[] = {"Connect partner",     "Device in use",   "Invalid associate", "Invalid device name",
                           "Invalid device type", "Type name error", "Unknown error",     "Unsupported request"};
    // The reason is the index into texts, so the array must stay in code order.
    for (std::uint8_t reason = 0; reason < 8; ++reason) {
        const Tn3270eDecision decision = Read({0x02, 0x06, 0x05, reason});
        EXPECT_EQ(decision.action, reason == 3 ? Action::FallBack : Action::Abort) << int(reason);
        EXPECT_EQ(decision.errorText, texts[reason]);
        EXPECT_EQ(decision.lastLUName, "");
    }
}

TEST(Tn3270eNegotiationTest, AReasonOutsideTheTableOrMissingIsAnUnknownError) {
    // One past the last reason, the largest byte, and a command that ends before its reason.
    for (const Bytes& commands : {Bytes{0x02, 0x06, 0x05, 0x08}, Bytes{0x02, 0x06, 0x05, 0xFF}, Bytes{0x02, 0x06, 0x05}}) {
        const Tn3270eDecision decision = Read(commands);
        EXPECT_EQ(decision.action, Action::Abort);
        EXPECT_EQ(decision.errorText, "Unknown error");
    }
}

TEST(Tn3270eNegotiationTest, UnknownBytesAreSkippedAndIacEndsTheReading) {
    // 09 and the pair 02 07 get no reply, and the 08 02 after them is still answered. On the next
    // line FF comes first, so 08 02 is not reached.
    EXPECT_EQ(Read({0x09, 0x02, 0x07, 0x08, 0x02}).payload, Concat({{0x02, 0x07}, Text("IBM-3278-2-E")}));
    EXPECT_EQ(Read({0xFF, 0x08, 0x02}).action, Action::None);
    EXPECT_EQ(Read({}).action, Action::None);
    // A CONNECT name stops at the first byte that is not printable.
    EXPECT_EQ(Read({0x01, 'L', 'U', 0x00, 'X'}).lastLUName, "LU");
}

}  // namespace
}  // namespace orv
