#pragma once
// The XML client control: a session whose host screens the application supplies as OUTPUT
// documents (XML put), on the shared session surface, with the INPUT document of the typed
// fields as XML get. Connect only asks the application (OnConnectRemote); the application
// grants the connection through the hidden RemoteConnected, may turn on the worker
// (Threaded) so that every AID brings OnSendInputFields, and asks for a screen through
// GetScreenFields, whose sinks fill the fields (OnGetScreenFields).
//
// The two field events hand one collection to every sink in turn; it keeps the session's
// list alive, so a sink may hold it after the event.
#include <string>

#include "OrvLib.h"
#include "activex/OrvXComControl.h"
#include "automation/xml/OrvXmlClient.h"

namespace orv::activex {

// DISPIDs of the XML client's own events (IORVXEvents).
enum XmlClientEventId : com::DISPID {
    kOnConnectRemote = 203,
    kOnDisconnectRemote = 204,
    kOnGetScreenFields = 205,
    kOnSendInputFields = 206,
};

class TORVXXmlClient final : public OrvXComControl<TORVXXmlClient, orvlib::IORVXXmlClient, TOrvXmlClient> {
    using Base = OrvXComControl<TORVXXmlClient, orvlib::IORVXXmlClient, TOrvXmlClient>;

public:
    static constexpr const char* kAboutLine = "Orvane XML Broker ActiveX Control";
    static const com::CoclassDesc& Coclass() { return orvlib::ORVXXmlClientCoclass(); }
    static std::unique_ptr<TOrvXmlClient> MakeComponent() { return TOrvComApi::Make<TOrvXmlClient>(); }

    void BindEvents();

    // The AID the session last sent, not the one being typed.
    orvlib::ORVXAID GetAidKey() override;
    std::string GetXML() override { return BuildInputXml(Current()); }
    // Ignored while the session is not connected.
    void SetXML(const std::string& value) override { Current().SetXml(value); }
    bool GetRemoteConnected() override { return Current().RemoteState() == TOrvMyCustomHost::kRemoteConnected; }
    void SetRemoteConnected(bool value) override { Current().SetRemoteConnected(value); }
    bool GetThreaded() override { return Current().Threaded(); }
    void SetThreaded(bool value) override { Current().SetThreaded(value); }
    void GetScreenFields() override { Current().GetScreenFields(); }
};

}  // namespace orv::activex
