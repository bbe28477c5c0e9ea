#pragma once
// What the LPD tests watch: the server's events as one transcript, its debug log lines
// without their time and thread, and the files of a spool folder.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "printing/lpd/OrvLPD.h"
#include "printing/lpd/OrvLPDJob.h"
#include "tests/support/TestFolder.h"

namespace orv::test {

// Every event as one entry: "Connect lp", "StartControlFile", "ControlFile <bytes>" (the
// packets of one file joined, so the split of the blocks does not show), "EndControlFile",
// and so on; each entry names the current queue, and "!" marks an event raised without the
// current job set.
class LpdRecorder {
public:
    explicit LpdRecorder(TOrvLPD& server) {
        server.OnConnect = Cancel("Connect", m_cancelConnect);
        server.OnStartControlFile = Cancel("StartControlFile", m_cancelStartControl);
        server.OnStartDataFile = Cancel("StartDataFile", m_cancelStartData);
        server.OnPrintBanner = Cancel("PrintBanner", m_cancelNothing);
        server.OnPrintDocument = Cancel("PrintDocument", m_cancelNothing);
        server.OnReceiveControlFile = Receive("ControlFile");
        server.OnReceiveDataFile = Receive("DataFile");
        server.OnEndControlFile = Notify("EndControlFile");
        server.OnEndDataFile = Notify("EndDataFile");
        server.OnDisconnect = Notify("Disconnect");
    }

    std::vector<std::string> events;
    bool m_cancelConnect = false, m_cancelStartControl = false, m_cancelStartData = false, m_cancelNothing = false;

private:
    std::string Where(TOrvLPD& sender) {
        auto* queue = sender.CurrentQueue();
        std::string text = queue ? " @" + queue->Name() : " @none";
        if (!queue || !queue->CurrentJob()) text += "!";
        return text;
    }
    TOrvLPD::NotifyWithCancel Cancel(std::string name, bool& answer) {
        return [this, name, &answer](TOrvLPD& sender, bool& cancel) {
            events.push_back(name + Where(sender));
            cancel = answer;
        };
    }
    TOrvLPD::ReceiveEvent Receive(std::string name) {
        return [this, name](TOrvLPD& sender, const std::uint8_t* buffer, int size, bool last) {
            const std::string head = name + Where(sender) + " ";
            if (events.empty() || events.back().rfind(head, 0) != 0 || events.back().ends_with(" last")) {
                events.push_back(head);
            }
            events.back().append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
            if (last) events.back() += " last";
        };
    }
    TOrvLPD::NotifyEvent Notify(std::string name) {
        return [this, name](TOrvLPD& sender) { events.push_back(name + Where(sender)); };
    }
};

// The text lines of the debug log in folder, without "T:... I:..... ".
inline std::vector<std::string> LogLines(const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.rfind("LPD_", 0) != 0 || !name.ends_with(".LOG")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("T:", 0) != 0) continue;
            const auto thread = line.find(" I:");
            const auto text = thread == std::string::npos ? std::string::npos : line.find(' ', thread + 1);
            lines.push_back(text == std::string::npos ? line : line.substr(text + 1));
        }
    }
    return lines;
}

// name -> content of every regular file in folder whose name does not start with "LPD_".
inline std::map<std::string, std::string> SpoolFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.rfind("LPD_", 0) == 0) continue;
        files[name] = ReadFileBytes(entry.path());
    }
    return files;
}

}  // namespace orv::test
