/*
 * Holds the 3270 control's out-of-line members. Terminal type and SOCKS settings pass to the
 * current engine session, while the printer control is created on first request through the
 * library's class table and then kept.
 */
#include "activex/ORV3270X.h"

#include <string>
#include <string_view>

#include "activex/OrvLibClasses.h"

namespace orv::activex {
namespace {

constexpr std::int32_t kLastTerminalType = orvlib::tt3278m5E;
constexpr std::string_view kPrinterClass = "Orv3287X";

}  // namespace

orvlib::ORV3270XTT TORV3270X::GetTerminalType() {
    return static_cast<orvlib::ORV3270XTT>(Current().TerminalType());
}

void TORV3270X::SetTerminalType(orvlib::ORV3270XTT value) {
    CheckEnumValue(value, 0, kLastTerminalType);
    Current().SetTerminalType(static_cast<TOrv3270TerminalType>(value));
}

void TORV3270X::SetSocksInfo(std::int32_t iVersion, const std::string& sHost, std::int32_t iPort,
                             const std::string& sUserId, const std::string& sPassword) {
    ApplySocksInfo(Current().GetSocksInfo(), iVersion, sHost, iPort, sUserId, sPassword);
}

com::ComPtr<com::IDispatch> TORV3270X::GetPrinter() {
    // An empty reference given to SetPrinter clears the member, so the next call here makes a new
    // control.
    if (m_printer) return m_printer;
    for (const LibraryClass& row : OrvLibClassTable()) {
        if (std::string_view(row.name) != kPrinterClass || !row.create) continue;
        com::ComPtr<com::IDispatch> made;
        const com::HRESULT asked = row.create(nullptr)->QueryInterface(com::IID_IDispatch, reinterpret_cast<void**>(made.Out()));
        if (Failed(asked)) throw com::OleError(asked);
        // Stored only once QueryInterface has succeeded, so a failed attempt leaves nothing held
        // and the next call tries again.
        m_printer = made;
        return m_printer;
    }
    throw com::OleError(CLASS_E_CLASSNOTAVAILABLE, "The class " + std::string(kPrinterClass) + " is not available");
}

}  // namespace orv::activex
