#include "printing/PrinterObjects.h"

#include <mutex>
#include <string>

#include "platform/QtHalf.h"
#include "platform/NeverDestroyed.h"

namespace orv {

namespace {

// The answer of a program that installed no back end, or whose back end did not load: no
// queues, so settings stay as set and a document cannot start.
class NoPrintDevice final : public PrintDevice {
public:
    NoPrintDevice() = default;
    explicit NoPrintDevice(std::string reason) : m_reason(std::move(reason)) {}
    std::vector<std::string> Printers() override { return {}; }
    std::string SelectedPrinter() override { return {}; }
    bool SelectPrinter(const std::string&) override { return false; }
    std::vector<std::uint8_t> DeviceMode() override { return {}; }
    void SetDeviceMode(std::span<const std::uint8_t>) override {}
    int Orientation() override { return 1; }
    void SetOrientation(int) override {}
    int PageWidth() override { return 0; }
    int PageHeight() override { return 0; }
    int DpiX() override { return 0; }
    int DpiY() override { return 0; }
    void SetFont(const PrintFont&) override {}
    TextExtent MeasureText(std::string_view) override { return {}; }
    TextExtent Metrics() override { return {}; }
    void BeginJob(const PrintJob&) override {
        if (!m_reason.empty()) throw PrintDeviceSetupError(m_reason);
        throw PrintDeviceError("no printer back end");
    }
    void NewPage() override {}
    void EndJob() override {}
    void AbortJob() override {}
    bool Printing() override { return false; }
    void DrawChar(int, int, std::uint8_t) override {}
    bool SupportsPostScript() override { return false; }
    bool WriteRaw(std::span<const std::uint8_t>) override { return false; }

private:
    std::string m_reason;
};

struct Objects {
    std::mutex lock;
    PrintDeviceFactory factory;
    std::shared_ptr<PrintDevice> shared;
};

Objects& TheObjects() {
    static NeverDestroyed<Objects> objects;
    return objects.Get();
}

std::shared_ptr<PrintDevice> Make(const PrintDeviceFactory& factory) {
    if (factory) {
        if (auto device = factory()) return device;
    }
    return std::make_shared<NoPrintDevice>();
}

}  // namespace

void SetPrintDeviceFactory(PrintDeviceFactory factory) {
    auto& objects = TheObjects();
    std::scoped_lock lock(objects.lock);
    objects.factory = std::move(factory);
    objects.shared.reset();
}

bool PrintDeviceFactoryInstalled() {
    auto& objects = TheObjects();
    std::scoped_lock lock(objects.lock);
    return static_cast<bool>(objects.factory);
}

void InstallQtPrintDevicesOnDemand() {
    SetPrintDeviceFactory([]() -> std::shared_ptr<PrintDevice> {
        std::string error;
        const auto entry = reinterpret_cast<QtPrintDeviceEntry>(QtHalfEntry(kQtPrintDeviceEntry, error));
        if (entry == nullptr) return std::make_shared<NoPrintDevice>("Printing through Qt is not available: " + error);
        if (PrintDevice* device = entry()) return std::shared_ptr<PrintDevice>(device);
        return std::make_shared<NoPrintDevice>("Printing needs a QGuiApplication, and the program has another kind");
    });
}

std::shared_ptr<PrintDevice> NewPrintDevice() {
    auto& objects = TheObjects();
    PrintDeviceFactory factory;
    {
        std::scoped_lock lock(objects.lock);
        factory = objects.factory;
    }
    return Make(factory);
}

std::shared_ptr<PrintDevice> SharedPrintDevice() {
    auto& objects = TheObjects();
    std::scoped_lock lock(objects.lock);
    if (!objects.shared) objects.shared = Make(objects.factory);
    return objects.shared;
}

}  // namespace orv
