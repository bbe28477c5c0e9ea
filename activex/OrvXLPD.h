#pragma once
// The LPD control: the LPD print server (TOrvLPD) for clients of the library. Settings are
// refused while the server is active, with the engine's message (UseFormFeedChar excepted);
// the ten server events reach every sink, newest first, on the apartment's main thread while
// the job thread waits, Cancel passed from sink to sink and handed back, and the receive
// events carry every byte of the packet.
//
// Threads: members on the apartment thread; the server raises its events on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "OrvLib.h"
#include "activex/EventRelay.h"
#include "activex/OrvXControl.h"
#include "activex/PageIds.h"
#include "printing/lpd/OrvLPD.h"

namespace orv::activex {

// DISPIDs of IOrvXLPDEvents.
struct LpdEventIds {
    static constexpr com::DISPID kOnConnect = 1;
    static constexpr com::DISPID kOnDisconnect = 2;
    static constexpr com::DISPID kOnStartDataFile = 3;
    static constexpr com::DISPID kOnReceiveDataFile = 4;
    static constexpr com::DISPID kOnEndDataFile = 5;
    static constexpr com::DISPID kOnStartControlFile = 6;
    static constexpr com::DISPID kOnReceiveControlFile = 7;
    static constexpr com::DISPID kOnEndControlFile = 8;
    static constexpr com::DISPID kOnPrintDocument = 9;
    static constexpr com::DISPID kOnPrintBanner = 10;
};

class TOrvXLPD final : public OrvXControl<TOrvXLPD, orvlib::IOrvXLPD, TOrvLPD> {
public:
    static constexpr const char* kAboutLine = "Orvane LPD ActiveX Control";
    static constexpr com::CLSID kPages[] = {kLpdPrinterPage};
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXLPDCoclass(); }

    // A control acting on server, another's (a queue's LPD): its own server stays idle.
    static com::ComPtr<com::IDispatch> Forwarding(TOrvLPD& server);

    void BindEvents();

    bool GetActive() override { return Current().Active(); }
    // Makes the default queue first when there is none.
    void SetActive(bool value) override;
    std::int32_t GetPort() override { return Current().Port(); }
    void SetPort(std::int32_t value) override { Current().SetPort(value); }
    bool GetEnabled() override { return Current().Enabled(); }
    void SetEnabled(bool value) override { Current().SetEnabled(value); }
    bool GetDebug() override { return Current().Debug(); }
    void SetDebug(bool value) override { Current().SetDebug(value); }
    std::string GetDebugDir() override { return Current().DebugDir(); }
    void SetDebugDir(const std::string& value) override { Current().SetDebugDir(value); }
    bool GetPrintDocument() override { return Current().PrintDocument(); }
    void SetPrintDocument(bool value) override { Current().SetPrintDocument(value); }
    std::string GetSpoolDir() override { return Current().SpoolDir(); }
    void SetSpoolDir(const std::string& value) override { Current().SetSpoolDir(value); }
    bool GetEbcdic() override { return Current().Ebcdic(); }
    void SetEbcdic(bool value) override { Current().SetEbcdic(value); }
    std::string GetConversionTable() override { return Current().ConversionTable(); }
    void SetConversionTable(const std::string& value) override { Current().SetConversionTable(value); }
    std::string GetCodePage() override { return Current().CodePage(); }
    void SetCodePage(const std::string& value) override { Current().SetCodePage(value); }
    std::string GetQueueName() override { return Current().QueueName(); }
    void SetQueueName(const std::string& value) override { Current().SetQueueName(value); }
    bool GetQueueEnabled() override { return Current().QueueEnabled(); }
    void SetQueueEnabled(bool value) override { Current().SetQueueEnabled(value); }
    bool GetPrintBanner() override { return Current().PrintBanner(); }
    void SetPrintBanner(bool value) override { Current().SetPrintBanner(value); }
    orvlib::TxOrvLPDDelete GetDeleteFileAfterPrint() override {
        return static_cast<orvlib::TxOrvLPDDelete>(Current().DeleteFileAfterPrint());
    }
    // E_INVALIDARG outside ldYes..ldClient.
    void SetDeleteFileAfterPrint(orvlib::TxOrvLPDDelete value) override;
    // The default queue's printer record, lower bound 1; a put is all or nothing and, as
    // every setting, refused while active: the job threads print with that printer.
    com::Variant GetQueuePrinter() override;
    void SetQueuePrinter(const com::Variant& value) override;
    bool GetUseFormFeedChar() override { return Current().UseFormFeedChar(); }
    void SetUseFormFeedChar(bool value) override { Current().SetUseFormFeedChar(value); }
    void LoadFromFile(const std::string& fileName) override { Current().LoadFromFile(fileName); }
    // Makes the default queue first when there is none.
    com::ComPtr<com::IDispatch> GetQueues() override;
    void SaveToFile(const std::string& fileName) override { Current().SaveToFile(fileName); }
    // The queue of the job raising the event being handled; outside an event, for none.
    com::ComPtr<com::IDispatch> GetCurrentQueue() override;
    // After the default queue, made first when there is none: a new queue never becomes the default.
    void CreateQueue(const std::string& queueName) override;
    void DeleteQueue(std::int32_t index, bool forceRemove) override { Current().DeleteQueue(index, forceRemove); }

protected:
    ~TOrvXLPD() override;

private:
    std::shared_ptr<EventRelay> m_relay;
};

}  // namespace orv::activex
