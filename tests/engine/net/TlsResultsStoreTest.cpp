/*
 * Checks that a TlsResultsStore hands out values independent of the object stored, goes back to
 * defaults on Clear, and can be read while another thread stores. Values are read one field at a
 * time, through a pointer to a TlsResults member. Faulty builds the sample that both tests store.
 */
#include "engine/net/TlsResultsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

// One of the two faults is accepted, so CertErrorCount is 1 while CertErrors holds 2 entries: the
// count covers only the faults not accepted.
TlsResults Faulty(const std::string& subject) {
    TlsResults results;
    results.SSLCertificateSubject = subject;
    results.CertErrors = {{"certificate has expired", false, 10, 0}, {"self-signed certificate", true, 18, 0}};
    results.CertErrorCount = 1;
    results.CipherText = "SSL status: \"SSL negotiation finished successfully\"\r\n";
    return results;
}

TEST(TlsResultsStoreTest, HoldsACopyUntilCleared) {
    TlsResultsStore store;
    EXPECT_EQ(0, store.Get(&TlsResults::CertErrorCount));
    TlsResults results = Faulty("/CN=host");
    store.Store(results);
    results.SSLCertificateSubject = "/CN=changed later";
    EXPECT_EQ("/CN=host", store.Get(&TlsResults::SSLCertificateSubject));
    EXPECT_EQ(1, store.Get(&TlsResults::CertErrorCount));
    ASSERT_EQ(2u, store.Get(&TlsResults::CertErrors).size());
    EXPECT_TRUE(store.Get(&TlsResults::CertErrors)[1].accepted);

    store.Clear();
    EXPECT_EQ("", store.Get(&TlsResults::SSLCertificateSubject));
    EXPECT_TRUE(store.Get(&TlsResults::CertErrors).empty());
    EXPECT_EQ("", store.Get(&TlsResults::CipherText));
    EXPECT_EQ(std::nullopt, store.Get(&TlsResults::SSLCertificateValidTo));
}

// The reader stores while other threads read: every read is one of the stored values, never
// a torn or freed one (the sanitizer build catches a read of a string being replaced).
TEST(TlsResultsStoreTest, ReadsWhileTheReaderStores) {
    TlsResultsStore store;
    // Both strings are too long for a string's inline buffer, so replacing one touches heap memory
    // that a careless reader could still be copying. Their different letters and lengths make a
    // mixture unequal to both.
    const std::string longA(200, 'a');
    const std::string longB(300, 'b');
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) store.Store(Faulty(i % 2 ? longA : longB));
        store.Clear();
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Empty is valid too: a reader may come before the first Store or after the final
                // Clear. The two Gets may also see different stores, so the values are not
                // compared with each other.
                const std::string subject = store.Get(&TlsResults::SSLCertificateSubject);
                EXPECT_TRUE(subject.empty() || subject == longA || subject == longB);
                EXPECT_LE(store.Get(&TlsResults::CertErrors).size(), 2u);
            }
        });
    }
    writer.join();
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ("", store.Get(&TlsResults::SSLCertificateSubject));
}

}  // namespace
}  // namespace orv
