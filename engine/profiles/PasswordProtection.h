#pragma once
// Protection of the passwords a session keeps in its profile (gateway, TLS certificate,
// SOCKS proxy, 5250 sign-on), so that no profile file holds them in clear.
//
// Protected form: kProtectedPrefix followed by the base64 text of nonce (12 bytes),
// ciphertext (kPasswordBlockSize bytes) and tag (16 bytes) of AES-256-GCM. The plaintext
// is the password in a zero-filled block of kPasswordBlockSize bytes, which hides its
// length; characters beyond the block are dropped and the password reads back up to its
// first zero byte. The cipher key is HKDF-SHA256 of the protection key.
//
// Protection key: kProtectionKeyLength characters, the default key with its leading
// characters replaced one for one by the engine's PasswordKey (characters beyond the
// kProtectionKeyLength-th are ignored). The default key is this installation's own,
// kept in a key file readable only by its owner (mode 0600, in a directory made with
// mode 0700), which is made with a fresh random key when missing. The key file is:
//   1. the path given to SetPasswordKeyFile, when one was given;
//   2. else the path in the environment variable kPasswordKeyFileVariable, when set;
//   3. else $XDG_CONFIG_HOME/orvane/password.key, when XDG_CONFIG_HOME is an absolute path;
//   4. else $HOME/.config/orvane/password.key.
// Only when no key file can be read or made is a key built into the program used, with a
// warning. The default key is read on first use and kept for the process.
//
// Failures never throw: they give an empty result and a warning through the handler set
// with SetPasswordWarningHandler. Warnings never contain a password or a key.
// All functions may be called from any thread.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orv {

inline constexpr std::string_view kProtectedPrefix = "orv1:";
inline constexpr std::size_t kPasswordBlockSize = 1025;
inline constexpr std::size_t kProtectionKeyLength = 256;
inline constexpr const char* kPasswordKeyFileVariable = "ORV_PASSWORD_KEY_FILE";

// The protected form of the password; empty for an empty password and on failure.
std::string ProtectPassword(std::string_view password);

// The password of a stored value. A value without kProtectedPrefix was written in clear
// and is the password as it stands. Empty for an empty value, and for a protected value
// that does not decode or whose key differs (with a warning).
std::string UnprotectPassword(std::string_view text);

// The key text configured for the engine; empty leaves the default key as it stands.
std::string PasswordKey();
void SetPasswordKey(std::string keyText);

// The key file in use (see above); empty when none can be named.
std::string PasswordKeyFile();
// Names the key file; an empty path goes back to the environment's choice. The default
// key is read again on next use.
void SetPasswordKeyFile(std::string path);

// Receives each warning instead of the process log, which takes them at level 1 while no
// handler is set. Called outside any lock, on the thread whose call failed.
using PasswordWarningHandler = std::function<void(const std::string& message)>;
void SetPasswordWarningHandler(PasswordWarningHandler handler);

}  // namespace orv
