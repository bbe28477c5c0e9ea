// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/profiles/PrinterSettings.h"

#include "engine/profiles/ConnectionProfile.h"
#include "engine/base/Variant.h"

namespace orv {
namespace {

using P = PrinterAttributes;

// Passes no current value, so the rows read through Text and Flag must not use a Current read
// rule; ReadProfileAttribute would throw std::logic_error for them.
std::string Text(const XmlNode& printer, const ProfileAttribute& attribute) {
    return ReadProfileAttribute(printer, attribute).Text();
}

bool Flag(const XmlNode& printer, const ProfileAttribute& attribute) {
    return ReadProfileAttribute(printer, attribute).Bool();
}

// Only A and C are recognized, in either letter case. U, an empty text and any unknown text all
// give ffCut, so a misspelled mode is not reported.
OrvFormFeed FormFeedFromText(const std::string& text) {
    if (EqualsIgnoringCase(text, "A")) return OrvFormFeed::ffAutoCut;
    if (EqualsIgnoringCase(text, "C")) return OrvFormFeed::ffContinuous;
    return OrvFormFeed::ffCut;
}

}  // namespace

std::string FormFeedText(OrvFormFeed formFeed) {
    switch (formFeed) {
    case OrvFormFeed::ffContinuous:
        return "C";
    case OrvFormFeed::ffCut:
        return "U";
    case OrvFormFeed::ffAutoCut:
        break;
    }
    // Reached for ffAutoCut, and also for a value outside the enumeration, so the result is never
    // empty.
    return "A";  // the default: left out by its write rule
}

// Only the fields of the given kind are assigned: a Tn3287 load returns before the queue, font and
// transform fields, and a Tn3812 load leaves AttachMode alone. Those keep whatever settings held
// before.
void LoadPrinterFromXml(const TXMLConnectionType& connection, PrinterKind kind, PrinterSettings& settings) {
    const TXMLPrinterType printer = connection.Printer();
    settings.PrintToFolder = Flag(printer, P::kPrintToFolder);
    settings.Folder = Text(printer, P::kFolder);
    if (kind == PrinterKind::Tn3287) {
        settings.AttachMode = Flag(printer, P::kAssociate) ? TOrvAttachMode::amAssociate : TOrvAttachMode::amDirect;
        return;
    }
    settings.MsgQueueName = Text(printer, P::kMsgQueueName);
    settings.MsgQueueLib = Text(printer, P::kMsgQueueLib);
    settings.HostFont = Text(printer, P::kHostFont);
    settings.FormFeed = FormFeedFromText(Text(printer, P::kFormsMode));
    settings.IBMTransform = Flag(printer, P::kIBMTransform);
    // Read whatever IBMTransform says: a profile never inherits the last one's values.
    settings.Model = Text(printer, P::kModel);
    settings.Paper = Text(printer, P::kPaper1);
    settings.Paper2 = Text(printer, P::kPaper2);
    settings.Envelope = Text(printer, P::kEnvelope);
    settings.WSCSTName = Text(printer, P::kWSCSTName);
    settings.WSCSTLib = Text(printer, P::kWSCSTLib);
    settings.Ascii889 = Flag(printer, P::kAscii889);
}

// An attribute that its write rule leaves out is not removed, so one already present in connection
// stays as it was. The order of the calls fixes the order in the document.
void SavePrinterToXml(TXMLConnectionType& connection, PrinterKind kind, const PrinterSettings& settings,
                      const std::string& deviceName) {
    TXMLPrinterType printer = connection.Printer();
    WriteProfileAttribute(printer, P::kDeviceName, deviceName);
    WriteProfileAttribute(printer, P::kPrintToFolder, settings.PrintToFolder);
    WriteProfileAttribute(printer, P::kFolder, settings.Folder);
    if (kind == PrinterKind::Tn3287) {
        // Stored as a boolean, true for amAssociate and false for amDirect, which
        // LoadPrinterFromXml turns back into the mode.
        WriteProfileAttribute(printer, P::kAssociate, settings.AttachMode == TOrvAttachMode::amAssociate);
        return;
    }
    WriteProfileAttribute(printer, P::kMsgQueueName, settings.MsgQueueName);
    WriteProfileAttribute(printer, P::kMsgQueueLib, settings.MsgQueueLib);
    WriteProfileAttribute(printer, P::kHostFont, settings.HostFont);
    WriteProfileAttribute(printer, P::kFormsMode, FormFeedText(settings.FormFeed));
    // With the transform off, neither the flag nor the settings below are written. Values still
    // held in Model or Paper are therefore lost on a save to a new document, and the next load
    // gives their defaults.
    if (!settings.IBMTransform) return;
    WriteProfileAttribute(printer, P::kIBMTransform, true);
    WriteProfileAttribute(printer, P::kModel, settings.Model);
    WriteProfileAttribute(printer, P::kPaper1, settings.Paper);
    WriteProfileAttribute(printer, P::kPaper2, settings.Paper2);
    WriteProfileAttribute(printer, P::kEnvelope, settings.Envelope);
    WriteProfileAttribute(printer, P::kWSCSTName, settings.WSCSTName);
    WriteProfileAttribute(printer, P::kWSCSTLib, settings.WSCSTLib);
    WriteProfileAttribute(printer, P::kAscii889, settings.Ascii889);
}

}  // namespace orv
