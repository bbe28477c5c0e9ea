// Screen identification by a template folder's rules (templates with tables), the designer's
// whole selection (a new rule set, the folder scanned, the screen identified, its template
// loaded), and the designer's analysis of a whole demo screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "engine/fields/HostFields.h"
#include "templates/IXmlTemplateDesigner.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"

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
            << "    <area id=\"3\" tag=\"Items\" top=\"4\" left=\"2\" bottom=\"20\" right=\"61\" type=\"Table\" "
               "row-tag=\"Item\">\r\n      <header-rows>1</header-rows>\r\n      <columns>\r\n"
            << "        <column title=\"Number\" left=\"2\" />\r\n        <column title=\"Name\" left=\"13\" />\r\n"
            << "        <column title=\"Amount\" left=\"40\" />\r\n      </columns>\r\n    </area>\r\n"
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

struct DemoField {
    int row;
    int col;
    int len;
    bool editable;
    const char* text;
};

// The demo host's customer list.
constexpr DemoField kCustomerList[] = {
    {1, 2, 30, false, "DEMO"},
    {1, 33, 29, false, "Customer Records"},
    {1, 63, 5, false, "User:"},
    {1, 69, 12, false, "JOE"},
    {2, 1, 80, false, ""},
    {3, 2, 21, false, "Position to name . ."},
    {3, 24, 12, true, ""},
    {3, 37, 44, false, ""},
    {4, 1, 80, false, ""},
    {5, 2, 79, false, "Type option, press Enter."},
    {6, 1, 2, false, ""},
    {6, 4, 77, false, "5=Display"},
    {7, 1, 80, false, ""},
    {8, 2, 4, false, "Opt"},
    {8, 7, 74, false, "Number Name                  City             Balance"},
    {9, 1, 1, false, ""},
    {9, 3, 1, true, ""},
    {9, 5, 1, false, ""},
    {9, 7, 74, false, "10001  Abbott, Grace         Leeds           1,250.00"},
    {10, 1, 1, false, ""},
    {10, 3, 1, true, ""},
    {10, 5, 1, false, ""},
    {10, 7, 74, false, "10002  Baker, Tom            Bristol           310.75"},
    {11, 1, 1, false, ""},
    {11, 3, 1, true, ""},
    {11, 5, 1, false, ""},
    {11, 7, 74, false, "10003  Castillo, Ana         Valencia        4,210.00"},
    {12, 1, 1, false, ""},
    {12, 3, 1, true, ""},
    {12, 5, 1, false, ""},
    {12, 7, 74, false, "10004  Dubois, Marc          Lyon                0.00"},
    {13, 1, 1, false, ""},
    {13, 3, 1, true, ""},
    {13, 5, 1, false, ""},
    {13, 7, 74, false, "10005  Eriksen, Lena         Bergen            988.40"},
    {14, 1, 1, false, ""},
    {14, 3, 1, true, ""},
    {14, 5, 1, false, ""},
    {14, 7, 74, false, "10006  Fischer, Jan          Bremen         12,034.10"},
    {15, 1, 1, false, ""},
    {15, 3, 1, true, ""},
    {15, 5, 1, false, ""},
    {15, 7, 74, false, "10007  Garcia, Luis          Sevilla            75.20"},
    {16, 1, 1, false, ""},
    {16, 3, 1, true, ""},
    {16, 5, 1, false, ""},
    {16, 7, 74, false, "10008  Hansen, Ida           Aarhus          2,500.00"},
    {17, 1, 1, false, ""},
    {17, 3, 1, true, ""},
    {17, 5, 1, false, ""},
    {17, 7, 74, false, "10009  Ito, Ken              Osaka             640.00"},
    {18, 1, 1, false, ""},
    {18, 3, 1, true, ""},
    {18, 5, 1, false, ""},
    {18, 7, 74, false, "10010  Jensen, Mia           Odense          1,999.99"},
    {19, 1, 71, false, ""},
    {19, 73, 8, false, "More..."},
    {20, 1, 80, false, ""},
    {21, 1, 80, false, ""},
    {22, 1, 80, false, ""},
    {23, 1, 80, false, ""},
    {24, 2, 79, false, "F3=Back   F7=Backward   F8=Forward"},
};

std::shared_ptr<THostFields> CustomerList() {
    auto fields = THostFields::Create();
    fields->SetCursorAndSize(1, 80, 24);
    for (const DemoField& wanted : kCustomerList) {
        auto field = CreateField<TOrvField>(80, 24);
        field->SetRow(static_cast<std::int16_t>(wanted.row));
        field->SetCol(static_cast<std::int16_t>(wanted.col));
        field->SetLen(static_cast<std::int16_t>(wanted.len));
        field->PutData(wanted.text);
        field->StoreAttr({wanted.editable ? TORVAttrTypes::attUnProtected : TORVAttrTypes::attProtected,
                          TORVAttrTypes::attDisplay});
        fields->Add(field);
    }
    return fields;
}

void BM_Designer_Analyse_24x80(benchmark::State& state) {
    const auto screen = CustomerList();
    TOrvXmlTemplateDesigner designer;
    for (auto _ : state) {
        designer.LoadFields(screen.get());
        designer.AnalyseScreen();
        benchmark::DoNotOptimize(designer.XmlTemplate().Fields().size());
    }
    if (designer.XmlTemplate().Fields().size() < 40) state.SkipWithError("the analysis found too few fields");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("screens");
}
BENCHMARK(BM_Designer_Analyse_24x80);

}  // namespace
