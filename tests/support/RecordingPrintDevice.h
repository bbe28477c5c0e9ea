#pragma once
// A print device with fixed metrics that records what is drawn, for layout tests. Every
// byte is Size pixels wide and 2 x Size high (a fixed-pitch font), 100 pixels an inch, a
// page of 800 x 1000 pixels upright. Queues, the PostScript answer and failures are set
// by the test. Header-only.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "printing/DeviceModeBlock.h"
#include "printing/PrintDevice.h"

namespace orv::test {

class RecordingPrintDevice final : public PrintDevice {
public:
    struct Draw {
        int page;
        int x;
        int y;
        char ch;
        int size = 0;       // the font's points and weight when it was drawn
        bool bold = false;
    };

    explicit RecordingPrintDevice(std::vector<std::string> printers = {"Office", "Lab"}, bool postScript = false)
        : m_printers(std::move(printers)), m_postScript(postScript) {
        if (!m_printers.empty()) SelectPrinter(m_printers.front());
    }

    // Settings of the test.
    void SetFailEndJob(bool fail) { m_failEndJob = fail; }
    void SetPostScript(bool postScript) { m_postScript = postScript; }
    // Characters of face are percent of Size wide (and high twice that) instead of Size.
    void SetFaceWidth(const std::string& face, int percent) { m_faceWidths[face] = percent; }

    // What happened, in order: "begin TITLE raw=0|1 file=F", "page", "end", "abort",
    // "raw BYTES"; characters are in Draws().
    const std::vector<std::string>& Events() const { return m_events; }
    const std::vector<Draw>& Draws() const { return m_draws; }
    int Pages() const { return m_page; }
    const PrintJob& LastJob() const { return m_job; }
    const PrintFont& CurrentFont() const { return m_font; }

    // One page's text: a line per distinct y, top down, as "y:text" with each character at
    // column x / Size; a later character over an earlier one replaces it.
    std::vector<std::string> PageLines(int page) const {
        std::map<int, std::string> lines;
        for (const auto& d : m_draws) {
            if (d.page != page) continue;
            auto& line = lines[d.y];
            const auto column = static_cast<std::size_t>(d.x / CharWidth());
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column] = d.ch;
        }
        std::vector<std::string> out;
        for (const auto& [y, text] : lines) out.push_back(std::to_string(y) + ":" + text);
        return out;
    }

    std::vector<std::string> Printers() override { return m_printers; }
    std::string SelectedPrinter() override { return m_selected; }
    bool SelectPrinter(const std::string& name) override {
        if (std::find(m_printers.begin(), m_printers.end(), name) == m_printers.end()) return false;
        m_selected = name;
        auto& block = m_blocks[name];
        if (block.empty()) block = MakeDeviceMode(name, 0, kPaperLetter, 1);
        return true;
    }
    std::vector<std::uint8_t> DeviceMode() override {
        return m_selected.empty() ? std::vector<std::uint8_t>{} : m_blocks[m_selected];
    }
    void SetDeviceMode(std::span<const std::uint8_t> block) override {
        if (!m_selected.empty()) m_blocks[m_selected].assign(block.begin(), block.end());
    }
    int Orientation() override { return DeviceModeOrientation(DeviceMode()).value_or(0); }
    void SetOrientation(int orientation) override {
        if (!m_selected.empty()) SetDeviceModeOrientation(m_blocks[m_selected], orientation);
    }
    int PageWidth() override { return Orientation() == 0 ? 800 : 1000; }
    int PageHeight() override { return Orientation() == 0 ? 1000 : 800; }
    int DpiX() override { return 100; }
    int DpiY() override { return 100; }
    void SetFont(const PrintFont& font) override { m_font = font; }
    TextExtent MeasureText(std::string_view text) override {
        const auto width = static_cast<long long>(text.size()) * CharWidth();
        return {static_cast<int>(std::min<long long>(width, 1'000'000'000)), 2 * CharWidth()};
    }
    TextExtent Metrics() override { return {CharWidth(), 2 * CharWidth()}; }
    void BeginJob(const PrintJob& job) override {
        if (m_printing) throw PrintDeviceError("job open");
        m_printing = true;
        m_job = job;
        m_page = 1;
        m_events.push_back("begin " + job.Title + " raw=" + (job.Raw ? "1" : "0") + " file=" + job.OutputFile);
    }
    void NewPage() override {
        if (!m_printing) throw PrintDeviceError("no job");
        ++m_page;
        m_events.push_back("page");
    }
    void EndJob() override {
        if (!m_printing) throw PrintDeviceError("no job");
        m_printing = false;
        m_events.push_back("end");
        if (m_failEndJob) throw PrintDeviceError("not taken");
    }
    void AbortJob() override {
        m_printing = false;
        m_events.push_back("abort");
    }
    bool Printing() override { return m_printing; }
    void DrawChar(int x, int y, std::uint8_t ch) override {
        if (!m_printing || m_job.Raw) throw PrintDeviceError("no page");
        m_draws.push_back({m_page, x, y, static_cast<char>(ch), m_font.Size, m_font.Bold});
    }
    bool SupportsPostScript() override { return m_postScript; }
    bool WriteRaw(std::span<const std::uint8_t> bytes) override {
        if (!m_printing || !m_job.Raw) return false;
        m_events.push_back("raw " + std::string(bytes.begin(), bytes.end()));
        return true;
    }

private:
    // Bounded, so that sizes from a settings record cannot overflow the measurements.
    int CharWidth() const {
        const auto width = m_faceWidths.find(m_font.Name);
        const int size = std::clamp(m_font.Size, 0, 1000);
        return width == m_faceWidths.end() ? size : size * std::clamp(width->second, 1, 1000) / 100;
    }

    std::vector<std::string> m_printers;
    std::map<std::string, std::vector<std::uint8_t>> m_blocks;
    std::map<std::string, int> m_faceWidths;
    std::string m_selected;
    bool m_postScript = false;
    bool m_failEndJob = false;
    bool m_printing = false;
    PrintJob m_job;
    PrintFont m_font;
    int m_page = 0;
    std::vector<std::string> m_events;
    std::vector<Draw> m_draws;
};

}  // namespace orv::test
