/*
 * Scans one TN3270E subnegotiation from left to right and returns at the first command that calls
 * for a decision. A confirmed device type is only skipped, and bytes that fit no rule are stepped
 * over one at a time. No state is kept between calls: the caller passes in the names, the mode and
 * the functions, and applies the result.
 */
#include "printing/tn3287/Tn3287Negotiation.h"

#include "engine/telnet/TelnetCodes.h"
#include "engine/tn3270/Tn3270eNegotiation.h"

namespace orv {
namespace {

using telnet::kIac;
constexpr std::uint8_t kRejectReasons = 8;  // "Connect partner" .. "Unsupported request"
constexpr std::uint8_t kKnownFunctions = 0x1F;  // codes 0 (BIND-IMAGE) to 4 (SYSREQ)

// The scan: each position is read through here, so that no rule reads past the end or
// past the IAC that ends the subnegotiation.
class Commands {
public:
    explicit Commands(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
            if (m_bytes[i] == kIac) {
                m_bytes = m_bytes.first(i);
                break;
            }
        }
    }
    std::size_t size() const { return m_bytes.size(); }
    bool Is(std::size_t i, std::uint8_t value) const { return i < m_bytes.size() && m_bytes[i] == value; }
    // Unlike Is, this does not test i, so callers compare it with size() first.
    std::uint8_t operator[](std::size_t i) const { return m_bytes[i]; }

private:
    // A view and no copy: the caller's bytes must outlive it.
    std::span<const std::uint8_t> m_bytes;
};

Tn3287Decision SendPayload(std::vector<std::uint8_t> payload) {
    Tn3287Decision decision;
    decision.action = Tn3287Decision::Action::Send;
    decision.payload = std::move(payload);
    return decision;
}

// Answers a request with the part of the host's list that is also in functions, in the host's
// order. With functions 15 (bits 0 to 3), a list of 0, 2, 4 is answered with 0, 2.
std::vector<std::uint8_t> ListedFunctions(const Commands& in, std::size_t from, std::uint8_t functions) {
    std::vector<std::uint8_t> payload{tn3270e::kFunctions, tn3270e::kRequest};
    for (std::size_t i = from; i < in.size(); ++i) {
        const std::uint8_t code = in[i];
        // The range test comes first because shifting by a code of 32 or more would be undefined.
        if (code <= tn3270e::kHighestFunction && (functions & (1u << code))) payload.push_back(code);
    }
    return payload;
}

// Turns the list into a bit set: codes 0 and 2 give 1 + 4 = 5, an empty list gives 0. The first
// code above the highest ends the list, where ListedFunctions would skip it.
std::uint8_t FunctionsIs(const Commands& in, std::size_t from) {
    std::uint8_t functions = 0;
    for (std::size_t i = from; i < in.size() && in[i] <= tn3270e::kHighestFunction; ++i) {
        functions = static_cast<std::uint8_t>(functions | (1u << in[i]));
    }
    return functions;
}

Tn3287Decision Rejected(const Commands& in, std::size_t i, std::string_view typeName) {
    Tn3287Decision decision;
    // From i the bytes are DEVICE-TYPE, REJECT, REASON and the code. If the code is cut off, the
    // reject counts as one without a reason.
    if (in.Is(i + 2, tn3270e::kReason) && i + 3 < in.size()) {
        decision.action = Tn3287Decision::Action::Reject;
        decision.errorText = PrinterRejectText(in[i + 3]);
        // Set, though empty, so that the session clears the name it had.
        decision.lastLUName = std::string();
        return decision;
    }
    decision.action = Tn3287Decision::Action::AskAgain;
    decision.payload = PrinterDeviceTypeRequest(typeName, {}, TOrvAttachMode::amDirect);
    return decision;
}

}  // namespace

std::vector<std::uint8_t> PrinterDeviceTypeRequest(std::string_view typeName, std::string_view deviceName,
                                                   TOrvAttachMode mode) {
    return DeviceTypeRequest(typeName, deviceName,
                             mode == TOrvAttachMode::amAssociate ? tn3270e::kAssociate : tn3270e::kConnect);
}

std::string PrinterRejectText(std::uint8_t reason) {
    return reason < kRejectReasons ? RejectReasonText(reason) : std::string();
}

Tn3287Decision ReadTn3287Commands(std::span<const std::uint8_t> bytes, std::string_view typeName,
                                  std::string_view deviceName, TOrvAttachMode mode, std::uint8_t functions) {
    const Commands in(bytes);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::uint8_t b = in[i];
        if (b == tn3270e::kSend && in.Is(i + 1, tn3270e::kDeviceType)) {
            return SendPayload(PrinterDeviceTypeRequest(typeName, deviceName, mode));
        }
        if (b == tn3270e::kDeviceType && in.Is(i + 1, tn3270e::kIs)) {
            // The device type the server confirms is read over; its CONNECT follows.
            i += 2;
            while (i < in.size() && in[i] >= 32 && in[i] <= 127) ++i;
            // The loop's own increment follows, so this step back makes it land on the byte after
            // the type. If IS was the last byte, i returns to it and the loop ends.
            --i;
            continue;
        }
        // Asking for a byte of 32 or more next keeps a lone command code from giving an empty
        // name.
        if ((b == tn3270e::kConnect || b == tn3270e::kAssociate) && i + 1 < in.size() && in[i + 1] >= 32) {
            std::string name;
            for (std::size_t k = i + 1; k < in.size() && in[k] >= 32; ++k) name.push_back(static_cast<char>(in[k]));
            // The mask drops bits without a known code: 255 would be requested as 31.
            Tn3287Decision decision = SendPayload(FunctionsRequest(functions & kKnownFunctions));
            decision.lastLUName = std::move(name);
            return decision;
        }
        if (b == tn3270e::kDeviceType && in.Is(i + 1, tn3270e::kReject)) return Rejected(in, i, typeName);
        if (b == tn3270e::kFunctions && in.Is(i + 1, tn3270e::kRequest)) {
            return SendPayload(ListedFunctions(in, i + 2, functions));
        }
        // The action stays None: the host's final set is taken over without an answer.
        if (b == tn3270e::kFunctions && in.Is(i + 1, tn3270e::kIs)) {
            Tn3287Decision decision;
            decision.functions = FunctionsIs(in, i + 2);
            return decision;
        }
    }
    return {};
}

}  // namespace orv
