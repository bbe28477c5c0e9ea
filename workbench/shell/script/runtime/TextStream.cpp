#include "workbench/shell/script/runtime/TextStream.h"

#include <algorithm>

#include "platform/AnsiText.h"

namespace orv::script::runtime {

namespace {

enum : com::DISPID {
    kRead = 1, kReadLine, kReadAll, kWrite, kWriteLine, kWriteBlankLines, kSkipLine, kAtEndOfStream, kLine, kClose,
};

constexpr MemberName kStreamMembers[] = {
    {"READ", kRead, true},         {"READLINE", kReadLine, true},   {"READALL", kReadAll, true},
    {"WRITE", kWrite, true},       {"WRITELINE", kWriteLine, true}, {"WRITEBLANKLINES", kWriteBlankLines, true},
    {"SKIPLINE", kSkipLine, true}, {"ATENDOFSTREAM", kAtEndOfStream}, {"LINE", kLine},
    {"CLOSE", kClose, true},
};

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::int32_t kDeviceError = 57;  // "Device I/O error"

}  // namespace

TextStream::TextStream(std::FILE* file, IoMode mode, TextEncoding encoding, bool writeMark)
    : m_file(file), m_mode(mode), m_encoding(encoding) {
    if (writeMark) std::fwrite("\xFF\xFE", 1, 2, m_file);
}

TextStream::~TextStream() {
    if (m_file) std::fclose(m_file);
}

std::span<const MemberName> TextStream::Members() const { return kStreamMembers; }

void TextStream::CheckOpen() const {
    if (!m_file) Raise(rterr::kBadFileName);
}

void TextStream::CheckReading() const {
    CheckOpen();
    if (m_mode != IoMode::Reading) Raise(rterr::kBadFileMode);
}

void TextStream::CheckWriting() const {
    CheckOpen();
    if (m_mode == IoMode::Reading) Raise(rterr::kBadFileMode);
}

bool TextStream::Fill() {
    if (m_ended) return false;
    std::string buffer(kChunk, '\0');
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), m_file);
    if (got == 0) {
        m_ended = true;
        return false;
    }
    // What was handed out goes, so the pending text holds only what is still to be read.
    m_pending.erase(0, m_at);
    m_at = 0;
    const std::string_view bytes(buffer.data(), got);
    if (m_encoding == TextEncoding::Ansi) {
        const std::size_t start = m_pending.size();
        m_pending.resize(start + bytes.size());
        AnsiToUtf16(bytes, m_pending.data() + start);
    } else {
        std::string joined = m_partial + std::string(bytes);
        std::size_t at = 0;
        if (!m_started && joined.size() >= 2 && joined[0] == '\xFF' && joined[1] == '\xFE') at = 2;
        for (; at + 1 < joined.size(); at += 2) {
            m_pending += static_cast<char16_t>(static_cast<unsigned char>(joined[at]) |
                                               (static_cast<unsigned char>(joined[at + 1]) << 8));
        }
        m_partial = joined.substr(at);
    }
    m_started = true;
    return true;
}

bool TextStream::AtEnd() {
    while (m_at == m_pending.size()) {
        if (!Fill()) return true;
    }
    return false;
}

std::u16string TextStream::Take(std::size_t count) {
    while (m_pending.size() - m_at < count && Fill()) {
        if (m_pending.size() - m_at > kMaxTextLength) Raise(rterr::kOutOfMemory);
    }
    const std::size_t length = std::min(count, m_pending.size() - m_at);
    if (length > kMaxTextLength) Raise(rterr::kOutOfMemory);
    std::u16string piece = m_pending.substr(m_at, length);
    m_at += length;
    m_line += static_cast<std::int32_t>(std::count(piece.begin(), piece.end(), u'\n'));
    return piece;
}

