#pragma once
// The XML broker control: the screen of a linked session control as an OUTPUT document, and
// INPUT documents typed into that session (TOrvXmlBroker). It raises no events and has no
// handle of its own; TelnetControl links any control with the session surface.
//
// A document the broker refuses (an OUTPUT one, one that does not parse) fails with the
// engine's text and changes nothing. Without a linked session the document is empty.
#include <string>

#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "automation/xml/OrvXmlBroker.h"

namespace orv::activex {

class TORVXXmlBroker final : public OrvXControl<TORVXXmlBroker, orvlib::IORVXXmlBroker, TOrvXmlBroker> {
public:
    static constexpr const char* kAboutLine = "Orvane XML Broker ActiveX Control";
    static const com::CoclassDesc& Coclass() { return orvlib::ORVXXmlBrokerCoclass(); }

    std::string GetScreenName() override { return Current().ScreenName(); }
    void SetScreenName(const std::string& value) override { Current().SetScreenName(value); }
    void LoadFromFile(const std::string& fileName) override { Current().LoadFromFile(fileName); }
    void SaveToFile(const std::string& fileName) override { Current().SaveToFile(fileName); }
    std::string GetXML() override { return Current().GetXml(); }
    void SetXML(const std::string& value) override { Current().SetXml(value); }
    orvlib::OrvFieldsType GetFieldsType() override;
    // E_INVALIDARG for a value that names no field list.
    void SetFieldsType(orvlib::OrvFieldsType value) override;
    // Links the session the value names; null, empty or anything but a control or handle unlinks.
    void SetTelnetControl(const com::Variant& value) override;
};

}  // namespace orv::activex
