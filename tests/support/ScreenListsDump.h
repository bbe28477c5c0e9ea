#pragma once
// Everything a display session shows of its newest screen, as text: the host, edit, joined
// and joined edit lists, the split lists made from the host list, every field's place,
// attributes, colour, links and data, the host list's stream form, the screen rows with and
// without attributes, the cursor and the counters. Tests compare it with a golden file, so
// that a change to how the lists are built cannot change what they hold unnoticed.
//
// ScreenListsGolden compares with the file, or writes it when ORV_REGENERATE_GOLDEN is set
// (on purpose, after a change to what the lists should hold). Header-only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/fields/FieldLists.h"
#include "engine/fields/HostFields.h"
#include "engine/session/OrvComApi.h"
#include "tests/support/HexBytes.h"
#include "tests/support/StreamSetup.h"

namespace orv::test {

// Hex bytes, a run of four or more of one byte as HH*count: highlight planes are long runs.
inline std::string Runs(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t end = i + 1;
        while (end < bytes.size() && bytes[end] == bytes[i]) ++end;
        if (!out.empty()) out.push_back(' ');
        out += Hex(bytes.substr(i, 1));
        if (end - i >= 4) {
            out += "*" + std::to_string(end - i);
        } else {
            for (std::size_t k = i + 1; k < end; ++k) out += " " + Hex(bytes.substr(k, 1));
        }
        i = end;
    }
    return out;
}

inline std::string Runs(std::span<const std::uint8_t> bytes) {
    return Runs(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Printable ASCII as it is, every other byte as \xHH (a run of four or more as \xHH*count).
inline std::string Escaped(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0x20 && b < 0x7F && c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < bytes.size() && bytes[end] == c) ++end;
        const std::size_t run = end - i >= 4 ? end - i : 1;
        out += "\\x" + Hex(bytes.substr(i, 1));
        if (run > 1) out += "*" + std::to_string(run);
        i += run;
    }
    return out;
}

inline void DumpField(std::ostream& out, TOrvField& f) {
    out << "  " << typeid(f).name() << " pos=" << f.GetPos() << " r" << f.Row() << "c" << f.Col() << " len=" << f.Len()
        << " attr=" << std::hex << f.Attr().Bits() << " eab=" << int{f.Eab()} << " byte=" << int{f.GetAttrByte()}
        << "/" << int{f.GetEabByte()} << " color=" << f.GetColor() << " tmpl=" << int{f.Template()} << std::dec
        << " grp=" << f.Group() << " prev=" << f.PreviousPart() << " next=" << f.NextPart()
        << " tab=" << f.TabOrder() << " size=" << int{f.Cols()} << "x" << int{f.Rows()} << " name=" << f.GetName()
        << " data='" << Escaped(f.GetData()) << "' eabs=" << Runs(f.Eabs()) << "\n";
}

inline void DumpList(std::ostream& out, std::string_view title, const THostFields& list) {
    out << " " << title << ": count=" << list.Count() << " cursor=" << list.CursorPos() << " size=" << list.Cols()
        << "x" << list.Rows() << " screen=" << list.ScreenNumber() << " aid='" << list.AidText()
        << "' flags=" << int{list.HeaderFlag1()} << "/" << int{list.HeaderFlag2()} << " set=" << list.FieldsSet()
        << "\n";
    for (const FieldPtr& field : list.Snapshot()) DumpField(out, *field);
}

// The stream form last: writing it sets an empty AID text of the list to a blank.
inline std::string DumpScreen(TOrvComApi& session) {
    std::ostringstream out;
    out << " counter=" << session.ScreenCounter() << " history=" << session.HistoryCount()
        << " empty=" << session.IsScreenEmpty() << " size=" << session.GetCols() << "x" << session.GetRows() << "\n";
    const auto host = session.GetHostFields();
    DumpList(out, "host", *host);
    DumpList(out, "edit", *session.GetEditFields());
    DumpList(out, "joined", *session.GetJoinedFields());
    DumpList(out, "joined edit", *session.GetJoinedEditFields());
    const auto split = THostFields::Create<TORVFields>();
    const auto splitEdit = THostFields::Create<TORVFields>();
    TOrvComApi::SplitFields(*host, *split, *splitEdit);
    DumpList(out, "split", *split);
    DumpList(out, "split edit", *splitEdit);
    for (int row = 1; row <= session.GetRows(); ++row) {
        out << " row " << row << " '" << Escaped(session.GetRowText(row, false, false)) << "'\n";
        out << "  attr " << Runs(session.GetRowText(row, true, true)) << "\n";
    }
    std::stringstream stream;
    host->SaveToStream(stream, false);
    out << " stream " << Runs(stream.str()) << "\n";
    return out.str();
}

