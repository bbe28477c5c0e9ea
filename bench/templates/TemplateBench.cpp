// Screen identification by a template folder's rules, and the designer's whole selection
// (a new rule set, the folder scanned, the screen identified, its template loaded).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "engine/fields/HostFields.h"
#include "workbench/templates/IXmlTemplateDesigner.h"
#include "workbench/templates/OrvXmlTemplate.h"

namespace {

using namespace orv;

std::string Name(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "SCREEN %04d", i);
    return text;
}

// count templates of two matches each; only the last one fits the screen Screen(count - 1) shows.
void WriteFolder(const std::filesystem::path& folder, int count) {
    for (int i = 0; i < count; ++i) {
        std::ofstream out(folder / ("T" + std::to_string(i) + ".xtp"), std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<xml-template>\r\n  <rule>\r\n"
            << "    <match text=\"MENU\" row=\"1\" col=\"2\" len=\"4\" />\r\n"
            << "    <match text=\"" << Name(i) << "\" row=\"1\" col=\"30\" len=\"11\" />\r\n  </rule>\r\n  <areas>\r\n"
            << "    <area id=\"1\" tag=\"Title\" top=\"1\" left=\"30\" bottom=\"1\" right=\"40\" type=\"Value\" />\r\n"
            << "    <area id=\"2\" tag=\"Menu\" top=\"1\" left=\"2\" bottom=\"1\" right=\"5\" type=\"Label\" />\r\n"
            << "  </areas>\r\n</xml-template>\r\n";
    }
}

std::shared_ptr<THostFields> Screen(int shown) {
    auto fields = THostFields::Create();
    fields->SetCursorAndSize(1, 80, 24);
    for (int row = 1; row <= 24; ++row) {
        auto field = CreateField<TOrvField>(80, 24);
        field->SetRow(static_cast<std::int16_t>(row));
        field->SetCol(2);
        field->SetLen(78);
        std::string text(78, ' ');
        if (row == 1) text.replace(0, 4, "MENU").replace(28, 11, Name(shown));
        field->PutData(text);
        fields->Add(field);
    }
    return fields;
}

class FixedScreen final : public IXmlTemplateDesigner {
public:
    explicit FixedScreen(std::shared_ptr<THostFields> fields) : m_fields(std::move(fields)) {}
    std::shared_ptr<THostFields> GetFields() override { return m_fields; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}

private:
    std::shared_ptr<THostFields> m_fields;
};

void BM_Template_Identify(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bench::ScratchFolder folder("orv-tpl-identify-");
    WriteFolder(folder.Path(), count);
    const auto screen = Screen(count - 1);
    TOrvXmlRuleSet rules(folder.Path().string());
    if (!rules.Identify(*screen)) state.SkipWithError("the last template does not fit");
    for (auto _ : state) benchmark::DoNotOptimize(rules.Identify(*screen));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("screens");
}
BENCHMARK(BM_Template_Identify)->Arg(10)->Arg(100)->Arg(1000);

void BM_Template_SelectRescan(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bench::ScratchFolder folder("orv-tpl-rescan-");
    WriteFolder(folder.Path(), count);
    FixedScreen screen(Screen(count - 1));
    TOrvXmlTemplate templ(&screen);
    templ.SetFolder(folder.Path().string());
    for (auto _ : state) {
        templ.Clear();
        templ.RecreateRuleSet();
        if (!templ.SelectTemplate()) state.SkipWithError("no template selected");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Template_SelectRescan)->Arg(100);

}  // namespace
