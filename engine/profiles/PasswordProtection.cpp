/*
 * Turns passwords into storable text and back with AES-256-GCM, under a key derived from one
 * settings object that the whole process shares. Protecting takes the password through a
 * fixed-size block, CipherKey, Seal and base64; unprotecting runs back through DecodeSealed,
 * CipherKey and Open. CipherKey loads the default key on first use, lays the configured key over
 * its start and runs HKDF on the result. The two public conversions turn exceptions into an empty
 * result and a warning. Warn locks the settings mutex itself, so it must be called with that mutex
 * released.
 */
#include "engine/profiles/PasswordProtection.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include "engine/log/OrvIntfLogg.h"
#include "engine/profiles/PasswordKeyFile.h"

namespace orv {
namespace {

// Used only when no key file can be read or made (no home directory, read-only disk).
constexpr std::string_view kBuiltInKey =
    "0q4HflBtB3FeodWCnL7D6MECT6Syzx8wvPtMf2WQA44IJWHGlrYdFSpxWYepLuZWCA6fSetgnlx8ip5DHzMi9hv7"
    "9fcNTWYHzhc6MnSMPEkMq72VY9fhWCZl4MGx2BUFx5DZdnIBQhI225XOIbqppqpox0d83h1uaNQXhy5PcJRF1s9V"
    "4XtGrWWBUKtaawGfbSn35h02RqaQGVUQVoSFJCmMck58wILWYkV0k0BV019kgr2bgzYDGl3fJm4JWp9d";
// CipherKey copies up to kProtectionKeyLength characters over the default key in place, so a
// shorter built-in key would be overrun.
static_assert(kBuiltInKey.size() == kProtectionKeyLength);

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kCipherKeySize = 32;
// 12 + 1025 + 16 = 1053 bytes, which base64 turns into 1053 / 3 * 4 = 1404 characters. Changing
// any of the three sizes makes DecodeSealed refuse the values already stored.
constexpr std::size_t kSealedSize = kNonceSize + kPasswordBlockSize + kTagSize;
constexpr std::size_t kSealedTextSize = (kSealedSize + 2) / 3 * 4;
static_assert(kSealedSize % 3 == 0, "the base64 text then needs no padding");
// Goes into the key derivation: with any other text here the same protection key gives another
// cipher key, and stored values no longer open.
constexpr std::string_view kKdfInfo = "orvane password protection v1";

constexpr const char* kUnprotectFailed = "A stored password could not be unprotected: wrong key or damaged value";
constexpr const char* kProtectFailed = "A password could not be protected: cipher error";

// Wipes secret bytes when it goes.
class SecretBytes final {
public:
    // The zero fill is also the padding behind a short password, which Unprotect relies on to find
    // its end. The vector never grows, so its bytes stay in the one allocation that the destructor
    // wipes.
    explicit SecretBytes(std::size_t size) : m_bytes(size, 0) {}
    ~SecretBytes() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    unsigned char* Data() { return m_bytes.data(); }
    std::size_t Size() const { return m_bytes.size(); }

private:
    std::vector<unsigned char> m_bytes;
};

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The mutex guards all the other fields; hold it for every read and write of them.
struct Settings {
    std::mutex mutex;
    std::string passwordKey;
    std::string keyFile;                   // set by SetPasswordKeyFile; empty: environment
    std::optional<std::string> defaultKey; // read on first use
    PasswordWarningHandler warn;
};

// Built on the first call, which C++ makes thread-safe, so callers need not care about the order
// in which static objects are initialized.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

void Warn(std::string_view message) noexcept {
    try {
        PasswordWarningHandler handler;
        {
            // The handler is copied under the lock and run after it is released, so a handler may
            // itself call functions that lock the settings, such as SetPasswordKeyFile.
            const std::scoped_lock lock(TheSettings().mutex);
            handler = TheSettings().warn;
        }
        if (handler) {
            handler(std::string(message));
        } else {
            LogText(1, "WARNING: " + std::string(message));
        }
    } catch (...) {
        // A failing log must not turn a password failure into an exception.
    }
}

// The caller must hold the settings mutex, as s.keyFile is read here.
std::string ResolveKeyFile(const Settings& s) {
    return s.keyFile.empty() ? PasswordKeyFileFromEnvironment() : s.keyFile;
}

// The default key, read or made on first use. Returns a warning to give outside the lock.
std::string LoadDefaultKey(Settings& s) {
    // The caller holds the mutex through the file access too, so threads that need the key at the
    // same time wait for one load instead of each doing their own.
    if (s.defaultKey) return {};
    const std::string path = ResolveKeyFile(s);
    if (path.empty()) {
        s.defaultKey = std::string(kBuiltInKey);
        return "No password key file can be named (HOME is not set); using the built-in key";
    }
    PasswordKeyFileResult loaded = LoadOrCreatePasswordKeyFile(path, kProtectionKeyLength);
    if (!loaded.key) {
        // The built-in key is kept like a loaded one, so the warning comes once, and a key file
        // that turns up later is not looked at until SetPasswordKeyFile clears the default key.
        s.defaultKey = std::string(kBuiltInKey);
        return loaded.warning + "; using the built-in key";
    }
    s.defaultKey = std::move(loaded.key);
    return loaded.warning;
}

// The cipher key, from the protection key: the default key overlaid by PasswordKey.
std::optional<std::array<unsigned char, kCipherKeySize>> CipherKey() {
    std::string protectionKey;
    std::string warning;
    {
        Settings& s = TheSettings();
        const std::scoped_lock lock(s.mutex);
        warning = LoadDefaultKey(s);
        protectionKey = *s.defaultKey;
        // An 8-character PasswordKey replaces the first 8 characters and leaves the other 248 from
        // the default key. One of 256 or more replaces them all, so the cipher key then no longer
        // depends on the key file, though the file is still loaded.
        const std::size_t overlay = std::min(s.passwordKey.size(), kProtectionKeyLength);
        std::copy_n(s.passwordKey.begin(), overlay, protectionKey.begin());
    }
    // Given only after the block above has released the mutex: Warn locks the same non-recursive
    // mutex and would deadlock inside it.
    if (!warning.empty()) Warn(warning);

    std::array<unsigned char, kCipherKeySize> key{};
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    const std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    char digest[] = "SHA256";
    // No salt is passed, so equal protection keys always derive equal cipher keys. Unprotecting
    // needs this, as the stored form carries the nonce but nothing about the derivation.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, protectionKey.data(), protectionKey.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kKdfInfo.data()), kKdfInfo.size()),
        OSSL_PARAM_construct_end(),
    };
    const bool derived = ctx && EVP_KDF_derive(ctx.get(), key.data(), key.size(), params) == 1;
    // Wiped before the result is tested, so the failure return leaves no copy in this buffer
    // either.
    OPENSSL_cleanse(protectionKey.data(), protectionKey.size());
    if (!derived) return std::nullopt;
    return key;
}

// The additional data binds the ciphertext to the form's version.
bool SetAad(EVP_CIPHER_CTX* ctx) {
    // A null output pointer makes EVP_CipherUpdate take the input as additional data. This must
    // follow the init call that sets key and nonce and come before the first password bytes; Seal
    // and Open must both do it, or the tag will not match.
    int outLength = 0;
    return EVP_CipherUpdate(ctx, nullptr, &outLength, reinterpret_cast<const unsigned char*>(kProtectedPrefix.data()),
                            static_cast<int>(kProtectedPrefix.size())) == 1;
}

// sealed = nonce | ciphertext | tag.
bool Seal(const unsigned char* key, SecretBytes& block, unsigned char* sealed) {
    // sealed must have room for kSealedSize bytes: the nonce at 0, the ciphertext at 12, the tag
    // at 1037. The nonce is drawn anew for each call because GCM loses its protection when a nonce
    // repeats under one key; it also makes the same password give a different text each time. The
    // tag can be fetched only after the final call.
    unsigned char* nonce = sealed;
    unsigned char* cipherText = sealed + kNonceSize;
    unsigned char* tag = cipherText + kPasswordBlockSize;
    const CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    return ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
           EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 && SetAad(ctx.get()) &&
           EVP_EncryptUpdate(ctx.get(), cipherText, &length, block.Data(), static_cast<int>(block.Size())) == 1 &&
           EVP_EncryptFinal_ex(ctx.get(), cipherText + length, &finalLength) == 1 &&
           static_cast<std::size_t>(length + finalLength) == kPasswordBlockSize &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

// The update call already puts plaintext into block, but only the final call checks the tag, which
// must be set before it. When this returns false, the contents of block must not be used.
bool Open(const unsigned char* key, unsigned char* sealed, SecretBytes& block) {
    const unsigned char* nonce = sealed;
    const unsigned char* cipherText = sealed + kNonceSize;
    unsigned char* tag = sealed + kNonceSize + kPasswordBlockSize;
    const CipherCtx ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    return ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 && SetAad(ctx.get()) &&
           EVP_DecryptUpdate(ctx.get(), block.Data(), &length, cipherText, static_cast<int>(kPasswordBlockSize)) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), block.Data() + length, &finalLength) == 1;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The sealed bytes of a protected text; false when the text is not exactly their form.
bool DecodeSealed(std::string_view text, unsigned char* sealed) {
    // EVP_DecodeBlock skips white space at the ends and accepts '=' padding, so the length and
    // alphabet are checked first; each sealed value then has one accepted length, 1404 characters.
    if (text.size() != kSealedTextSize || !std::ranges::all_of(text, IsBase64Char)) return false;
    std::array<unsigned char, kSealedSize + 1> decoded{};  // EVP_DecodeBlock may write a spare byte
    const int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n != static_cast<int>(kSealedSize)) return false;
    std::copy_n(decoded.begin(), kSealedSize, sealed);
    return true;
}