// Lines of hex records, as tests/support/demoscreens.py writes them.
inline std::vector<std::vector<std::uint8_t>> ReadHexLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::uint8_t>> records;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) records.push_back(FromHex(line));
    }
    return records;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A session that keeps what it raises and sends instead of reaching a socket, and counts as
// connected (a session without a connection empties its lists on each rebuild).
template <class Session>
class RecordingSession final : public Session {
public:
    using Session::NotifyEvent;
    void NotifyEvent(std::uint8_t code) override {
        m_raised += std::string(m_raised.empty() ? "" : ",") + NotificationName(code);
        if ((code & 0x7F) == ceScreenChanged) ++m_screens;
        Session::NotifyEvent(code);
    }
    int SendBuffer(std::span<const std::uint8_t> bytes) override {
        m_sent.insert(m_sent.end(), bytes.begin(), bytes.end());
        return static_cast<int>(bytes.size());
    }
    void Dump(int, const std::string&, std::span<const std::uint8_t>) override {}
    bool IsConnected() const override { return true; }

    // Feeds one record framed as the host sends it: a line with what it raised and sent,
    // then, when it announced a screen, the screen.
    void Feed(std::span<const std::uint8_t> record, std::ostream& out) {
        m_raised.clear();
        m_sent.clear();
        const int screensBefore = m_screens;
        // As the socket reader does: a block that rebuilt the screen is announced.
        if (this->NewData(Framed(record))) NotifyEvent(static_cast<std::uint8_t>(ceScreenChanged));
        out << "record raised=" << m_raised << " sent=" << Runs(m_sent) << "\n";
        if (m_screens != screensBefore) out << DumpScreen(*this);
    }

private:
    std::string m_raised;
    std::vector<std::uint8_t> m_sent;
    int m_screens = 0;
};

// What a new Session in binary mode makes of records fed one by one (RecordingSession::Feed).
template <class Session>
std::string RecordsTranscript(const std::vector<std::vector<std::uint8_t>>& records) {
    auto session = TOrvComApi::Make<RecordingSession<Session>>();
    session->NewData(BinaryModeOffer());
    std::ostringstream out;
    for (const auto& record : records) session->Feed(record, out);
    return out.str();
}

// The seeds of a fuzz corpus in name order, each as a line "seed NAME" and what transcript
// (a std::string(const std::vector<std::uint8_t>&)) makes of its bytes.
template <class Transcript>
std::string SeedsTranscript(const std::filesystem::path& corpus, Transcript transcript) {
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) seeds.push_back(entry);
    std::sort(seeds.begin(), seeds.end());
    std::string all;
    for (const auto& seed : seeds) all += "seed " + seed.filename().string() + "\n" + transcript(ReadBytes(seed));
    return all;
}

inline void ExpectGolden(const std::string& actual, const std::filesystem::path& golden) {
    if (std::getenv("ORV_REGENERATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden << " is missing; ORV_REGENERATE_GOLDEN=1 writes it";
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (actual == expected) return;
    // The first line that differs, rather than two files of screens.
    std::istringstream a(actual), e(expected);
    std::string lineA, lineE;
    for (int n = 1;; ++n) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreE = static_cast<bool>(std::getline(e, lineE));
        if (!moreA && !moreE) break;
        if (moreA && moreE && lineA == lineE) continue;
        ADD_FAILURE() << golden.filename() << " line " << n << "\n expected: " << (moreE ? lineE : "<end>")
                      << "\n actual:   " << (moreA ? lineA : "<end>");
        return;
    }
}

}  // namespace orv::test
