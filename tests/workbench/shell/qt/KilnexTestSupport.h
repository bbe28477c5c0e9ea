#pragma once
// What the workbench's window tests share: a scratch folder for the stores and settings, a
// connections store written from a list, waiting with the event loop and the dispatcher
// running, and a modal box answered from a timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatcher.h"
#include "platform/qt/DispatcherWaker.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitBounds.h"
#include "workbench/shell/KilnexSettings.h"

namespace orv::test {

struct StoredConnection {
    std::string name;
    std::string type;  // "3270", "5250", "XMLVirtual"
    int port = 23;
};

// "Connections.xml" in folder with those connections; lastUsed names the section's MRUName.
inline void WriteConnections(const std::filesystem::path& folder, const std::vector<StoredConnection>& connections,
                             const std::string& lastUsed = {}) {
    std::ofstream out(folder / "Connections.xml", std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE>\r\n  <Connections";
    if (!lastUsed.empty()) out << " MRUName=\"" << lastUsed << "\"";
    out << ">\r\n";
    for (const StoredConnection& c : connections) {
        out << "    <Connection Name=\"" << c.name << "\" Type=\"" << c.type << "\">\r\n      <Host Address=\"127.0.0.1\" Port=\""
            << c.port << "\" />\r\n    </Connection>\r\n";
    }
    out << "  </Connections>\r\n</ORVANE>\r\n";
}

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The settings of a test: registry and dock file in its folder.
inline KilnexSettings ScratchSettings(const orv::TestFolder& folder) {
    return {folder.Path("user-registry"), folder.Path("Kilnex.dck")};
}

inline bool PumpUntil(const std::function<bool()>& done, int boundMs = kBoundMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        Dispatcher::ProcessPending();
        QThread::msleep(2);
    }
    return true;
}

// The dispatcher on this thread with its waker, as the program has it, for one test.
class WakerScope final {
public:
    WakerScope() {
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
        m_waker = std::make_unique<DispatcherWaker>();
    }
    ~WakerScope() {
        m_waker.reset();
        Dispatcher::Reset();
    }

private:
    std::unique_ptr<DispatcherWaker> m_waker;
};

}  // namespace orv::test
