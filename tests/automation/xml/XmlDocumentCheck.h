#pragma once
// Checks that a document the tests wrote is XML 1.0 and follows the document's schema, with
// xmllint (the ISO-8859-1 declaration put in front, as a reader of the 8-bit text would).
#include "engine/profiles/XmlUtils.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace orv::test {

inline ::testing::AssertionResult PassesSchema(const std::string& document) {
    const int input = ChildProcess::TemporaryFileWith(std::string(kXmlDeclaration) + "\r\n" + document);
    ChildProcess lint({"xmllint", "--noout", "--schema", std::string(ORV_TEST_DATA_DIR) + "/xml/orvane.xsd", "-"}, input);
    ::close(input);
    if (!lint.Started()) return ::testing::AssertionFailure() << "xmllint is needed (libxml2-utils): " << lint.Errors();
    if (!lint.Wait(std::chrono::seconds(30))) return ::testing::AssertionFailure() << lint.Describe();
    if (lint.ExitCode() != 0) return ::testing::AssertionFailure() << lint.Errors() << "\n" << document;
    return ::testing::AssertionSuccess();
}

// The document with its timestamp's text replaced by "T", for golden comparisons.
inline std::string WithoutTimestamp(std::string document) {
    const auto open = document.find("<timestamp>");
    const auto close = document.find("</timestamp>");
    if (open == std::string::npos || close == std::string::npos) return document;
    return document.replace(open + 11, close - open - 11, "T");
}

// Text written with "\n" line ends, as the engine writes it, with CR LF.
inline std::string CrLf(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

}  // namespace orv::test
