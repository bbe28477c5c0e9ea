// The printer's NEW-ENVIRON IS payload, its paper and envelope codes and the start-up
// response texts, with no connection.
#include "printing/tn3812/Tn3812Environ.h"

#include <gtest/gtest.h>

#include <string>


namespace orv {
namespace {

// USERVAR name VALUE value, as the payload spells one variable.
std::string Var(const std::string& name, const std::string& value) { return "\x03" + name + "\x01" + value; }

std::string Payload(const PrinterSettings& settings, const std::string& device = "PRT01") {
    const auto bytes = Build3812EnvironIs(settings, device);
    return {bytes.begin(), bytes.end()};
}

const std::string kNoneByte = "\xFF";

std::string DefaultsPart(const std::string& font = "011", const std::string& transform = "0") {
    return std::string(1, '\0') + Var("IBMRSEED", "") + Var("DEVNAME", "PRT01") + Var("IBMMSGQNAME", "QSYSOPR") +
           Var("IBMMSGQLIB", "*LIBL") + Var("IBMFONT", font) + Var("IBMFORMFEED", "A") + Var("IBMBUFFERSIZE", "768") +
           Var("IBMTRANSFORM", transform);
}

TEST(Tn3812EnvironTest, DefaultsSendNoTransformVariables) {
    EXPECT_EQ(Payload(PrinterSettings{}), DefaultsPart());
}

TEST(Tn3812EnvironTest, TransformVariablesFollowInTheirOrder) {
    PrinterSettings settings;
    settings.IBMTransform = true;
    settings.Model = "*HP4";
    settings.Paper = "*a4";
    settings.Paper2 = "*LETTER";
    settings.Envelope = "*dl";
    settings.WSCSTName = "W1";
    settings.WSCSTLib = "QGPL";
    settings.Ascii889 = true;
    EXPECT_EQ(Payload(settings), DefaultsPart("011", "1") + Var("IBMMFRTYPMDL", "*HP4") + Var("IBMPPRSRC1", "\x04") +
                                     Var("IBMPPRSRC2", std::string("\x02\x01", 2)) + Var("IBMENVELOPE", "\x0D") +
                                     Var("IBMWSCSTNAME", "W1") + Var("IBMWSCSTLIB", "QGPL") + Var("IBMASCII899", "1"));
}

TEST(Tn3812EnvironTest, ValuesOfOneVariable) {
    struct Case {
        const char* name;
        void (*set)(PrinterSettings&);
        std::string variable;  // the variable as sent, in place of its default
        std::string defaultVariable;
    };
    const Case kCases[] = {
        {"font 5", [](PrinterSettings& s) { s.HostFont = "5"; }, Var("IBMFONT", "005"), Var("IBMFONT", "011")},
        {"font 1234", [](PrinterSettings& s) { s.HostFont = "1234"; }, Var("IBMFONT", "234"), Var("IBMFONT", "011")},
        {"continuous", [](PrinterSettings& s) { s.FormFeed = OrvFormFeed::ffContinuous; }, Var("IBMFORMFEED", "C"),
         Var("IBMFORMFEED", "A")},
        {"cut", [](PrinterSettings& s) { s.FormFeed = OrvFormFeed::ffCut; }, Var("IBMFORMFEED", "U"),
         Var("IBMFORMFEED", "A")},
        {"queue *none", [](PrinterSettings& s) { s.MsgQueueName = "*None"; }, Var("IBMMSGQNAME", kNoneByte),
         Var("IBMMSGQNAME", "QSYSOPR")},
        {"library *NONE", [](PrinterSettings& s) { s.MsgQueueLib = "*NONE"; }, Var("IBMMSGQLIB", kNoneByte),
         Var("IBMMSGQLIB", "*LIBL")},
        {"escaped bytes 0 to 3", [](PrinterSettings& s) { s.MsgQueueName = std::string("Q\x00\x03\x04", 4); },
         Var("IBMMSGQNAME", std::string("Q\x02\x00\x02\x03\x04", 6)), Var("IBMMSGQNAME", "QSYSOPR")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PrinterSettings settings;
        c.set(settings);
        std::string expected = DefaultsPart();
        const auto at = expected.find(c.defaultVariable);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, c.defaultVariable.size(), c.variable);
        EXPECT_EQ(Payload(settings), expected);
    }
}

TEST(Tn3812EnvironTest, PaperAndEnvelopeTables) {
    struct Case {
        const char* name;
        int paper;     // -1: not in the table
        int envelope;
    };
    const Case kCases[] = {
        {"*NONE", 255, 255}, {"*mfrtypmdl", 0, 0}, {"*LETTER", 1, -1}, {"*LEGAL", 2, -1},  {"*EXECUTIVE", 3, -1},
        {"*A4", 4, -1},      {"*A5", 5, -1},       {"*B5", 6, 6},       {"*CONT80", 7, -1}, {"*CONT132", 8, -1},
        {"*A3", 14, -1},     {"*B4", 15, -1},      {"*LEDGER", 16, -1}, {"*MONARCH", -1, 9}, {"*NUMBER9", -1, 10},
        {"*NUMBER10", -1, 11}, {"*C5", -1, 12},    {"*DL", -1, 13},     {"A4", -1, -1},     {"", -1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto paper = PaperSourceCode(c.name);
        const auto envelope = EnvelopeCode(c.name);
        EXPECT_EQ(paper ? *paper : -1, c.paper);
        EXPECT_EQ(envelope ? *envelope : -1, c.envelope);
    }
    PrinterSettings settings;
    settings.IBMTransform = true;
    settings.Paper = "A4";  // not a table name: an empty value
    EXPECT_NE(Payload(settings).find(Var("IBMPPRSRC1", "") + "\x03IBMPPRSRC2"), std::string::npos);
}

TEST(Tn3812EnvironTest, StartupResponseTexts) {
    using K = StartupResponse::Kind;
    struct Case {
        const char* code;
        K kind;
        const char* text;
    };
    const Case kCases[] = {
        {"I902", K::Success, "Session successfully started"},
        {"I906", K::Success,
         "Automatic sign-on requested, but not allowed. Session still allowed; a sign-on screen will be coming."},
        {"2702", K::Error, "Device description not found."},
        {"8902", K::Error, "Device not available."},
        {"I904", K::Error, "Source system at incompatible release."},
        {"8999", K::Unknown, ""},
        {"i902", K::Unknown, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        const StartupResponse r = LookUpStartupResponse(c.code);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.text, c.text);
    }
}

}  // namespace
}  // namespace orv
