#pragma once
// Screens and a designer for template tests, and the check that a text is well-formed XML.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/fields/HostFields.h"
#include "tests/automation/hotspots/HotspotTestSupport.h"
#include "templates/IXmlTemplateDesigner.h"

namespace orv::test {

// A designer that only hands out its screen and counts repaints.
class ScreenDesigner final : public IXmlTemplateDesigner {
public:
    explicit ScreenDesigner(std::shared_ptr<THostFields> fields) : m_fields(std::move(fields)) {}
    std::shared_ptr<THostFields> GetFields() override { return m_fields; }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    void Invalidate() override { ++repaints; }
    void SetFields(std::shared_ptr<THostFields> fields) { m_fields = std::move(fields); }

    int updates = 0;
    int repaints = 0;

private:
    std::shared_ptr<THostFields> m_fields;
};

// A screen whose rows are the given texts (one field a row, padded to the width).
inline std::shared_ptr<THostFields> RowsScreen(const std::vector<std::string>& rows, int cols = 80, int height = 24) {
    std::vector<ScreenField> fields;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string text = rows[i];
        text.resize(static_cast<std::size_t>(cols), ' ');
        fields.push_back({static_cast<int>(i) + 1, 1, text});
    }
    return MakeScreen(fields, cols, height);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// xmllint's verdict on the text as an ISO-8859-1 document.
inline ::testing::AssertionResult WellFormed(const std::string& text, const std::filesystem::path& scratch) {
    const auto file = scratch / "wellformed.xml";
    std::string document = text;
    if (document.rfind("<?xml", 0) != 0) document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + document;
    WriteBytes(file.string(), document);
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) return ::testing::AssertionFailure() << "xmllint refuses: " << text;
    return ::testing::AssertionSuccess();
}

}  // namespace orv::test
