// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/transfer/TransferSettings.h"

#include "engine/base/TextCase.h"
#include "engine/codepage/OrvTables.h"
#include "platform/Format.h"

#include <array>
#include <span>

namespace orv {

namespace {

// The option text of an enumerated setting; a value no table row names (set by a caller) adds
// nothing.
const char* OptionText(std::span<const char* const> table, std::size_t value) {
    return value < table.size() ? table[value] : "";
}

}  // namespace

void TransferSettings::SetHostCodePage(std::string name) {
    m_hostCodePage = std::move(name);
    // Both tables start as the identity, 0x41 giving 0x41, so nothing of the previous code page
    // remains if the loaders do not know the new name. The name is taken by value, which lets the
    // constructor pass the member's own string.
    for (std::size_t i = 0; i < 256; ++i) m_displayToEbcdic[i] = m_ebcdicToDisplay[i] = static_cast<std::uint8_t>(i);
    LoadDisplayToHost(m_hostCodePage, m_displayToEbcdic);
    LoadHostToDisplay(m_hostCodePage, m_ebcdicToDisplay);
}

std::string TransferSettings::BuildParams() const {
    std::string options;
    if (Binary) options += " BINARY";
    if (Ascii) options += " ASCII";
    if (CrLf) options += " CRLF";
    // Record format and space options describe a file the host is to create, so a receive leaves
    // them out even when they are set.
    if (Direction == ftSend) {
        if (Append) options += " APPEND";
        static constexpr std::array<const char*, 4> kTsoFormats = {"", "(F)", "(V)", "(U)"};
        static constexpr std::array<const char*, 4> kVmFormats = {"", " F", " V", " U"};
        static constexpr std::array<const char*, 4> kUnits = {"", " TRACKS", " CYLINDERS", " AVBLOCK"};
        if (HostKind == hTSO) {
            if (BlkSize > 0) options += Format(" BLKSIZE(%d)", BlkSize);
            // SecSpace counts only beside a primary amount: 5 and 2 give " SPACE(5,2)", 5 and 0
            // give " SPACE(5)", 0 and 2 give nothing.
            if (PrimSpace > 0) {
                options += Format(" SPACE(%d", PrimSpace);
                options += SecSpace > 0 ? Format(",%d)", SecSpace) : std::string(")");
            }
            options += OptionText(kUnits, Units);
            // rfDefault drops LRECL too, whatever LRecl holds.
            if (Recfm != rfDefault) {
                options += std::string(" RECFM") + OptionText(kTsoFormats, Recfm);
                if (LRecl > 0) options += Format(" LRECL(%d)", LRecl);
            }
        } else if (HostKind == hVM && Recfm != rfDefault) {
            options += std::string(" RECFM") + OptionText(kVmFormats, Recfm);
            if (LRecl > 0) options += Format(" LRECL %d", LRecl);
        }
    }
    // Other hosts take the options in parentheses. The default settings give "IND$FILE PUT name
    // (ASCII CRLF RECFM F LRECL 80 ) "; with hTSO they give "IND$FILE PUT name ASCII CRLF RECFM(F)
    // LRECL(80)". Without options no parentheses appear.
    if (HostKind != hTSO && !options.empty()) options = " (" + TrimSpaces(options) + " ) ";
    return Format("%s %s %s%s", FtCommand.c_str(), Direction == ftReceive ? "GET" : "PUT", HostFileName.c_str(),
                  options.c_str());
}

std::string TransferSettings::CommandText(const std::string& params) const {
    // Given params replace the host file name as well as the options, so they must contain both.
    if (params.empty()) return BuildParams();
    return Format("%s %s %s", FtCommand.c_str(), Direction == ftReceive ? "GET" : "PUT", params.c_str());
}

}  // namespace orv
