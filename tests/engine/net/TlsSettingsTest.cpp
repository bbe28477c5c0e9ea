/*
 * Pins down the tables behind the TLS settings: method names to and from text, the bit of each
 * verify flag, which flag accepts which certificate fault, and the wording of faults. The
 * functions under test are called directly with no connection, so a failure here points at the
 * mapping itself and not at the transport that uses it.
 */
#include "engine/net/TlsSettings.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using F = TOrvSSLVerifyFlags;

TEST(TlsSettingsTest, MethodTextsRoundTripAndUnknownTextsMeanSSL23) {
    // The cast relies on the methods being numbered from 0 to kSSLMethodCount - 1 without gaps.
    for (int i = 0; i < kSSLMethodCount; ++i) {
        const auto method = static_cast<TOrvSSLMethod>(i);
        EXPECT_EQ(SSLMethodFromText(SSLMethodText(method)), method);
    }
    EXPECT_EQ(SSLMethodText(TOrvSSLMethod::metTLS1), "TLS1");
    // Lower case is accepted, but the whole text must match: "TLS1.2" below is not taken as TLS1
    // and falls back to SSL23.
    EXPECT_EQ(SSLMethodFromText("tls1"), TOrvSSLMethod::metTLS1);
    EXPECT_EQ(SSLMethodFromText("TLS1.2"), TOrvSSLMethod::metSSL23);
    EXPECT_EQ(SSLMethodFromText(""), TOrvSSLMethod::metSSL23);
}

TEST(TlsSettingsTest, VerifyFlagsKeepTheStoredBits) {
    EXPECT_EQ(TOrvSSLVerifyFlagsSet(F::sslDisplay).Bits(), 0x01u);
    EXPECT_EQ(TOrvSSLVerifyFlagsSet(F::sslAcceptSelfSigned).Bits(), 0x02u);
    EXPECT_EQ(TOrvSSLVerifyFlagsSet(F::sslAcceptExpired).Bits(), 0x04u);
    EXPECT_EQ(TOrvSSLVerifyFlagsSet(F::sslAcceptNotYetValid).Bits(), 0x08u);
    EXPECT_EQ(TOrvSSLVerifyFlagsSet(F::sslAcceptInvalid).Bits(), 0x10u);
    EXPECT_EQ(TOrvSSLVerifyFlagsSet(F::sslAcceptInvalidCA).Bits(), 0x20u);
}

// Which single flag accepts each verification code; sslAcceptInvalid accepts them all.
struct FaultCase {
    int code;
    std::optional<F> acceptedBy;  // none: only sslAcceptInvalid
};

const FaultCase kFaultCases[] = {
    {2, F::sslAcceptInvalidCA},     {20, F::sslAcceptInvalidCA},   {21, F::sslAcceptInvalidCA},
    {24, F::sslAcceptInvalidCA},    {79, F::sslAcceptInvalidCA},   {27, F::sslAcceptInvalidCA},   {28, F::sslAcceptInvalidCA},
    {9, F::sslAcceptNotYetValid},   {11, F::sslAcceptNotYetValid}, {10, F::sslAcceptExpired},
    {12, F::sslAcceptExpired},      {18, F::sslAcceptSelfSigned},  {19, F::sslAcceptSelfSigned},
    {3, std::nullopt},              {7, std::nullopt},             {8, std::nullopt},
    {13, std::nullopt},             {17, std::nullopt},            {22, std::nullopt},
    {23, std::nullopt},             {50, std::nullopt},            {62, std::nullopt},
    {64, std::nullopt},
};

TEST(TlsSettingsTest, EachFaultIsAcceptedByItsFlagOrByAcceptInvalidOnly) {
    // sslAcceptInvalid is left out because it accepts all the codes and is checked separately.
    // sslDisplay is included to show that it accepts none of them.
    const F kAll[] = {F::sslDisplay, F::sslAcceptSelfSigned, F::sslAcceptExpired, F::sslAcceptNotYetValid,
                      F::sslAcceptInvalidCA};
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.code);
        EXPECT_FALSE(CertFaultAccepted(c.code, {}));
        EXPECT_TRUE(CertFaultAccepted(c.code, F::sslAcceptInvalid));
        // An empty optional is unequal to any flag, so codes without a flag of their own expect a
        // refusal five times. Code 10 expects true for sslAcceptExpired and false for the other
        // four.
        for (const F flag : kAll) EXPECT_EQ(CertFaultAccepted(c.code, flag), c.acceptedBy == flag);
    }
    // Code 0 is OpenSSL's "no error", so it passes with no flag set.
    EXPECT_TRUE(CertFaultAccepted(0, {}));
}

TEST(TlsSettingsTest, FaultTextsAreOpenSslsWithThePrefixForUnknownIssuers) {
    EXPECT_EQ(CertFaultText(10), "certificate has expired");
    EXPECT_EQ(CertFaultText(18), "self-signed certificate");
    EXPECT_EQ(CertFaultText(2), "invalid CA certificate. unable to get issuer certificate");
    EXPECT_EQ(CertFaultText(20), "invalid CA certificate. unable to get local issuer certificate");
}

}  // namespace
}  // namespace orv