std::string Protect(std::string_view password) {
    auto key = CipherKey();
    if (!key) {
        Warn(kProtectFailed);
        return {};
    }
    SecretBytes block(kPasswordBlockSize);
    std::copy_n(password.begin(), std::min(password.size(), kPasswordBlockSize), block.Data());
    std::array<unsigned char, kSealedSize> sealed{};
    const bool ok = Seal(key->data(), block, sealed.data());
    OPENSSL_cleanse(key->data(), key->size());
    if (!ok) {
        Warn(kProtectFailed);
        return {};
    }
    std::string text(kProtectedPrefix);
    // The buffer is 5 + 1404 + 1 = 1410 characters, and dropping the NUL leaves 1409.
    text.resize(kProtectedPrefix.size() + kSealedTextSize + 1);  // EVP_EncodeBlock adds a NUL
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + kProtectedPrefix.size()), sealed.data(),
                    static_cast<int>(sealed.size()));
    text.pop_back();
    return text;
}

std::string Unprotect(std::string_view text) {
    std::array<unsigned char, kSealedSize> sealed{};
    // Decoding comes first, so a malformed text fails without the key file being read or made.
    // Both failures arrive here as an empty key and give the same warning.
    auto key = DecodeSealed(text.substr(kProtectedPrefix.size()), sealed.data()) ? CipherKey() : std::nullopt;
    if (!key) {
        Warn(kUnprotectFailed);
        return {};
    }
    SecretBytes block(kPasswordBlockSize);
    const bool ok = Open(key->data(), sealed.data(), block);
    OPENSSL_cleanse(key->data(), key->size());
    if (!ok) {
        Warn(kUnprotectFailed);
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(block.Data());
    // A password that fills all 1025 bytes has no zero behind it; find then stops at the end of
    // the block and the whole block is the password.
    return std::string(begin, std::find(begin, begin + block.Size(), '\0'));
}

}  // namespace

