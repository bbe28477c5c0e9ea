#pragma once
// The base of the printer session controls (the 3287 and the 3812 control): the connection
// members and Telnet settings they share with the display controls, the printer's settings
// record as bytes (PrinterCfg), the text of the last print data, whether jobs print, the
// printer editor, and the session's events relayed under the DISPIDs of the control's own
// event interface (Ids: kOnConnect .. kOnDataAvailable). Neither control stops its session's
// events when it goes.
//
// Threads: members on the apartment thread; events reach the sinks there too (EventRelay).
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "activex/EventRelay.h"
#include "activex/OrvXSessionMembers.h"
#include "activex/PrinterRecord.h"
#include "platform/Dispatcher.h"
#include "printing/OrvPrinter.h"

namespace orv::activex {

template <class Derived, class Primary, class Engine, class Ids>
class OrvXPrinterControl
    : public OrvXTelnetMembers<OrvXConnectMembers<OrvXControl<Derived, Primary, Engine>>> {
public:
    void BindEvents() {
        m_relay = std::make_shared<EventRelay>(this->EventPoint());
        Engine& session = this->Own();
        session.OnConnect = FireOf<TOrvComApi>(m_relay, Ids::kOnConnect);
        session.OnConnectionFail = FireOf<TOrvComApi>(m_relay, Ids::kOnConnectionFail);
        session.OnDisconnect = FireOf<TOrvComApi>(m_relay, Ids::kOnDisconnect);
        // Kept by the print stream, which raises them. Queued, not waited for: a sink may wait
        // inside one for the document's end, which the session's thread brings next.
        session.SetOnStartDocument(QueuedOf(Ids::kOnStartDocument));
        session.SetOnEndDocument(QueuedOf(Ids::kOnEndDocument));
        session.SetOnDataAvailable(QueuedOf(Ids::kOnDataAvailable));
    }

    bool GetIsConnected() override { return this->IsConnected(); }
    // Inside a data event, that event's text: the session may hold later data meanwhile.
    std::string GetText() override { return *m_eventText ? **m_eventText : this->Current().Text(); }
    bool GetSendToPrinter() override { return this->Current().SendToPrinter(); }
    void SetSendToPrinter(bool value) override { this->Current().SetSendToPrinter(value); }
    void ShowPrinterEditor() override { this->Current().ShowPrinterEditor(); }

    // The record with lower bound 1; a put is all or nothing (PrinterRecord.h).
    com::Variant GetPrinterCfg() override { return PrinterRecordOf(this->Current().Printer()); }
    void SetPrinterCfg(const com::Variant& value) override { LoadPrinterRecord(this->Current().Printer(), value); }

protected:
    OrvXPrinterControl() = default;
    ~OrvXPrinterControl() override {
        if (m_relay) m_relay->Detach();
    }

private:
    // The event goes to the apartment thread's queue, in order with the relayed ones, with
    // the text the session holds as it is raised.
    OrvNotifyEvent QueuedOf(com::DISPID id) const {
        return [relay = m_relay, held = m_eventText, id](TOrvComApi& sender) {
            auto fire = [relay, held, id, text = static_cast<Engine&>(sender).Text()] {
                std::optional<std::string> outer = std::exchange(*held, text);
                relay->Fire(id);
                *held = std::move(outer);
            };
            if (!Dispatcher::HasMainThread()) {
                fire();
                return;
            }
            Dispatcher::Post(std::move(fire));
        };
    }

    std::shared_ptr<EventRelay> m_relay;
    // Apartment thread only.
    std::shared_ptr<std::optional<std::string>> m_eventText = std::make_shared<std::optional<std::string>>();
};

}  // namespace orv::activex
