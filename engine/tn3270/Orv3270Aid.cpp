/*
 * Answers the 3270 session's attention-key lookups through the shared key functions, choosing for
 * each the KeyReader whose keys apply.
 */
#include "engine/tn3270/Orv3270Aid.h"

#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"

namespace orv {

std::optional<Orv3270AidInfo> AidOfNumber(int number) {
    // Checked before the cast to one byte, which would turn 257 into key 1.
    if (number <= 0 || number > 0xFF) return std::nullopt;
    const auto key = static_cast<std::uint8_t>(number);
    // Session3270 decides whether the key exists; the name returned is the Recorded one.
    if (AttentionKeyName(key, KeyReader::Session3270).empty()) return std::nullopt;
    return Orv3270AidInfo{AttentionKeyName(key, KeyReader::Recorded), Aid3270Byte(key)};
}

int AidNumberFromName(std::string_view name) {
    if (const auto number = AttentionKeyNumber(name, KeyReader::Session3270)) return *number;
    throw EParameterError(GetMessageText(OrvMessage::InvalidAidKey));
}

std::optional<int> MnemonicAidNumber(char mnemonic) {
    if (const auto number = MnemonicKeyNumber(mnemonic, KeyReader::Session3270)) return *number;
    return std::nullopt;
}

}  // namespace orv
