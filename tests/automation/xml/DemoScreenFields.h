/*
 * Turns two views of one host's screen into lists of ShownField: S3270Fields runs s3270 against a
 * port and parses its buffer dump, while DocumentFields walks the elements of a parsed document.
 * Both cut trailing blanks and NULs through TrimEnd, so padding can't make two equal fields
 * differ. A test can compare the lists with ==, and the stream operator makes a mismatch readable.
 */
#pragma once
// The fields of a 24 x 80 screen as s3270 reads them from a host and as an OUTPUT document
// lists them, in one form, so that the two can be compared.
#include "automation/xml/OrvXMLScreen.h"
#include "automation/xml/OrvXmlScreenXml.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orv::test {

struct ShownField {
    int row;
    int col;
    bool prot;
    bool intense;
    bool hidden;
    bool numeric;
    std::string text;
    bool operator==(const ShownField&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownField& f) {
    return out << "R" << f.row << "C" << f.col << (f.prot ? " prot" : "") << (f.intense ? " intense" : "")
               << (f.hidden ? " hidden" : "") << (f.numeric ? " numeric" : "") << " \"" << f.text << "\"";
}

inline std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// The fields of s3270's ReadBuffer(Ascii) of a 24 × 80 screen: "SF(c0=XX,...)" starts a field
// at the next cell, any other cell is a character in hexadecimal.
inline std::vector<ShownField> S3270Fields(std::uint16_t port) {
    // Wait holds ReadBuffer back until the host has sent a screen with an input field; without it
    // the dump could be taken from an empty screen.
    const std::string commands = "Connect(127.0.0.1:" + std::to_string(port) +
                                 ")\nWait(10,InputField)\nReadBuffer(Ascii)\nDisconnect()\nQuit()\n";
    const int input = ChildProcess::TemporaryFileWith(commands);
    ChildProcess s3270({"s3270", "-model", "3278-2"}, input);
    ::close(input);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
    // after a failure the parsing still runs on whatever output there is.
    EXPECT_TRUE(s3270.Started()) << "s3270 is needed (tools/deps installs it): " << s3270.Errors();
    EXPECT_TRUE(s3270.Wait(std::chrono::seconds(30))) << s3270.Describe();
    std::vector<ShownField> fields;
    std::istringstream lines(s3270.Output());
    // Counts on across the rows without a reset, so it is the buffer address and a field may run
    // over a row's end.
    int cell = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("data: ", 0) != 0) continue;
        std::istringstream cells(line.substr(6));
        for (std::string token; cells >> token; ++cell) {
            if (token.rfind("SF(", 0) == 0) {
                const auto at = token.find("c0=");
                // For example c0=e8 has 0x20 set and 0x08 under the 0x0C mask: protected and
                // intense, not numeric.
                const int attr = at == std::string::npos ? 0 : std::stoi(token.substr(at + 3, 2), nullptr, 16);
                // The field starts after its attribute cell: an attribute in cell 79 gives row 2
                // column 1, and one in the last cell, 1919, wraps to row 1 column 1.
                const int start = (cell + 1) % 1920;
                fields.push_back({start / 80 + 1, start % 80 + 1, (attr & 0x20) != 0, (attr & 0x0C) == 0x08,
                                  (attr & 0x0C) == 0x0C, (attr & 0x10) != 0, ""});
            } else if (!fields.empty()) {
                // Cells ahead of the first attribute go into no field, but still count toward the
                // position.
                const int code = std::stoi(token, nullptr, 16);
                fields.back().text += code == 0 ? ' ' : static_cast<char>(code);
            }
        }
    }
    for (auto& f : fields) f.text = TrimEnd(f.text);
    return fields;
}

inline std::vector<ShownField> DocumentFields(const std::string& document) {
    const TXMLORVANEType root = ParseOrvaneDocument(document);
    const TXMLFieldsType elements = root.Screen().Fields();
    std::vector<ShownField> fields;
    for (std::size_t i = 0; i < elements.Count(); ++i) {
        const TXMLFieldType field = elements.Items(i);
        const auto position = ParseFieldPositionName(field.GetPositionName());
        const TXMLAttrType attr = field.Attr();
        fields.push_back({position->first, position->second, attr.GetText("prot") == "y", attr.GetText("intense") == "y",
                          attr.GetText("display") == "n", attr.GetText("numeric") == "y", TrimEnd(field.Value().NodeValue())});
    }
    return fields;
}

}  // namespace orv::test
