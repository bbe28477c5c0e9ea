#pragma once
// PrinterSession: what the two printer sessions (TOrv3287, TOrv3812) have in common above
// the Telnet session: the printer settings the profile keeps, the last LU name, the facade
// over their print stream's job output (printer, text, send-to-printer flag, document
// handlers), the printer editor and its store, the connection-string keys every printer
// reads, and a screen they do not have. A leaf makes its print stream and reads its own keys.
//
// It is a base rather than an owned part because the facade is the public face of both
// sessions: a part would need the same forwarders written once per session.
//
// Threads: settings belong to the owning thread and change while not connected; Text and
// the last LU name may be read from any thread (see PrintJobOutput for the rest).
#include <memory>
#include <string>

#include "engine/base/LockedText.h"
#include "engine/profiles/ConnectionString.h"
#include "engine/profiles/PrinterSettings.h"
#include "engine/session/OrvTelnet.h"
#include "printing/PrintJobOutput.h"

namespace orv {

class PrinterSession : public TOrvTelnet {
public:
    static constexpr const char* kDefaultCodePage = "United States [CP037/2]";
    // The layout name ShowPrinterEditor stores the printer under.
    static constexpr const char* kPrinterLayoutName = "Printer";

    // TOrvTelnet::Init (which makes the print stream), no typing delay, the default code page.
    void Init() override;

    const PrinterSettings& PrinterProfile() const { return m_settings; }
    // Kept in the profile and written back.
    bool PrintToFolder() const { return m_settings.PrintToFolder; }
    void SetPrintToFolder(bool value) { m_settings.PrintToFolder = value; }
    std::string Folder() const { return m_settings.Folder; }
    void SetFolder(const std::string& folder) { m_settings.Folder = folder; }

    std::string GetLastLUName() const override { return m_lastLUName.Get(); }
    void SetLastLUName(const std::string& value) override { m_lastLUName.Set(value); }

    // The print stream's printer, text, flag and handlers.
    TOrvPrinter& Printer() { return JobOutput().Printer(); }
    std::string Text() const { return JobOutput().Text(); }
    bool SendToPrinter() const { return JobOutput().SendToPrinter(); }
    void SetSendToPrinter(bool on) { JobOutput().SetSendToPrinter(on); }
    void SetOnStartDocument(OrvNotifyEvent handler) { JobOutput().SetOnStartDocument(std::move(handler)); }
    void SetOnEndDocument(OrvNotifyEvent handler) { JobOutput().SetOnEndDocument(std::move(handler)); }
    void SetOnDataAvailable(OrvNotifyEvent handler) { JobOutput().SetOnDataAvailable(std::move(handler)); }

    // Port 23, no device name and the default code page, then the pairs of the session's dialect.
    void SetConnectionString(const std::string& text) override;
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;
    // The store also takes the printer's layouts.
    void SetOrvProfiles(Component* store) override;
    // The printer settings dialog; on OK the layout "Printer" goes to the session's store.
    // True when the user confirmed.
    bool ShowPrinterEditor();

    // The print stream is made once, on the owner's thread, before the tables are loaded.
    void LoadCodePage() override;
    // A printer has no screen: no field lists are built and no key is sent.
    bool RebuildsPerRecord() const override { return true; }
    void UpdateFields() override {}
    bool SendAid(const std::string& name) override;
    std::string GetRowText(int row, bool attr, bool eab) override;

protected:
    static constexpr std::int32_t kDefaultPort = 23;

    PrinterSession(Component* owner, PrinterKind kind, ConnectionDialect dialect);

    // The job output of the leaf's print stream; the stream exists once Init has run.
    virtual PrintJobOutput& JobOutput() const = 0;
    virtual std::unique_ptr<TOrvStreamBase> MakePrintStream() = 0;
    // A connection-string pair of the leaf's own; the Telnet keys are read before.
    virtual void ApplyPrinterPair(const ConnectionPair& pair) = 0;

    PrinterSettings& Settings() { return m_settings; }
    const PrinterSettings& Settings() const { return m_settings; }

private:
    // True when the pair is a Telnet key every printer reads.
    bool ApplyTelnetPair(const ConnectionPair& pair);

    PrinterKind m_kind;
    ConnectionDialect m_dialect;
    PrinterSettings m_settings;
    LockedText m_lastLUName;
};

}  // namespace orv
