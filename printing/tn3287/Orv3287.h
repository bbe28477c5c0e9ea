#pragma once
// TOrv3287: a TN3270E printer session. It connects as a 3287 printer LU, naming its own LU
// (CONNECT) or the display LU it serves (ASSOCIATE), receives the host's print jobs, hands
// each job's text to its owner through OnStartDocument, OnDataAvailable and OnEndDocument,
// and with SendToPrinter prints it through the print stream's own printer.
//
// Threads: settings belong to the owning thread and change while not connected. The
// negotiation, the jobs, the printing and the events run in the reader thread (handlers
// through SyncCall); Text may be read from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "printing/PrinterSession.h"
#include "printing/tn3287/Orv3287Stream.h"

namespace orv {

class TOrv3287 final : public PrinterSession {
public:
    static constexpr const char* kTerminalTypeName = "IBM-3287-1";
    static constexpr std::uint8_t kDefaultFunctions = 15;  // BIND-IMAGE, DATA-STREAM-CTL, RESPONSES, SCS-CTL-CODES
    // A server that keeps rejecting without a reason is asked this often per connection.
    static constexpr int kMaxRequestsAgain = 3;

    explicit TOrv3287(Component* owner = nullptr);
    ~TOrv3287() override;
    // The printer session's Init, then the 3287 defaults.
    void Init() override;

    TOrvAttachMode AttachMode() const { return Settings().AttachMode; }
    void SetAttachMode(TOrvAttachMode mode) { Settings().AttachMode = mode; }
    std::uint8_t Functions() const { return m_functions.load(); }
    void SetFunctions(std::uint8_t functions) { m_functions = functions; }

    std::string GetTerminalTypeName() override { return kTerminalTypeName; }
    TOrv3287stream& PrintStream() const;

    // A fresh print stream state, then the Telnet connect.
    void Connect() override;
    // The Telnet notification; a disconnect first drops the job it cut.
    void NotifyEvent(std::uint8_t code) override;
    using TOrvTelnet::NotifyEvent;
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;

protected:
    PrintJobOutput& JobOutput() const override { return PrintStream().JobOutput(); }
    std::unique_ptr<TOrvStreamBase> MakePrintStream() override;
    // EXT=Y associates; TRM= is read and ignored.
    void ApplyPrinterPair(const ConnectionPair& pair) override;

private:
    std::atomic<std::uint8_t> m_functions{kDefaultFunctions};
    int m_requestsAgain = 0;  // reader thread only
};

}  // namespace orv
