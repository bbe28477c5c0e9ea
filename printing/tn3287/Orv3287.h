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
#include <string>

#include "engine/base/LockedText.h"
#include "engine/profiles/PrinterSettings.h"
#include "engine/session/OrvTelnet.h"
#include "printing/tn3287/Orv3287Stream.h"

namespace orv {

class TOrv3287 final : public TOrvTelnet {
public:
    static constexpr const char* kTerminalTypeName = "IBM-3287-1";
    static constexpr const char* kDefaultCodePage = "United States [CP037/2]";
    static constexpr std::uint8_t kDefaultFunctions = 15;  // BIND-IMAGE, DATA-STREAM-CTL, RESPONSES, SCS-CTL-CODES
    // A server that keeps rejecting without a reason is asked this often per connection.
    static constexpr int kMaxRequestsAgain = 3;
    // The layout name ShowPrinterEditor stores the printer under.
    static constexpr const char* kPrinterLayoutName = "Printer";

    explicit TOrv3287(Component* owner = nullptr);
    ~TOrv3287() override;
    // TOrvTelnet::Init (which makes the print stream), then the printer session's defaults.
    void Init() override;

    TOrvAttachMode AttachMode() const { return m_settings.AttachMode; }
    void SetAttachMode(TOrvAttachMode mode) { m_settings.AttachMode = mode; }
    std::uint8_t Functions() const { return m_functions.load(); }
    void SetFunctions(std::uint8_t functions) { m_functions = functions; }
    const PrinterSettings& PrinterProfile() const { return m_settings; }
    bool PrintToFolder() const { return m_settings.PrintToFolder; }
    void SetPrintToFolder(bool value) { m_settings.PrintToFolder = value; }
    std::string Folder() const { return m_settings.Folder; }
    void SetFolder(const std::string& folder) { m_settings.Folder = folder; }

    std::string GetLastLUName() const override { return m_lastLUName.Get(); }
    void SetLastLUName(const std::string& value) override { m_lastLUName.Set(value); }
    std::string GetTerminalTypeName() override { return kTerminalTypeName; }

    // The print stream's printer, text, flag and handlers.
    TOrvPrinter& Printer() { return PrintStream().JobOutput().Printer(); }
    std::string Text() const { return PrintStream().JobOutput().Text(); }
    bool SendToPrinter() const { return PrintStream().JobOutput().SendToPrinter(); }
    void SetSendToPrinter(bool on) { PrintStream().JobOutput().SetSendToPrinter(on); }
    void SetOnStartDocument(OrvNotifyEvent handler) { PrintStream().JobOutput().SetOnStartDocument(std::move(handler)); }
    void SetOnEndDocument(OrvNotifyEvent handler) { PrintStream().JobOutput().SetOnEndDocument(std::move(handler)); }
    void SetOnDataAvailable(OrvNotifyEvent handler) { PrintStream().JobOutput().SetOnDataAvailable(std::move(handler)); }
    TOrv3287stream& PrintStream() const;

    // Port 23, no device name and the default code page, then the printer's keys.
    void SetConnectionString(const std::string& text) override;
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;
    // The store also takes the printer's layouts.
    void SetOrvProfiles(Component* store) override;
    // The printer settings dialog; on OK the layout "Printer" goes to the session's store.
    // True when the user confirmed.
    bool ShowPrinterEditor();

    // A fresh print stream state, then the Telnet connect.
    void Connect() override;
    void LoadCodePage() override;
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;
    // A printer has no screen: no field lists are built and no key is sent.
    bool RebuildsPerRecord() const override { return true; }
    void UpdateFields() override {}
    bool SendAid(const std::string& name) override;
    std::string GetRowText(int row, bool attr, bool eab) override;

private:
    void ApplyConnectionPairs(const std::string& text);

    PrinterSettings m_settings;
    std::atomic<std::uint8_t> m_functions{kDefaultFunctions};
    int m_requestsAgain = 0;  // reader thread only
    LockedText m_lastLUName;
};

}  // namespace orv
