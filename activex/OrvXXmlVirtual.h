#pragma once
// The XML virtual host control: recorded screen documents of one folder played back as a
// host (TOrvXmlVirtual), on the shared session surface, with the folder, the start file and
// the current screen, and OnNewScreen after every AID on a second event interface.
//
// The control has one connection point, for the session events; OnNewScreen goes to those of
// its sinks that also answer the second interface. When none does, the host pages by itself
// as it does without a handler, so a client that never asked for the event still sees the
// next screen.
#include <string>

#include "OrvLib.h"
#include "activex/OrvXComControl.h"
#include "automation/xml/OrvXmlVirtual.h"

namespace orv::activex {

inline constexpr com::DISPID kOnNewScreen = 201;

class TOrvXXmlVirtual final : public OrvXComControl<TOrvXXmlVirtual, orvlib::IOrvXXmlVirtual, TOrvXmlVirtual> {
    using Base = OrvXComControl<TOrvXXmlVirtual, orvlib::IOrvXXmlVirtual, TOrvXmlVirtual>;

public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXXmlVirtualCoclass(); }
    static std::unique_ptr<TOrvXmlVirtual> MakeComponent() { return TOrvComApi::Make<TOrvXmlVirtual>(); }

    void BindEvents();

    std::string GetSessionId() override { return {}; }
    void LoadScreen(const std::string& xmlFileName) override { Current().LoadScreen(xmlFileName); }
    std::string GetStartFilename() override { return Current().StartFilename(); }
    void SetStartFilename(const std::string& value) override { Current().SetStartFilename(value); }
    std::string GetBaseDirectory() override { return Current().BaseDirectory(); }
    void SetBaseDirectory(const std::string& value) override { Current().SetBaseDirectory(value); }
    std::string GetCurrentScreen() override { return Current().CurrentScreen(); }
    void SetCurrentScreen(const std::string& value) override { Current().SetCurrentScreen(value); }
};

}  // namespace orv::activex
