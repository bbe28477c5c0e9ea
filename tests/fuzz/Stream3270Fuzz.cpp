// libFuzzer target for the 3270 data-stream interpreter. The first input byte picks the
// stream's settings; the rest is host records separated by FF EF (as IAC EOR would end
// them). Each record is applied by two streams set up as a session sets them up, one fed
// whole and one fed in pieces whose sizes come from the record; both must end with the same
// screen and send the same bytes. A flag bit follows each record with an attention key (Read
// Modified). At the end the field list is rebuilt from the screen and every row read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/fields/HostFields.h"
#include "engine/tn3270/Orv3270ScreenCopy.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "tests/support/StreamSetup.h"

namespace {

using namespace orv;

constexpr std::uint8_t kAids[4] = {0x7D, 0x6C, 0x6D, 0x7E};  // ENTER, PA1, CLEAR, selector pen

class Harness {
public:
    explicit Harness(std::uint8_t flags) : m_setup(27, 132), m_stream(m_setup.stream) {
        m_stream.SetHeaderMode(flags & 0x01);
        m_stream.SetEnableGE(flags & 0x02);
        if (flags & 0x04) {
            m_stream.SetFtHandler([](std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply) {
                length = static_cast<int>(std::min(data.size(), reply.size()));
                std::copy_n(data.begin(), length, reply.begin());
            });
        }
        m_stream.SetFtReplyDelay(std::chrono::milliseconds(0));
        m_stream.SetSendProc([this](std::span<const std::uint8_t> record) {
            m_story.append(record.begin(), record.end());
            m_story.push_back('|');
        });
        m_stream.SetEventProc([this](NotificationCode code) { m_story.push_back(static_cast<char>('a' + code)); });
    }

    void Apply(std::span<const std::uint8_t> record, bool pieces) {
        if (!pieces) {
            m_stream.AddData(record);
        } else {
            std::size_t offset = 0;
            while (offset < record.size()) {
                const std::size_t piece = std::min<std::size_t>(record[offset] % 7 + 1, record.size() - offset);
                m_stream.AddData(record.subspan(offset, piece));
                offset += piece;
            }
        }
        m_story.push_back(m_stream.ProcessData() == RecordStatus::Applied ? 'A' : 'D');
        Check();
    }

    void Attention(std::uint8_t aid) {
        m_stream.Display3270().WriteFieldText(m_stream.Display3270().CursorPos(), 3, "X\xFF");
        m_stream.SetAid(aid);
        m_stream.SendInput();
        Check();
    }

    std::string Snapshot() {
        auto& display = m_stream.Display3270();
        display.ResolveFlags();
        std::string text = m_story;
        for (int plane = 0; plane < TOrvdisplay::kPlaneCount; ++plane) {
            const auto cells = display.Plane(plane);
            text.append(cells.begin(), cells.begin() + display.GetSize());
        }
        return text + std::to_string(display.CursorPos()) + m_stream.GetStatusText();
    }

    void Rebuild() {
        auto& display = m_stream.Display3270();
        const int size = display.GetSize();
        m_copy.Take(display);
        const auto fields = THostFields::Create<TORVFields>();
        m_copy.FillFields(*fields);
        for (int i = 0; i < fields->Count(); ++i) {
            const auto field = fields->Items(i);
            if (field->GetPos() < 1 || field->GetPos() + field->Len() > size + 1) std::abort();
        }
        for (int row = 1; row <= display.Rows(); ++row) {
            if (m_copy.GetRowText(row, true, true).size() != static_cast<std::size_t>(2 * display.Cols())) std::abort();
        }
    }

private:
    void Check() {
        auto& display = m_stream.Display3270();
        const int size = display.GetSize();
        if (size < 1 || size > TOrvdisplay::kMaxCells || size != display.Rows() * display.Cols()) std::abort();
        if (display.CursorPos() < 0 || display.CursorPos() >= size) std::abort();
        if (m_stream.PendingCount() != 0) std::abort();
    }

    test::Session3270Stream m_setup;
    TOrv3270stream& m_stream;
    Orv3270ScreenCopy m_copy;
    std::string m_story;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::span<const std::uint8_t> input(data + 1, size - 1);

    Harness whole(flags);
    Harness pieces(flags);
    while (!input.empty()) {
        std::size_t end = 0;
        while (end < input.size() && !(input[end] == 0xFF && end + 1 < input.size() && input[end + 1] == 0xEF)) ++end;
        const auto record = input.first(end);
        whole.Apply(record, false);
        pieces.Apply(record, true);
        if (flags & 0x08) {
            const std::uint8_t aid = kAids[(flags >> 4) & 3];
            whole.Attention(aid);
            pieces.Attention(aid);
        }
        input = input.subspan(std::min(input.size(), end + 2));
    }
    if (whole.Snapshot() != pieces.Snapshot()) std::abort();
    whole.Rebuild();
    return 0;
}
