// libFuzzer target for a template folder's files. The first byte chooses the reader: 0 the
// rule texts of a template file, 1 those of a page's leading comment, anything else the
// template loader over a 24 x 80 screen. Rules that were extracted either parse as a rule
// document or are refused, and identify a screen or raise the rule error; a template either
// loads or raises the template error, and what it then writes loads again and its document
// is well-formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/fields/HostFields.h"
#include "engine/profiles/XmlUtils.h"
#include "templates/IXmlTemplateDesigner.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace {

using namespace orv;

class Screen final : public IXmlTemplateDesigner {
public:
    Screen() : m_fields(THostFields::Create()) {
        m_fields->SetCursorAndSize(1, 80, 24);
        auto field = CreateField<TOrvField>(80, 24);
        field->SetRow(1);
        field->SetCol(2);
        field->SetLen(20);
        field->PutData("MAIN MENU  Total 3");
        m_fields->Add(field);
    }
    std::shared_ptr<THostFields> GetFields() override { return m_fields; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}

private:
    std::shared_ptr<THostFields> m_fields;
};

void Rules(std::string_view text, const char* fileName) {
    const std::string rules = TOrvXmlRuleSet::ExtractRules(text, fileName);
    pugi::xml_document document;
    if (!ParseXmlText(document, "<ruleset>" + rules + "</ruleset>")) return;
    TOrvXmlRuleSet set("/nonexistent-template-folder");
    set.SplitRules(rules, fileName);
}

void Template(std::string_view bytes) {
    Screen screen;
    TOrvXmlTemplate templ(&screen);
    pugi::xml_document document;
    if (!ParseXmlText(document, DecodeTemplateBytes(std::string(bytes)))) return;
    try {
        templ.FromXmlDocument(document, "fuzz.xtp");
    } catch (const ETemplateError&) {
        return;
    }
    std::string xml;
    try {
        xml = templ.GetXml();
    } catch (const EParameterError&) {
        return;  // an area below the screen's last row
    }
    pugi::xml_document output;
    if (!ParseXmlText(output, xml)) std::abort();
    const std::string written = WriteXmlText(*templ.ToXmlDocument());
    pugi::xml_document again;
    if (!ParseXmlText(again, written)) std::abort();
    TOrvXmlTemplate reread(&screen);
    reread.FromXmlDocument(again, "written.xtp");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 0) {
        Rules(text, "Main.xtp");
    } else if (data[0] == 1) {
        Rules(text, "page.htm");
    } else {
        Template(text);
    }
    return 0;
}
