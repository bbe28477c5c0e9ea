#pragma once
// TLS (OpenSSL) over another transport. Connect reaches the host through the inner
// transport, runs the handshake with SNI and a host-name check, verifies the host's
// certificate against the system's CA store plus SSLRootCertFile (depth 9), records every
// fault with the verify flags' verdict, offers a client certificate when the host asks for
// one, and then lets the client host decide when a fault is not accepted or sslDisplay is
// set. Every fault is collected first: the handshake itself never stops at one, and no
// application byte moves before the decision.
//
// Threads as OrvTransport says. The OpenSSL connection object is used under one lock, so
// a Write from the GUI thread and a Read from the reader never meet inside it; Wait polls
// without that lock.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "engine/net/ITlsClientHost.h"
#include "engine/net/OrvTransport.h"
#include "engine/net/TlsSettings.h"

// OpenSSL's types, kept out of the users of this header.
struct bio_st;
struct ssl_st;
struct x509_st;
struct x509_store_ctx_st;
struct evp_pkey_st;

namespace orv {

class TlsTransport final : public OrvTransport {
public:
    // Verification depth: longer chains are a fault.
    static constexpr int kVerifyDepth = 9;

    // `host` must outlive the transport (the session that owns it).
    TlsTransport(std::unique_ptr<OrvTransport> inner, TlsSettings settings, ITlsClientHost& host);
    ~TlsTransport() override;
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    // `host` is also the name sent as SNI (unless it is an address) and the name the
    // certificate must carry.
    bool Connect(const std::string& host, int port, std::chrono::milliseconds timeout) override;
    ReadResult Read(std::span<std::uint8_t> buffer) override;
    bool Write(std::span<const std::uint8_t> bytes) override;
    // Decrypted bytes not yet read plus raw bytes waiting below.
    std::size_t Pending() override;
    TransportWait Wait(bool readable, int timeoutMs) override;
    void Close() override;
    bool IsConnected() const override;
    TransportError LastError() const override;

    // What the last Connect learnt, emptied by each Connect; a copy, safe from any thread.
    TlsResults Results() const;

private:
    struct Native;  // OpenSSL objects

    bool SetUpContext();
    bool Handshake(const std::string& host, std::chrono::steady_clock::time_point deadline);
    bool Decide();
    bool FailConnect(TransportFault fault, std::string text);
    void FillCipherInfo();
    void LogCertificateSummary();

    // OpenSSL callbacks, reached through the connection's ex-data slot.
    static int VerifyCallback(int preverifyOk, x509_store_ctx_st* store);
    static void InfoCallback(const ssl_st* ssl, int where, int ret);
    static int ClientCertCallback(ssl_st* ssl, x509_st** cert, evp_pkey_st** key);
    static TlsTransport* From(const ssl_st* ssl);

    void OnVerify(int code, int depth, x509_st* cert);
    void OnStatus(const std::string& text);
    bool SupplyClientCertificate(x509_st** cert, evp_pkey_st** key);
    std::string SSLGetPassword();

    // Bridges OpenSSL's I/O to the inner transport.
    static int BioWrite(bio_st* bio, const char* data, std::size_t size, std::size_t* written);
    static int BioRead(bio_st* bio, char* data, std::size_t size, std::size_t* readBytes);
    static long BioCtrl(bio_st* bio, int command, long number, void* pointer);

    std::unique_ptr<OrvTransport> m_inner;
    TlsSettings m_settings;
    ITlsClientHost& m_host;
    std::unique_ptr<Native> m_native;

    std::atomic<bool> m_ready{false};   // handshake done and certificate accepted
    std::atomic<bool> m_failed{false};  // a fatal TLS error: the connection is spent
    IoStatus m_innerStatus = IoStatus::Ok;  // the inner transport's last read (under m_sslLock)

    mutable std::mutex m_sslLock;  // the OpenSSL connection object
    mutable std::mutex m_lock;     // m_results, m_error
    TlsResults m_results;
    TransportError m_error;
};

}  // namespace orv
