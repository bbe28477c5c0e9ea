#pragma once
// A text file opened by Scripting.FileSystemObject: read line by line or in pieces, or written
// (the lines end with CR LF, as the language writes them). Text is 8-bit Windows-1252
// (TristateFalse, the default) or UTF-16 little-endian with its byte-order mark
// (TristateTrue). Reading ends a line at LF and drops a CR before it; Line counts the line
// breaks read or written, from 1.
//
// What one call reads is bounded by kMaxTextLength ("Out of memory" past it): a line, a
// Read(n) or a ReadAll never holds more, whatever the file's size; SkipLine skips a line of
// any length. Errors are the language's:
// "Bad file mode" for a read on a stream opened for writing and the other way round, "Input
// past end of file" for a read at the end, "Bad file name or number" after Close.
#include <cstdio>
#include <string>

#include "workbench/shell/script/runtime/RuntimeObject.h"

namespace orv::script::runtime {

enum class IoMode { Reading = 1, Writing = 2, Appending = 8 };
enum class TextEncoding { Ansi, Unicode };

class TextStream final : public RuntimeObject {
public:
    // Takes the open file; `writeMark`: a new Unicode file, which starts with its mark.
    TextStream(std::FILE* file, IoMode mode, TextEncoding encoding, bool writeMark);
    ~TextStream() override;

protected:
    std::string_view ClassName() const override { return "TextStream"; }
    std::span<const MemberName> Members() const override;
    com::Variant Run(Call& call) override;

private:
    void CheckOpen() const;
    void CheckReading() const;
    void CheckWriting() const;
    // Reads another piece of the file into m_pending; false at its end.
    bool Fill();
    bool AtEnd();
    // Up to `count` characters; with `toEnd`, all that is left.
    std::u16string Take(std::size_t count);
    std::u16string ReadLine();
    void SkipLine();
    void Write(std::u16string_view text);
    void Close();

    std::FILE* m_file;
    IoMode m_mode;
    TextEncoding m_encoding;
    std::u16string m_pending;   // read and not yet handed out, from m_at
    std::size_t m_at = 0;
    std::string m_partial;      // a UTF-16 unit's first byte, read without its second
    bool m_started = false;     // the first bytes (a mark) were looked at
    bool m_ended = false;
    std::int32_t m_line = 1;
};

}  // namespace orv::script::runtime
