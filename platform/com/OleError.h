#pragma once
// The exception a member throws to fail with a code of its own (a negative HRESULT such as
// 0x800A017D), a message and a help context. Any other exception fails with E_UNEXPECTED.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/com/ComTypes.h"

namespace orv::com {

class OleError : public std::runtime_error {
public:
    OleError(HRESULT code, const std::string& message, std::uint32_t helpContext = 0)
        : std::runtime_error(message), m_code(code), m_helpContext(helpContext) {}
    // The code's own text as the message.
    explicit OleError(HRESULT code);

    HRESULT Code() const { return m_code; }
    std::uint32_t HelpContext() const { return m_helpContext; }

private:
    HRESULT m_code;
    std::uint32_t m_helpContext;
};

}  // namespace orv::com
