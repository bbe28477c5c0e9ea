// Pages per second through the SCS interpreter: a full 66 x 132 page as a host prints a
// report, with its formats, tabbed columns, NL line ends and one overstruck (underlined)
// line, converted as a printer session converts it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/codepage/OrvTables.h"
#include "printing/OrvScsDataStream.h"

namespace {

using namespace orv;

constexpr int kLines = 66;
constexpr int kColumns = 132;

std::vector<std::uint8_t> Page() {
    TranslationTable toHost{};
    LoadDisplayToHost("CP037/2", toHost);
    const auto ebcdic = [&](const std::string& text) {
        std::vector<std::uint8_t> bytes;
        for (const char c : text)
            bytes.push_back(toHost[static_cast<unsigned char>(c)]);
        return bytes;
    };
    // SHF: MPP 132, margins 1 and 132, a tab stop every 12 columns; SVF: 66 lines.
    std::vector<std::uint8_t> page = {0x2B, 0xC1, 14, kColumns, 1, kColumns};
    for (int stop = 13; stop < kColumns; stop += 12)
        page.push_back(static_cast<std::uint8_t>(stop));
    page[2] = static_cast<std::uint8_t>(page.size() - 2);
    for (const std::uint8_t b : {0x2B, 0xC2, 0x04, kLines, 0x01, kLines})
        page.push_back(b);
    for (int line = 1; line <= kLines; ++line) {
        for (int column = 0; column < kColumns / 12; ++column) {
            const auto field = ebcdic("R" + std::to_string(line) + "C" + std::to_string(column) + " AMOUNT");
            page.insert(page.end(), field.begin(), field.end());
            page.push_back(0x05);  // HT
        }
        if (line == 3) {
            // Underline what was written: back to column 1, then a pass of underscores.
            for (const std::uint8_t b : {0x34, 0xC0, 0x01})
                page.push_back(b);
            const auto rule = ebcdic(std::string(kColumns, '_'));
            page.insert(page.end(), rule.begin(), rule.end());
        }
        page.push_back(0x15);  // NL
    }
    page.push_back(0x0C);  // FF
    return page;
}

void BM_Scs_Page_66x132(benchmark::State& state) {
    TranslationTable table{};
    LoadHostToDisplay("CP037/2", table);
    const auto page = Page();
    TOrvScsDataStream scs;
    scs.SetTranslationTable(&table);
    std::size_t textBytes = 0;
    for (auto _ : state) {
        scs.SetBottomMargin(kLines);
        const auto out = scs.Process(page, 0, false);
        textBytes += out.Text.size();
        benchmark::DoNotOptimize(out.Text.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["text_bytes_per_page"] =
        benchmark::Counter(static_cast<double>(textBytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Scs_Page_66x132);

}  // namespace
