// libFuzzer target for the 5250 data-stream interpreter and the field rebuild. Any host
// records must apply without a fault, keep the screen buffer consistent and never make the
// station send a record beyond the limit.
//
// Input: one settings byte, then steps. A step is a record (operation code, header byte 4,
// a 16-bit data length and the data; with settings bit 4 the bytes go in as they are, header
// included), then an action byte: bit 0 sends the input of the AID in the next byte, bit 1
// rebuilds the field list and reads every row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/fields/HostFields.h"
#include "engine/tn5250/Orv5250Screen.h"
#include "engine/tn5250/Orv5250Stream.h"
#include "tests/support/StreamSetup.h"

namespace {

using namespace orv;

class Input {
public:
    explicit Input(std::span<const std::uint8_t> data) : m_data(data) {}
    bool AtEnd() const { return m_pos >= m_data.size(); }
    std::uint8_t Byte() { return AtEnd() ? 0 : m_data[m_pos++]; }
    std::size_t Length() {
        const std::size_t high = Byte();
        return (high << 8) | Byte();
    }
    std::span<const std::uint8_t> Bytes(std::size_t count) {
        count = std::min(count, m_data.size() - m_pos);
        const auto bytes = m_data.subspan(m_pos, count);
        m_pos += count;
        return bytes;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

// What the station sends: a header whose length matches, data within the limit.
void CheckRecord(std::span<const std::uint8_t> escaped) {
    std::vector<std::uint8_t> record;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        record.push_back(escaped[i]);
        if (escaped[i] == 0xFF) {
            Check(i + 1 < escaped.size() && escaped[i + 1] == 0xFF);
            ++i;
        }
    }
    Check(record.size() >= TOrv5250stream::kHeaderSize);
    Check(record.size() - TOrv5250stream::kHeaderSize <= TOrv5250stream::kMaxRecordData);
    Check(((record[0] << 8) | record[1]) == static_cast<int>(record.size()));
    Check(record[2] == 0x12 && record[3] == 0xA0);
}

void CheckDisplay(const TOrv5250display& d) {
    Check(TOrv5250display::Valid5250Size(d.Rows(), d.Cols()));
    Check(d.CursorPos() >= 0 && d.CursorPos() < d.GetSize());
    Check(d.FieldCount() <= TOrv5250display::kMaxFields);
    for (int k = 1; k <= TOrv5250display::kMaxFields; ++k) {
        if (const auto* entry = d.Field(k)) {
            Check(d.FieldFits(*entry));
            Check(entry->Data.size() == entry->Length + 2u);
        }
    }
    for (int c = 0; c < d.GetSize(); ++c) {
        const int k = d.FieldIndexAt(c);
        Check(k == 0 || d.Field(k) != nullptr);
    }
}

void CheckFields(const THostFields& fields, int cells) {
    for (int i = 0; i < fields.Count(); ++i) {
        const auto field = fields.Items(i);
        Check(field->GetPos() >= 1 && field->Len() >= 1);
        Check(field->GetPos() + field->Len() - 1 <= cells);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(std::span(data, size));
    const std::uint8_t settings = in.Byte();
    const bool wide = settings & 0x08;
    test::Session5250Stream setup(wide ? 27 : 24, wide ? 132 : 80, settings & 0x20 ? 1 : 0);
    TOrv5250stream& stream = setup.stream;
    stream.SetMessageLineBelow(!(settings & 0x01));
    stream.SetReplInvalidCharWithNull(settings & 0x02);
    stream.SetExtendedQuery(settings & 0x04);
    stream.SetSendProc(CheckRecord);
    Orv5250Screen screen;

    while (!in.AtEnd()) {
        if (settings & 0x10) {
            stream.AddData(in.Bytes(in.Length()));
        } else {
            const std::uint8_t opcode = in.Byte();
            const std::uint8_t byte4 = in.Byte();
            stream.AddData(test::Host5250Record(opcode, in.Bytes(in.Length()), byte4));
        }
        stream.ProcessData();
        CheckDisplay(stream.Display5250());

        const std::uint8_t action = in.Byte();
        if (action & 0x01) {
            stream.SetAid(in.Byte());
            stream.SendInput();
            CheckDisplay(stream.Display5250());
        }
        if (action & 0x02) {
            auto fields = THostFields::Create<TORVFields>();
            screen.Rebuild(stream, *fields);
            CheckFields(*fields, stream.Display5250().GetSize());
            for (int row = 1; row <= screen.Rows(); ++row) {
                screen.GetRowText(row, true, true, *fields, *fields, stream.Display5250());
            }
        }
        if (action & 0x04) {
            auto fields = THostFields::Create<TORVFields>();
            Orv5250Screen::WriteNvt(in.Bytes(in.Byte()), action & 0x08, 80, 24, *fields);
        }
    }
    return 0;
}
