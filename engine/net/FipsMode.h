#pragma once
// The FIPS mode of the TLS layer: process-wide, as OpenSSL 3 keeps it in its default library
// context (the default properties "fips=yes" and the "fips" provider). Every TLS connection
// made after a switch fetches its algorithms under the new mode.
//
// The provider is a seam: OpenSslFips() is the real one; tests put their own in with
// SetFipsProvider, so that the mode can be seen switched where no FIPS module is installed.
//
// Threads: any; the switch and the read are serialised.

namespace orv {

class FipsProvider {
public:
    virtual ~FipsProvider() = default;
    virtual bool Enabled() = 0;
    // Raises EOrvException with the provider's own text when the mode cannot be switched;
    // the mode is then as it was.
    virtual void SetEnabled(bool on) = 0;
};

// OpenSSL 3: the read is EVP_default_properties_is_fips_enabled; switching on loads the
// "fips" provider (keeping the fall-back to the default one) and turns the default
// properties to FIPS; switching off turns them back.
FipsProvider& OpenSslFips();

// The provider in use; null puts OpenSSL's back. Answers the one in use before.
FipsProvider* SetFipsProvider(FipsProvider* provider);

bool FipsModeEnabled();
void SetFipsMode(bool on);

}  // namespace orv
