#pragma once
// The printer sessions' own part of the session profile: the Printer element of the
// Connection document, read into and written from one settings object. The 3287 and 3812
// sessions keep a PrinterSettings and call these after the Telnet part.
#include <cstdint>
#include <string>

#include "engine/profiles/ConnectionXml.h"

namespace orv {

enum class TOrvAttachMode : std::uint8_t { amDirect, amAssociate };
enum class OrvFormFeed : std::uint8_t { ffAutoCut, ffContinuous, ffCut };
enum class PrinterKind : std::uint8_t { Tn3287, Tn3812 };

struct PrinterSettings {
    bool PrintToFolder = false;
    std::string Folder;
    TOrvAttachMode AttachMode = TOrvAttachMode::amDirect;  // 3287
    // 3812 from here on.
    std::string MsgQueueName = "QSYSOPR";
    std::string MsgQueueLib = "*LIBL";
    std::string HostFont = "11";
    OrvFormFeed FormFeed = OrvFormFeed::ffAutoCut;
    bool IBMTransform = false;
    // Read and written only with IBMTransform on.
    std::string Model = "*NONE";
    std::string Paper = "*NONE";
    std::string Paper2 = "*NONE";
    std::string Envelope = "*NONE";
    std::string WSCSTName;
    std::string WSCSTLib;
    bool Ascii889 = false;

    bool operator==(const PrinterSettings&) const = default;
};

// "A", "C" or "U", as the profile and the 3812 printer settings spell the form feed.
std::string FormFeedText(OrvFormFeed formFeed);

// Reads the Printer attributes the kind uses; missing ones give their defaults, the
// transform settings too when IBMTransform reads false.
void LoadPrinterFromXml(const TXMLConnectionType& connection, PrinterKind kind, PrinterSettings& settings);
// Writes the Printer attributes the kind uses, each under its write rule; deviceName is
// the session's DeviceName (written when not empty).
void SavePrinterToXml(TXMLConnectionType& connection, PrinterKind kind, const PrinterSettings& settings,
                      const std::string& deviceName);

}  // namespace orv
