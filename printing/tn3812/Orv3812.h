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
#include <string>

#include "engine/base/LockedText.h"
#include "engine/profiles/PrinterSettings.h"
#include "engine/session/OrvTelnet.h"
#include "printing/tn3812/Orv3812PrintStream.h"

namespace orv {

using TOrv3812FormFeed = OrvFormFeed;

class TOrv3812 final : public TOrvTelnet {
public:
    static constexpr const char* kTerminalTypeName = "IBM-3812-1";
    static constexpr const char* kDefaultCodePage = "United States [CP037/2]";
    // The layout name ShowPrinterEditor stores the printer under.
    static constexpr const char* kPrinterLayoutName = "Printer";

    explicit TOrv3812(Component* owner = nullptr);
    ~TOrv3812() override;
    // TOrvTelnet::Init (which makes the print stream), then the printer session's defaults.
    void Init() override;

    // The printer settings the host is told (NEW-ENVIRON) and the profile keeps.
    std::string MsgQueueName() const { return m_settings.MsgQueueName; }
    void SetMsgQueueName(const std::string& value) { m_settings.MsgQueueName = value; }
    std::string MsgQueueLib() const { return m_settings.MsgQueueLib; }
    void SetMsgQueueLib(const std::string& value) { m_settings.MsgQueueLib = value; }
    std::string HostFont() const { return m_settings.HostFont; }
    void SetHostFont(const std::string& value) { m_settings.HostFont = value; }
    TOrv3812FormFeed FormFeed() const { return m_settings.FormFeed; }
    void SetFormFeed(TOrv3812FormFeed value) { m_settings.FormFeed = value; }
    bool IBMTransform() const { return m_settings.IBMTransform; }
    void SetIBMTransform(bool value) { m_settings.IBMTransform = value; }
    std::string Model() const { return m_settings.Model; }
    void SetModel(const std::string& value) { m_settings.Model = value; }
    std::string Paper() const { return m_settings.Paper; }
    void SetPaper(const std::string& value) { m_settings.Paper = value; }
    std::string Paper2() const { return m_settings.Paper2; }
    void SetPaper2(const std::string& value) { m_settings.Paper2 = value; }
    std::string Envelope() const { return m_settings.Envelope; }
    void SetEnvelope(const std::string& value) { m_settings.Envelope = value; }
    std::string WSCSTName() const { return m_settings.WSCSTName; }
    void SetWSCSTName(const std::string& value) { m_settings.WSCSTName = value; }
    std::string WSCSTLib() const { return m_settings.WSCSTLib; }
    void SetWSCSTLib(const std::string& value) { m_settings.WSCSTLib = value; }
    bool Ascii889() const { return m_settings.Ascii889; }
    void SetAscii889(bool value) { m_settings.Ascii889 = value; }
    // Kept in the profile and written back; nothing else.
    bool PrintToFolder() const { return m_settings.PrintToFolder; }
    void SetPrintToFolder(bool value) { m_settings.PrintToFolder = value; }
    std::string Folder() const { return m_settings.Folder; }
    void SetFolder(const std::string& folder) { m_settings.Folder = folder; }
    const PrinterSettings& PrinterProfile() const { return m_settings; }

    // The stored name; while connected and none is stored, DeviceName when not empty.
    std::string GetLastLUName() const override;
    void SetLastLUName(const std::string& value) override { m_lastLUName.Set(value); }
    std::string GetTerminalTypeName() override { return kTerminalTypeName; }
    bool GetDebug() const { return Debug(); }

    // The print stream's printer, text, flag and handlers.
    TOrvPrinter& GetPrinter() { return PrintStream().Printer(); }
    TOrvPrinter& Printer() { return GetPrinter(); }
    std::string GetText() const { return PrintStream().Text(); }
    std::string Text() const { return GetText(); }
    bool GetSendToPrinter() const { return PrintStream().SendToPrinter(); }
    bool SendToPrinter() const { return GetSendToPrinter(); }
    void SetSendToPrinter(bool on) { PrintStream().SetSendToPrinter(on); }
    void SetOnStartDocument(OrvNotifyEvent handler) { PrintStream().SetOnStartDocument(std::move(handler)); }
    void SetOnEndDocument(OrvNotifyEvent handler) { PrintStream().SetOnEndDocument(std::move(handler)); }
    void SetOnDataAvailable(OrvNotifyEvent handler) { PrintStream().SetOnDataAvailable(std::move(handler)); }
    TOrv3812PrintStream& PrintStream() const;

    // Port 23, no device name and the default code page, then the pairs of the 3812 dialect.
    void SetConnectionString(const std::string& text) override;
    std::string GetConnectionString() override;
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;
    // The store also takes the printer's layouts.
    void SetOrvProfiles(Component* store) override;
    // The printer settings dialog; on OK the layout "Printer" goes to the session's store.
    // True when the user confirmed.
    bool ShowPrinterEditor();

    // The last LU name emptied, a fresh print stream state, then the Telnet connect.
    void Connect() override;
    void Disconnect() override;
    // The Telnet notification; a disconnect also ends the open document.
    void NotifyEvent(std::uint8_t code) override;
    using TOrvTelnet::NotifyEvent;
    void LoadCodePage() override;
    void Negotiate(std::uint8_t verb, std::uint8_t option) override;
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;
    // A printer has no screen: no field lists are built and no key is sent.
    bool RebuildsPerRecord() const override { return true; }
    void UpdateFields() override {}
    bool SendAid(const std::string& name) override;
    std::string GetRowText(int row, bool attr, bool eab) override;

private:
    void ApplyConnectionPairs(const std::string& text);

    PrinterSettings m_settings;
    LockedText m_lastLUName;
};

}  // namespace orv
