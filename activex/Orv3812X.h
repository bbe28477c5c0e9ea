#pragma once
// The 3812 printer control: a TN5250 printer session (TOrv3812) for clients of the library,
// with the message queue the host reports to.
#include <string>

#include "OrvLib.h"
#include "activex/OrvXPrinterControl.h"
#include "activex/PageIds.h"
#include "printing/tn3812/Orv3812.h"

namespace orv::activex {

// DISPIDs of IOrv3812XEvents; the order differs from the 3287 control's.
struct Orv3812EventIds {
    static constexpr com::DISPID kOnConnect = 1;
    static constexpr com::DISPID kOnDisconnect = 2;
    static constexpr com::DISPID kOnConnectionFail = 3;
    static constexpr com::DISPID kOnStartDocument = 4;
    static constexpr com::DISPID kOnEndDocument = 5;
    static constexpr com::DISPID kOnDataAvailable = 6;
};

class TOrv3812X final : public OrvXPrinterControl<TOrv3812X, orvlib::IOrv3812X, TOrv3812, Orv3812EventIds> {
public:
    static constexpr const char* kAboutLine = "Orvane TN3812 ActiveX Control";
    static constexpr com::CLSID kPages[] = {kPrinterPage3812};
    static const com::CoclassDesc& Coclass() { return orvlib::Orv3812XCoclass(); }
    static std::unique_ptr<TOrv3812> MakeComponent() { return TOrvComApi::Make<TOrv3812>(); }

    std::string GetMsgQueueName() override { return Current().MsgQueueName(); }
    void SetMsgQueueName(const std::string& value) override { Current().SetMsgQueueName(value); }
    std::string GetMsgQueueLib() override { return Current().MsgQueueLib(); }
    void SetMsgQueueLib(const std::string& value) override { Current().SetMsgQueueLib(value); }
    // The interface spells it so.
    std::string GetConvertionTable() override { return GetConversionTable(); }
    void SetConvertionTable(const std::string& value) override { SetConversionTable(value); }
};

}  // namespace orv::activex
