// The dump viewer's reading: a 50 MB data log (dumps as the engine writes them, one of 1 MB
// among many of a few hundred bytes) split into lines and indexed, and its largest entry
// shown and decoded into replay bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "workbench/shell/DumpFile.h"

namespace {

void AppendDump(std::string& out, const char* title, std::size_t size) {
    const std::string rule = std::string(77, '=') + "\r\n";
    out += rule;
    char header[96];
    std::snprintf(header, sizeof header, "T:10.11.12.131 I:00042 %s: %zu BYTES\r\n", title, size);
    out += header;
    out += rule;
    out += "ADDRESS  | 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | 0123456789ABCDEF\r\n";
    out += rule;
    char line[96];
    for (std::size_t at = 0; at < size; at += 16) {
        const auto b = static_cast<unsigned>(at & 0xF0);
        std::snprintf(line, sizeof line,
                      "%08zX | %02X 40 C1 C2 FF 11 40 40 1D F0 C8 C5 D3 D3 D6 %02X | ..ABC..  .0HELLO.\r\n", at, b, b);
        out += line;
    }
    out += rule + "\r\n";
}

const std::string& FiftyMegabytes() {
    static const std::string text = [] {
        std::string out;
        out.reserve(51u << 20);
        AppendDump(out, "DATA STREAM RECEIVED (EBCDIC)", 1u << 20);
        while (out.size() < (50u << 20)) {
            AppendDump(out, "TN STREAM RECEIVED (EBCDIC)", 20);
            AppendDump(out, "DATA STREAM RECEIVED (EBCDIC)", 400);
            AppendDump(out, "DATA STREAM SENT (EBCDIC)", 96);
        }
        return out;
    }();
    return text;
}

void BM_DumpFile_Index(benchmark::State& state) {
    const std::string& text = FiftyMegabytes();
    for (auto _ : state) {
        orv::DumpFile file(text);
        const auto entries = file.IndexEntries();
        const orv::TDetailDump* largest = &entries.front();
        for (const orv::TDetailDump& entry : entries)
            if (entry.LastLine - entry.FirstLine > largest->LastLine - largest->FirstLine) largest = &entry;
        const orv::ShownEntry shown = file.ShowEntry(*largest);
        benchmark::DoNotOptimize(shown.Bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DumpFile_Index)->Unit(benchmark::kMillisecond);

}  // namespace
