// libFuzzer target for the SCS interpreter. Any print data must convert without a fault,
// every call must consume all but a cut control sequence, and the text must not depend on
// where the data was cut: fed in pieces (each with the unconsumed tail in front) it must
// equal the text of the whole.
//
// Input: a flags byte (bit 0 form feed byte, bit 1 print position from the next byte times
// 5, bit 2 page length from the byte after), the bottom margin, a piece length, then data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/codepage/OrvTables.h"
#include "printing/OrvScsDataStream.h"

namespace {

using namespace orv;

// The longest sequence a call can leave unconsumed: TRN, its count and 255 bytes.
constexpr std::size_t kLongestSequence = 257;

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Settings {
    bool formFeedChar;
    int printPosition;  // 0 = not set
    int pageLength;     // 0 = not set
    int bottomMargin;
};

void Configure(TOrvScsDataStream& scs, const Settings& s, const TranslationTable& table) {
    scs.SetTranslationTable(&table);
    scs.SetUseFormFeedChar(s.formFeedChar);
    if (s.printPosition != 0)
        scs.SetMaxPrintPosition(s.printPosition);
    if (s.pageLength != 0)
        scs.SetMaxPageLength(s.pageLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5)
        return 0;
    static const TranslationTable table = ProcessHostToDisplay();
    const Settings settings{(data[0] & 1) != 0, (data[0] & 2) ? data[1] * 5 - 5 : 0,
                            (data[0] & 4) ? data[2] - 1 : 0, data[3]};
    const std::size_t piece = data[4] == 0 ? 1 : data[4];
    const std::span<const std::uint8_t> job(data + 5, size - 5);

    TOrvScsDataStream whole;
    Configure(whole, settings, table);
    whole.SetBottomMargin(settings.bottomMargin);
    const auto all = whole.Process(job, 0, true);
    Check(all.Stop <= job.size() && job.size() - all.Stop <= kLongestSequence);

    TOrvScsDataStream pieces;
    Configure(pieces, settings, table);
    // Once only: a bottom margin set again before a later piece would undo a host SVF, and
    // the text would then depend on the cut for a reason outside the interpreter.
    pieces.SetBottomMargin(settings.bottomMargin);
    std::string text;
    std::vector<std::uint8_t> pending;
    for (std::size_t at = 0; at < job.size() || at == 0; at += piece) {
        const std::size_t end = std::min(job.size(), at + piece);
        pending.insert(pending.end(), job.begin() + static_cast<std::ptrdiff_t>(at),
                       job.begin() + static_cast<std::ptrdiff_t>(end));
        const auto out = pieces.Process(pending, 0, end == job.size());
        Check(out.Stop <= pending.size() && pending.size() - out.Stop <= kLongestSequence);
        text += out.Text;
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(out.Stop));
        if (end == job.size())
            break;
    }
    Check(text == all.Text);
    return 0;
}
