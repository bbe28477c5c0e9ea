#include "engine/tn3270/Orv3270Aid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/base/TextCase.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

namespace orv {
namespace {

constexpr std::array<std::uint8_t, 24> kPfAids = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
                                                  0xF9, 0x7A, 0x7B, 0x7C, 0xC1, 0xC2, 0xC3, 0xC4,
                                                  0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C};
constexpr std::array<std::uint8_t, 3> kPaAids = {0x6C, 0x6E, 0x6B};

constexpr std::array<std::string_view, 24> kPfNames = {
    "PF01", "PF02", "PF03", "PF04", "PF05", "PF06", "PF07", "PF08", "PF09", "PF10", "PF11", "PF12",
    "PF13", "PF14", "PF15", "PF16", "PF17", "PF18", "PF19", "PF20", "PF21", "PF22", "PF23", "PF24"};
constexpr std::array<std::string_view, 3> kPaNames = {"PA1", "PA2", "PA3"};

// The number after a "PF" or "PA" prefix, in 1 ... highest; one or two digits, a leading
// zero only before a single digit ("PF01", never "PF010").
std::optional<int> KeyNumber(std::string_view digits, int highest) {
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const int value = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    if (value < 1 || value > highest) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Orv3270AidInfo> AidOfNumber(int number) {
    using namespace aid3270;
    if (number == kEnter) return Orv3270AidInfo{"ENTER", 0x7D};
    if (number == kClear) return Orv3270AidInfo{"CLEAR", 0x6D};
    if (number == kAttn) return Orv3270AidInfo{"ATTN", std::nullopt};
    if (number == kSysReq) return Orv3270AidInfo{"SYSREQ", std::nullopt};
    if (number >= kPf1 && number <= kPf24) {
        const auto i = static_cast<std::size_t>(number - kPf1);
        return Orv3270AidInfo{kPfNames[i], kPfAids[i]};
    }
    if (number >= kPa1 && number <= kPa3) {
        const auto i = static_cast<std::size_t>(number - kPa1);
        return Orv3270AidInfo{kPaNames[i], kPaAids[i]};
    }
    if (number == kReset) return Orv3270AidInfo{"RESET", std::nullopt};
    if (number == kSelectorPenAttn) return Orv3270AidInfo{"SELECTORPENATTN", 0x7E};
    return std::nullopt;
}

int AidNumberFromName(std::string_view name) {
    using namespace aid3270;
    const std::string upper = UpperAscii(name);
    const std::string_view key = upper;
    if (key == "ENTER") return kEnter;
    if (key == "CLEAR") return kClear;
    if (key == "ATTN") return kAttn;
    if (key == "SYSREQ") return kSysReq;
    if (key == "RESET") return kReset;
    if (key == "NOOP") return kNoop;
    if (key == "SELECTORPENATTN") return kSelectorPenAttn;
    if (key.starts_with("PF")) {
        if (const auto n = KeyNumber(key.substr(2), kPf24 - kPf1 + 1)) return kPf1 + *n - 1;
    }
    if (key.starts_with("PA")) {
        if (const auto n = KeyNumber(key.substr(2), kPa3 - kPa1 + 1)) return kPa1 + *n - 1;
    }
    throw EParameterError(GetMessageText(OrvMessage::InvalidAidKey));
}

std::optional<int> MnemonicAidNumber(char mnemonic) {
    using namespace aid3270;
    if (mnemonic == 'E') return kEnter;
    if (mnemonic == 'C') return kClear;
    if (mnemonic >= '1' && mnemonic <= '9') return kPf1 + (mnemonic - '1');
    if (mnemonic >= 'a' && mnemonic <= 'o') return kPf1 + 9 + (mnemonic - 'a');
    if (mnemonic >= 'x' && mnemonic <= 'z') return kPa1 + (mnemonic - 'x');
    return std::nullopt;
}

}  // namespace orv
