#pragma once
// The attention keys, once: each key's number (ORVXAID), its names and aliases with the
// readers that know each spelling, its "@" mnemonics, and its 3270 and 5250 AID bytes. The
// readers differ on purpose (the 3270 session knows "PA01", the 5250 session "PAGE-UP", the
// session base neither), and each answer below keeps exactly the spellings its reader took.
// Pure functions over constant tables; safe from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The test request a keyboard map may send; beyond the published numbering, which ends at 39.
inline constexpr std::uint8_t kTestRequestKey = 41;

// Who reads a key's name or mnemonic; a spelling or mnemonic carries the set of its readers.
enum class KeyReader : std::uint8_t {
    Names = 1,        // AidNameToCode: hotspot texts and COM clients
    Braces = 2,       // the session base's "{NAME}" tokens and the AID name it records
    Session3270 = 4,  // the 3270 session's SendAid names and "@" mnemonics
    Session5250 = 8,  // the 5250 session's SendAid names and "@" mnemonics
    Emulator = 16,    // the emulator's "{NAME}" tokens and "@" mnemonics
    Recorded = 32,    // the name a display session records as the AID sent ("PF01")
    Keyboard = 64,    // the codes of keyboard-map functions that go to the host ("PgDown")
    Model = 128,      // a host-application model's screen actions ("PF01", "PAGE-DOWN") and the
                      // "@" mnemonics its virtual session plays ("@v", "@A@L")
};

// The attention-key number of a spelling the reader knows, ignoring ASCII case.
std::optional<std::uint8_t> AttentionKeyNumber(std::string_view name, KeyReader reader);
// The reader's name of a key number: the first spelling it knows; empty when none.
std::string_view AttentionKeyName(std::uint8_t number, KeyReader reader);
// The name of a key number that every session's SendAid takes ("ENTER", "PF1"); empty when
// none.
std::string AidName(std::uint8_t number);
// Every spelling the reader knows, keys in number order.
std::vector<std::string_view> AttentionKeySpellings(KeyReader reader);
// The key of an "@" c mnemonic the reader knows (case kept).
std::optional<std::uint8_t> MnemonicKeyNumber(char mnemonic, KeyReader reader);
// The key of an "@A@" c mnemonic the reader knows ("@A@H" SYSREQ); without a reader, the one
// the display sessions and the emulator know (SYSREQ and ATTN).
std::optional<std::uint8_t> AlternateMnemonicKeyNumber(char mnemonic, KeyReader reader);
std::optional<std::uint8_t> AlternateMnemonicKeyNumber(char mnemonic);
// The reader's mnemonic of a key number: "@" c, or "@A@" c after the alternate prefix
// ("@E", "@A@H"); empty when it has none.
std::string AttentionKeyMnemonic(std::uint8_t number, KeyReader reader);
// The AID byte of the inbound record; none for keys without one (ATTN and SYSREQ on 3270,
// SYSREQ and RESET everywhere, numbers no key has).
std::optional<std::uint8_t> Aid3270Byte(std::uint8_t number);
std::optional<std::uint8_t> Aid5250Byte(std::uint8_t number);

}  // namespace orv