std::u16string TextStream::ReadLine() {
    if (AtEnd()) Raise(rterr::kPastEnd);
    std::size_t searched = m_at;
    std::size_t end = std::u16string::npos;
    while ((end = m_pending.find(u'\n', searched)) == std::u16string::npos) {
        searched = m_pending.size();
        if (m_pending.size() - m_at > kMaxTextLength) Raise(rterr::kOutOfMemory);
        const std::size_t kept = m_at;
        if (!Fill()) break;
        searched -= kept - m_at;  // Fill moved the pending text to its start
    }
    const std::size_t stop = end == std::u16string::npos ? m_pending.size() : end;
    if (stop - m_at > kMaxTextLength) Raise(rterr::kOutOfMemory);
    std::u16string line = m_pending.substr(m_at, stop - m_at);
    if (!line.empty() && line.back() == u'\r' && end != std::u16string::npos) line.pop_back();
    m_at = end == std::u16string::npos ? stop : end + 1;
    if (end != std::u16string::npos) ++m_line;
    return line;
}

void TextStream::SkipLine() {
    if (AtEnd()) Raise(rterr::kPastEnd);
    while (true) {
        const std::size_t end = m_pending.find(u'\n', m_at);
        if (end != std::u16string::npos) {
            m_at = end + 1;
            ++m_line;
            return;
        }
        // What is skipped is not kept, however long the line.
        m_at = m_pending.size();
        if (!Fill()) return;
    }
}

void TextStream::Write(std::u16string_view text) {
    std::string bytes;
    if (m_encoding == TextEncoding::Ansi) {
        bytes = Utf16ToAnsi(text);
    } else {
        bytes.reserve(text.size() * 2);
        for (const char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) Raise(kDeviceError);
    m_line += static_cast<std::int32_t>(std::count(text.begin(), text.end(), u'\n'));
}

void TextStream::Close() {
    if (!m_file) return;
    const bool failed = std::fclose(m_file) != 0;
    m_file = nullptr;
    if (failed && m_mode != IoMode::Reading) Raise(kDeviceError);
}

com::Variant TextStream::Run(Call& call) {
    if (call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
    switch (call.id) {
    case kRead: {
        call.Expect(1, 1);
        const std::int32_t count = LongOf(call.args[0]);
        CheckReading();
        if (count < 0) Raise(rterr::kInvalidCall);
        if (AtEnd()) Raise(rterr::kPastEnd);
        return MakeText(Take(static_cast<std::size_t>(count)));
    }
    case kReadLine:
        call.Expect(0, 0);
        CheckReading();
        return MakeText(ReadLine());
    case kReadAll:
        call.Expect(0, 0);
        CheckReading();
        if (AtEnd()) Raise(rterr::kPastEnd);
        return MakeText(Take(kMaxTextLength + 1));
    case kSkipLine:
        call.Expect(0, 0);
        CheckReading();
        SkipLine();
        return {};
    case kAtEndOfStream:
        call.Expect(0, 0);
        CheckReading();
        return com::Variant(AtEnd());
    case kWrite:
        call.Expect(1, 1);
        CheckWriting();
        Write(TextOf(call.args[0]));
        return {};
    case kWriteLine: {
        call.Expect(0, 1);
        CheckWriting();
        std::u16string text = call.Has(0) ? TextOf(call.args[0]) : std::u16string();
        Write(text + u"\r\n");
        return {};
    }
    case kWriteBlankLines: {
        call.Expect(1, 1);
        const std::int32_t count = LongOf(call.args[0]);
        CheckWriting();
        if (count < 0) Raise(rterr::kInvalidCall);
        if (static_cast<std::size_t>(count) > kMaxTextLength / 2) Raise(rterr::kOutOfMemory);
        std::u16string lines;
        for (std::int32_t i = 0; i < count; ++i) lines += u"\r\n";
        Write(lines);
        return {};
    }
    case kLine:
        call.Expect(0, 0);
        CheckOpen();
        return com::Variant(m_line);
    case kClose:
        call.Expect(0, 0);
        Close();
        return {};
    default: throw BadCall{DISP_E_MEMBERNOTFOUND};
    }
}

}  // namespace orv::script::runtime