std::string ProtectPassword(std::string_view password) {
    // An empty password stays empty instead of becoming a sealed block, and needs no key.
    // UnprotectPassword gives the empty text back as it is, without a warning.
    if (password.empty()) return {};
    try {
        return Protect(password);
    } catch (...) {
        Warn(kProtectFailed);
        return {};
    }
}

std::string UnprotectPassword(std::string_view text) {
    try {
        if (!text.starts_with(kProtectedPrefix)) return std::string(text);
        return Unprotect(text);
    } catch (...) {
        Warn(kUnprotectFailed);
        return {};
    }
}

std::string PasswordKey() {
    const std::scoped_lock lock(TheSettings().mutex);
    return TheSettings().passwordKey;
}

void SetPasswordKey(std::string keyText) {
    const std::scoped_lock lock(TheSettings().mutex);
    TheSettings().passwordKey = std::move(keyText);
}

std::string PasswordKeyFile() {
    const std::scoped_lock lock(TheSettings().mutex);
    // Only names the file: nothing is read or made here, so the path may not exist yet.
    return ResolveKeyFile(TheSettings());
}

void SetPasswordKeyFile(std::string path) {
    const std::scoped_lock lock(TheSettings().mutex);
    Settings& s = TheSettings();
    s.keyFile = std::move(path);
    // The wipe must come before the reset, which gives the string's memory back. Values protected
    // under the previous default key open afterwards only if the new file yields the same
    // protection key.
    if (s.defaultKey) OPENSSL_cleanse(s.defaultKey->data(), s.defaultKey->size());
    s.defaultKey.reset();
}

void SetPasswordWarningHandler(PasswordWarningHandler handler) {
    const std::scoped_lock lock(TheSettings().mutex);
    TheSettings().warn = std::move(handler);
}

}  // namespace orv
