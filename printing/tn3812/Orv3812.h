#pragma once
// TOrv3812: a TN5250 printer session. It connects to an IBM i host as a 3812 printer,
// tells the host its printer settings in NEW-ENVIRON variables, receives each spooled
// file's records, acknowledges every one, hands the text (SCS) or the host's transform to
// its owner through OnStartDocument, OnDataAvailable and OnEndDocument and, with
// SendToPrinter, prints it through the print stream's own printer.
//
// Threads: settings belong to the owning thread and change while not connected. The
// negotiation, the records, the printing and the events run in the reader thread (handlers
// through SyncCall); Text, LastErrMsg and the last LU name may be read from any thread.
#include <cstdint>
#include <memory>
#include <string>

#include "printing/PrinterSession.h"
#include "printing/tn3812/Orv3812PrintStream.h"

namespace orv {

using TOrv3812FormFeed = OrvFormFeed;

class TOrv3812 final : public PrinterSession {
public:
    static constexpr const char* kTerminalTypeName = "IBM-3812-1";

    explicit TOrv3812(Component* owner = nullptr);
    ~TOrv3812() override;
    // The printer session's Init, then the 3812 defaults.
    void Init() override;

    // The printer settings the host is told (NEW-ENVIRON) and the profile keeps.
    std::string MsgQueueName() const { return Settings().MsgQueueName; }
    void SetMsgQueueName(const std::string& value) { Settings().MsgQueueName = value; }
    std::string MsgQueueLib() const { return Settings().MsgQueueLib; }
    void SetMsgQueueLib(const std::string& value) { Settings().MsgQueueLib = value; }
    std::string HostFont() const { return Settings().HostFont; }
    void SetHostFont(const std::string& value) { Settings().HostFont = value; }
    TOrv3812FormFeed FormFeed() const { return Settings().FormFeed; }
    void SetFormFeed(TOrv3812FormFeed value) { Settings().FormFeed = value; }
    bool IBMTransform() const { return Settings().IBMTransform; }
    void SetIBMTransform(bool value) { Settings().IBMTransform = value; }
    std::string Model() const { return Settings().Model; }
    void SetModel(const std::string& value) { Settings().Model = value; }
    std::string Paper() const { return Settings().Paper; }
    void SetPaper(const std::string& value) { Settings().Paper = value; }
    std::string Paper2() const { return Settings().Paper2; }
    void SetPaper2(const std::string& value) { Settings().Paper2 = value; }
    std::string Envelope() const { return Settings().Envelope; }
    void SetEnvelope(const std::string& value) { Settings().Envelope = value; }
    std::string WSCSTName() const { return Settings().WSCSTName; }
    void SetWSCSTName(const std::string& value) { Settings().WSCSTName = value; }
    std::string WSCSTLib() const { return Settings().WSCSTLib; }
    void SetWSCSTLib(const std::string& value) { Settings().WSCSTLib = value; }
    bool Ascii889() const { return Settings().Ascii889; }
    void SetAscii889(bool value) { Settings().Ascii889 = value; }

    // The stored name; while connected and none is stored, DeviceName when not empty.
    std::string GetLastLUName() const override;
    std::string GetTerminalTypeName() override { return kTerminalTypeName; }
    bool GetDebug() const { return Debug(); }

    // The older spellings of Printer, Text and SendToPrinter.
    TOrvPrinter& GetPrinter() { return Printer(); }
    std::string GetText() const { return Text(); }
    bool GetSendToPrinter() const { return SendToPrinter(); }
    TOrv3812PrintStream& PrintStream() const;

    std::string GetConnectionString() override;

    // The last LU name emptied, a fresh print stream state, then the Telnet connect.
    void Connect() override;
    void Disconnect() override;
    // The Telnet notification; a disconnect also ends the open document.
    void NotifyEvent(std::uint8_t code) override;
    using TOrvTelnet::NotifyEvent;
    void Negotiate(std::uint8_t verb, std::uint8_t option) override;
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;

protected:
    PrintJobOutput& JobOutput() const override { return PrintStream().JobOutput(); }
    std::unique_ptr<TOrvStreamBase> MakePrintStream() override;
    // The printer keys of the 3812 dialect; TRM= and EXT= are read and ignored.
    void ApplyPrinterPair(const ConnectionPair& pair) override;
};

}  // namespace orv
