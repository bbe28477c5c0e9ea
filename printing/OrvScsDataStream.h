#pragma once
// SCS print data (EBCDIC text with SNA character string controls) to plain text pages:
// lines end with CR LF, pages with a form feed byte or with padding line ends, and
// overstruck text comes out as passes over one line separated by a lone CR.
//
// The page state (formats, tab stops, line and column, the layers of the pending line)
// lives on from one Process call to the next; owners call Reset at the start of a document.
// Host input never makes it throw: unknown controls print a blank or are logged, values
// out of range fall back to defaults, and a control sequence cut off by the end of the
// input is left unconsumed for the owner to hand back with its next data.
//
// Threads: no lock; one owner feeds it from one thread at a time. The translation table
// handed to SetTranslationTable must outlive the interpreter or be replaced first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/codepage/OrvCodePageData.h"
#include "printing/OrvDataStreamProcessor.h"

namespace orv {

class TOrvScsDataStream final : public TOrvDataStreamProcessor {
public:
    static constexpr int kMaxPrintPosition = 1024;  // print positions a line buffer holds
    static constexpr int kMaxPageLines = 256;       // lines a vertical format can name
    // Overstrike passes kept apart on one line; a hostile stream of backward moves must
    // not grow memory without end, so later passes land on the top layer.
    static constexpr std::size_t kMaxOverstrikeLayers = 16;

    TOrvScsDataStream();

    // One blank layer, default horizontal and vertical formats, line 1, column 1.
    void Reset();
    // Bottom margin := n, raising the page length to n when it is shorter.
    void SetBottomMargin(int n);
    // 1 to 256 are kept; anything else gives 256.
    void SetMaxPageLength(int n);
    // 1 to 1024 are kept; anything else gives 1024.
    void SetMaxPrintPosition(int n);

    // True (the default): a page ends with the byte 12. False: with line ends up to the
    // page length.
    bool UseFormFeedChar() const { return m_useFormFeedChar; }
    void SetUseFormFeedChar(bool value) { m_useFormFeedChar = value; }

    // The owner's host-to-display table (not owned); none means the process-wide table,
    // read once at the start of each Process. Named Get.. because the type has the plain name.
    const TranslationTable* GetTranslationTable() const { return m_translationTable; }
    void SetTranslationTable(const TranslationTable* table) { m_translationTable = table; }

    // Interprets input from start on. With flush, a pending line goes out without a line
    // end, so the text ends where the printer's carriage stands.
    ProcessOutput Process(std::span<const std::uint8_t> input, std::size_t start, bool flush) override;

private:
    struct Input;
    struct Layer {
        std::array<std::uint8_t, kMaxPrintPosition + 1> cells;  // index 0 unused
        int high = 0;                                            // last position written, 0 = blank
    };

    bool Step(Input& in, const TranslationTable& table);
    bool ControlSequence(Input& in);
    bool PresentationPosition(Input& in);
    bool SetHorizontalFormat(Input& in);
    bool SetVerticalFormat(Input& in);
    bool Transparent(Input& in);

    void PutChar(std::uint8_t c);
    void EndLine(bool resetColumn, bool lineEnd);
    void EndPage();
    void NewLayer();
    void LineEnds(std::int64_t count);
    void HorizontalTab();
    void VerticalTab();
    void AbsoluteVertical(int n);
    void ResetHorizontalFormat();
    void ResetVerticalFormat();

    bool m_useFormFeedChar = true;
    const TranslationTable* m_translationTable = nullptr;

    std::vector<Layer> m_layers;  // the first m_layerCount are in use; the rest stay blank for reuse
    std::size_t m_layerCount = 1;
    bool m_layerLimitLogged = false;  // once per line
    std::array<bool, kMaxPrintPosition + 1> m_horizontalTabs{};
    std::array<bool, kMaxPageLines + 1> m_verticalTabs{};

    int m_maxPrintPosition = kMaxPrintPosition;
    int m_leftMargin = 1;
    int m_maxPageLength = 1;
    int m_topMargin = 1;
    int m_bottomMargin = 1;
    int m_column = 1;
    std::int64_t m_line = 1;  // counts on through line ends that no page end follows
    bool m_linePending = false;

    std::string m_output;
};

}  // namespace orv
