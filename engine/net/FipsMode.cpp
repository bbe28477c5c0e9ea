#include "engine/net/FipsMode.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <mutex>
#include <string>

#include "engine/base/OrvExceptions.h"

namespace orv {
namespace {

std::mutex& FipsLock() {
    static std::mutex lock;
    return lock;
}

// Every error OpenSSL queued for this thread, oldest first, joined; `fallback` when none.
std::string TakeErrors(const char* fallback) {
    std::string text;
    char line[256];
    while (const unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, line, sizeof line);
        if (!text.empty()) text += "; ";
        text += line;
    }
    return text.empty() ? fallback : text;
}

class OpenSsl3Fips final : public FipsProvider {
public:
    bool Enabled() override { return EVP_default_properties_is_fips_enabled(nullptr) == 1; }

    void SetEnabled(bool on) override {
        ERR_clear_error();
        if (on && !m_fips) {
            // Fall-backs kept: loading one provider by hand would otherwise stop the default
            // one from loading, and every non-FIPS connection with it.
            m_fips = OSSL_PROVIDER_try_load(nullptr, "fips", 1);
            if (!m_fips) throw EOrvException(TakeErrors("The FIPS provider could not be loaded"));
        }
        if (EVP_default_properties_enable_fips(nullptr, on ? 1 : 0) != 1) {
            throw EOrvException(TakeErrors("The FIPS mode could not be switched"));
        }
    }

private:
    OSSL_PROVIDER* m_fips = nullptr;  // kept loaded for the life of the process once loaded
};

FipsProvider*& Current() {
    static FipsProvider* provider = &OpenSslFips();
    return provider;
}

}  // namespace

FipsProvider& OpenSslFips() {
    static OpenSsl3Fips provider;
    return provider;
}

FipsProvider* SetFipsProvider(FipsProvider* provider) {
    std::scoped_lock hold(FipsLock());
    FipsProvider* before = Current();
    Current() = provider ? provider : &OpenSslFips();
    return before;
}

bool FipsModeEnabled() {
    std::scoped_lock hold(FipsLock());
    return Current()->Enabled();
}

void SetFipsMode(bool on) {
    std::scoped_lock hold(FipsLock());
    Current()->SetEnabled(on);
}

}  // namespace orv
