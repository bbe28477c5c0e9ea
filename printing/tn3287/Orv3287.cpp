/*
 * Runs a TN3270E printer connection by joining three parts: the Telnet session below it, the
 * negotiation rules and the print stream. Each TN3270E subnegotiation goes to ReadTn3287Commands,
 * and SubNegotiate carries out the decision that comes back: it stores what the server assigned,
 * sends the payload or disconnects. Connect clears the stream and the retry count before the
 * Telnet connect, so nothing of an earlier job or negotiation is left when data arrives.
 */
#include "printing/tn3287/Orv3287.h"

#include "engine/base/OrvConsts.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/log/LogLevels.h"
#include "engine/telnet/TelnetCodes.h"
#include "printing/tn3287/Tn3287Negotiation.h"

namespace orv {

TOrv3287::TOrv3287(Component* owner) : PrinterSession(owner, PrinterKind::Tn3287, ConnectionDialect::Tn3287) {}

TOrv3287::~TOrv3287() {
    // The session is stopped here and not left to the base destructor, because by then the
    // overrides and members of this class would be gone.
    DisableEvents();
    ShutDown();
    // With events off no disconnect drops a job cut here; the reader has stopped, so this
    // thread may end its document.
    if (Stream()) PrintStream().DropJob();
}

void TOrv3287::Init() {
    PrinterSession::Init();
    SetSessionType("TN3287");
    SetExtended(true);
    m_functions = kDefaultFunctions;
    Settings().AttachMode = TOrvAttachMode::amDirect;
    SetKeepAlive(true);
}

// There must be a stream: the reference is made without a test, so the destructor and NotifyEvent
// check Stream() first. The cast relies on MakePrintStream being what makes it.
TOrv3287stream& TOrv3287::PrintStream() const { return static_cast<TOrv3287stream&>(*Stream()); }

std::unique_ptr<TOrvStreamBase> TOrv3287::MakePrintStream() { return std::make_unique<TOrv3287stream>(*this); }

void TOrv3287::ApplyPrinterPair(const ConnectionPair& pair) {
    if (pair.key != ConnectionKey::Ext) return;
    Settings().AttachMode = pair.value == "Y" ? TOrvAttachMode::amAssociate : TOrvAttachMode::amDirect;
}

// ---- Connection ----

void TOrv3287::Connect() {
    // With a reader still running, the reset below would drop the job it is receiving.
    if (HasReader()) return;
    PrintStream().ResetForConnect();
    m_requestsAgain = 0;
    TOrvTelnet::Connect();
}

void TOrv3287::NotifyEvent(std::uint8_t code) {
    // In the reader's thread, which began the printer's document, and before the
    // announcement, so that a handler that connects again finds none open.
    if (code == ceSessionDisconnected && Stream()) PrintStream().DropJob();
    TOrvTelnet::NotifyEvent(code);
}

void TOrv3287::SubNegotiate(std::span<const std::uint8_t> bytes) {
    TOrvTelnet::SubNegotiate(bytes);
    if (bytes.empty() || bytes[0] != telnet::kOptTn3270e) return;
    Machine().SetBinaryMode(true);
    Machine().SetTn3270eMode(true);
    PrintStream().SetHeaderMode(true);
    const Tn3287Decision decision = ReadTn3287Commands(bytes.subspan(1), kTerminalTypeName, GetDeviceName(),
                                                       Settings().AttachMode, m_functions.load());
    // An empty optional leaves the name alone, while one that holds an empty string clears it, as
    // a reject with a reason does.
    if (decision.lastLUName) SetLastLUName(*decision.lastLUName);
    if (decision.functions) m_functions = *decision.functions;
    switch (decision.action) {
        case Tn3287Decision::Action::Send:
            Machine().SendSubnegotiation(telnet::kOptTn3270e, decision.payload);
            break;
        case Tn3287Decision::Action::AskAgain:
            // Counted before the test: with a limit of 3, three rejects are answered and the
            // fourth disconnects.
            if (++m_requestsAgain > kMaxRequestsAgain) {
                SetLastErrMsg(GetMessageText(OrvMessage::RejectUnknownError));
                if (LogOn(kLogErrors)) WriteLog(kLogErrors, "TN3270E device type rejected again and again");
                Disconnect();
                break;
            }
            // The setting is emptied too, so that a later device-type request does not ask for the
            // refused name again.
            SetDeviceName({});
            Machine().SendSubnegotiation(telnet::kOptTn3270e, decision.payload);
            break;
        case Tn3287Decision::Action::Reject:
            SetLastErrMsg(decision.errorText);
            if (LogOn(kLogErrors)) WriteLog(kLogErrors, "TN3270E device type rejected: " + decision.errorText);
            Disconnect();
            break;
        case Tn3287Decision::Action::None:
            break;
    }
}

}  // namespace orv
