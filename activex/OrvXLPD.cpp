/*
 * Joins the LPD server engine to its automation clients. BindEvents hangs callbacks on the server
 * that pass each event through one shared relay to the sinks, and the other methods are the puts
 * and getters that need more than a plain forward. Those act on Current(), which is another
 * control's server when the object came from Forwarding. Queues go out as separate objects that
 * refer to the engine's queues.
 */
#include "activex/OrvXLPD.h"

#include <array>
#include <string_view>

#include "activex/OrvXLPDObjects.h"
#include "activex/PrinterRecord.h"
#include "activex/SessionControlRules.h"
#include "platform/Prompter.h"

namespace orv::activex {
namespace {

using Ids = LpdEventIds;

// Cancel enters the first sink with the server's value; what the last sink leaves goes back.
TOrvLPD::NotifyWithCancel CancelRelay(std::shared_ptr<EventRelay> relay, com::DISPID id) {
    // The sinks write their answer through pboolVal into this local, so it can be read back only
    // after Fire has returned.
    return [relay = std::move(relay), id](TOrvLPD&, bool& cancel) {
        com::VARIANT_BOOL value = cancel ? com::VARIANT_TRUE : com::VARIANT_FALSE;
        com::VARIANT arg{};
        arg.vt = com::VT_BOOL | com::VT_BYREF;
        arg.pboolVal = &value;
        relay->Fire(id, {&arg, 1});
        // VARIANT_TRUE is -1, yet a sink may write 1; testing against VARIANT_FALSE takes either
        // as a cancel.
        cancel = value != com::VARIANT_FALSE;
    };
}

// Buffer holds every byte of the packet, zero bytes included: a BSTR carries its length.
TOrvLPD::ReceiveEvent ReceiveRelay(std::shared_ptr<EventRelay> relay, com::DISPID id) {
    return [relay = std::move(relay), id](TOrvLPD&, const std::uint8_t* buffer, int size, bool last) {
        com::Variant text(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size)));
        com::Variant count(static_cast<std::int32_t>(size));
        com::Variant isLast(last);
        // The three named variants stay in scope until Fire returns, which keeps the string behind
        // the raw copies alive.
        std::array<com::VARIANT, 3> args{isLast.Raw(), count.Raw(), text.Raw()};  // last argument first
        relay->Fire(id, args);
    };
}

}  // namespace

com::ComPtr<com::IDispatch> TOrvXLPD::Forwarding(TOrvLPD& server) {
    const com::ComPtr<com::IUnknown> made = Create(nullptr);
    const com::ComPtr<orvlib::IOrvXLPD> control = made.As<orvlib::IOrvXLPD>();
    // The downcast holds because Create has just made a TOrvXLPD; the handle number then points it
    // at the other server.
    static_cast<TOrvXLPD*>(control.Get())->SetControlHandle(ComponentHandles::HandleOf(server));
    return made.As<com::IDispatch>();
}

void TOrvXLPD::BindEvents() {
    m_relay = std::make_shared<EventRelay>(EventPoint());
    // Own() rather than Current(): a control made by Forwarding must not replace the callbacks of
    // the server it acts on.
    TOrvLPD& server = Own();
    // A missing folder is made after the prompter's question; headless, without one.
    server.SetFolderPrompt([](const std::string& question) { return !CurrentPrompter() || Confirm("Confirm", question); });
    server.OnConnect = CancelRelay(m_relay, Ids::kOnConnect);
    server.OnDisconnect = FireOf<TOrvLPD>(m_relay, Ids::kOnDisconnect);
    server.OnStartDataFile = CancelRelay(m_relay, Ids::kOnStartDataFile);
    server.OnReceiveDataFile = ReceiveRelay(m_relay, Ids::kOnReceiveDataFile);
    server.OnEndDataFile = FireOf<TOrvLPD>(m_relay, Ids::kOnEndDataFile);
    server.OnStartControlFile = CancelRelay(m_relay, Ids::kOnStartControlFile);
    server.OnReceiveControlFile = ReceiveRelay(m_relay, Ids::kOnReceiveControlFile);
    server.OnEndControlFile = FireOf<TOrvLPD>(m_relay, Ids::kOnEndControlFile);
    server.OnPrintDocument = CancelRelay(m_relay, Ids::kOnPrintDocument);
    server.OnPrintBanner = CancelRelay(m_relay, Ids::kOnPrintBanner);
}

TOrvXLPD::~TOrvXLPD() {
    // The callbacks hold their own references, so the relay can outlive the control and has to be
    // cut off here. It is null if BindEvents never ran.
    if (m_relay) m_relay->Detach();
}

void TOrvXLPD::SetDeleteFileAfterPrint(orvlib::TxOrvLPDDelete value) {
    TOrvLPD& server = Current();
    // A client can pass a number outside the enum, so the range is checked before the cast.
    CheckEnumValue(value, orvlib::ldYes, orvlib::ldClient);
    server.SetDeleteFileAfterPrint(static_cast<TOrvLPDDelete>(value));
}

void TOrvXLPD::SetActive(bool value) {
    TOrvLPD& server = Current();
    // A server without queues refuses every job; the default one takes the settings put so far.
    if (value && !server.Active()) server.DefaultQueue();
    server.SetActive(value);
}

void TOrvXLPD::CreateQueue(const std::string& queueName) {
    TOrvLPD& server = Current();
    server.DefaultQueue();
    server.CreateQueue(queueName);
}

com::Variant TOrvXLPD::GetQueuePrinter() { return PrinterRecordOf(Current().QueuePrinter()); }

void TOrvXLPD::SetQueuePrinter(const com::Variant& value) {
    TOrvLPD& server = Current();
    server.Change([&] { LoadPrinterRecord(server.QueuePrinter(), value); });
}

com::ComPtr<com::IDispatch> TOrvXLPD::GetQueues() {
    TOrvLPD& server = Current();
    // The list always starts with the default queue, as QueueName does.
    server.DefaultQueue();
    com::ComPtr<TOrvXLPDQueues> made = com::New<TOrvXLPDQueues>(server);
    return com::ComPtr<com::IDispatch>(static_cast<com::IDispatch*>(made.Get()));
}

com::ComPtr<com::IDispatch> TOrvXLPD::GetCurrentQueue() {
    TOrvLPD& server = Current();
    // Outside an event the null goes on to For, which answers with an object for none instead of a
    // null reference.
    return TOrvXLPDQueue::For(server, server.CurrentQueue());
}

}  // namespace orv::activex
