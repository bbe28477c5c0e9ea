// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/tn3270/Tn3270eNegotiation.h"

#include "engine/base/OrvStrConsts.h"
#include "engine/telnet/TelnetCodes.h"

namespace orv {
namespace {

using telnet::kIac;
constexpr std::uint8_t kRejectReasonCount = 8;

bool IsNameByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7F; }

// The run of name bytes from `pos`; `pos` ends after it.
std::string ReadName(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    std::string name;
    while (pos < bytes.size() && IsNameByte(bytes[pos])) name += static_cast<char>(bytes[pos++]);
    return name;
}

bool Has(std::span<const std::uint8_t> bytes, std::size_t pos, std::uint8_t value) {
    return pos < bytes.size() && bytes[pos] == value;
}

Tn3270eDecision SendPayload(std::vector<std::uint8_t> payload) {
    Tn3270eDecision decision;
    decision.action = Tn3270eDecision::Action::Send;
    decision.payload = std::move(payload);
    return decision;
}

Tn3270eDecision Rejected(std::span<const std::uint8_t> bytes, std::size_t reasonPos) {
    // A reject without its reason byte is taken as the table's "Unknown error".
    const std::uint8_t reason = reasonPos < bytes.size() ? bytes[reasonPos] : 6;
    Tn3270eDecision decision;
    decision.action = reason == tn3270e::kReasonInvalidDeviceName ? Tn3270eDecision::Action::FallBack
                                                                   : Tn3270eDecision::Action::Abort;
    decision.lastLUName = std::string();
    decision.errorText = RejectReasonText(reason);
    return decision;
}

}  // namespace

std::vector<std::uint8_t> DeviceTypeRequest(std::string_view terminalTypeName, std::string_view deviceName,
                                            std::uint8_t attach) {
    std::vector<std::uint8_t> payload = {tn3270e::kDeviceType, tn3270e::kRequest};
    payload.insert(payload.end(), terminalTypeName.begin(), terminalTypeName.end());
    if (!deviceName.empty()) {
        payload.push_back(attach);
        payload.insert(payload.end(), deviceName.begin(), deviceName.end());
    }
    return payload;
}

std::vector<std::uint8_t> FunctionsRequest(std::uint8_t functions) {
    std::vector<std::uint8_t> payload = {tn3270e::kFunctions, tn3270e::kRequest};
    for (std::uint8_t code = 0; code < 8; ++code) {
        if (functions & (1u << code)) payload.push_back(code);
    }
    return payload;
}

std::string RejectReasonText(std::uint8_t reason) {
    if (reason >= kRejectReasonCount) return GetMessageText(OrvMessage::RejectUnknownError);
    return GetMessageText(static_cast<OrvMessage>(static_cast<int>(OrvMessage::RejectConnectPartner) + reason));
}

Tn3270eDecision ReadTn3270eCommands(std::span<const std::uint8_t> commands, std::string_view terminalTypeName,
                                    std::string_view deviceName, std::uint8_t functions) {
    std::size_t pos = 0;
    while (pos < commands.size()) {
        const std::uint8_t command = commands[pos];
        if (command == kIac) break;
        if (command == tn3270e::kSend && Has(commands, pos + 1, tn3270e::kDeviceType)) {
            return SendPayload(DeviceTypeRequest(terminalTypeName, deviceName));
        }
        if (command == tn3270e::kDeviceType && Has(commands, pos + 1, tn3270e::kIs)) {
            // The confirmed type is not used; the CONNECT name after it is.
            pos += 2;
            ReadName(commands, pos);
            continue;
        }
        if (command == tn3270e::kConnect) {
            ++pos;
            Tn3270eDecision decision = SendPayload(FunctionsRequest(functions));
            decision.lastLUName = ReadName(commands, pos);
            return decision;
        }
        if (command == tn3270e::kDeviceType && Has(commands, pos + 1, tn3270e::kReject) &&
            Has(commands, pos + 2, tn3270e::kReason)) {
            return Rejected(commands, pos + 3);
        }
        if (command == tn3270e::kFunctions && Has(commands, pos + 1, tn3270e::kRequest)) {
            // The host's list, in its order, less the codes this session does not offer.
            std::vector<std::uint8_t> payload = {tn3270e::kFunctions, tn3270e::kRequest};
            for (std::size_t i = pos + 2; i < commands.size() && commands[i] != kIac; ++i) {
                if (commands[i] < 8 && (functions & (1u << commands[i]))) payload.push_back(commands[i]);
            }
            return SendPayload(std::move(payload));
        }
        if (command == tn3270e::kFunctions && Has(commands, pos + 1, tn3270e::kIs)) {
            std::uint8_t agreed = 0;
            for (std::size_t i = pos + 2; i < commands.size() && commands[i] <= tn3270e::kHighestFunction; ++i) {
                agreed |= static_cast<std::uint8_t>(1u << commands[i]);
            }
            Tn3270eDecision decision;
            decision.functions = agreed;
            return decision;
        }
        ++pos;
    }
    return {};
}

}  // namespace orv
