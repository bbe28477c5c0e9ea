// hostscreen: connects to a host, prints its first screen, then types each --keys string
// and prints the screen that follows.
//
//   hostscreen [--type 3270|5250|xmlvirtual|virtual] [--model NAME] [--keys TEXT | --press TEXT]... [--fields] [--xml]
//              [--timeout MS] [--trace DIR] [--trace-port N] [--hotspots FILE]
//              [--send LOCAL HOSTFILE | --receive HOSTFILE LOCAL | --definition STORE NAME]...
//              [--binary] [--host tso|vm|cics] [--record-macro FILE] [--play-macro FILE]
//              (TARGET | --profile FILE NAME)
//
// TARGET is HOST[:PORT] (an IPv6 address in brackets) or a connection string (it holds a
// ";": "host;PORT=2323"). --profile opens the profile store FILE (an XML file or a compound
// file) and loads the 3270 or 5250 profile NAME into a session of its kind (--type is not
// used then). --model, when given, replaces the terminal type of either. Screens are printed
// one line a row in UTF-8, with --fields one line a field: "row col length attributes data"
// (see AttrByte). Exit status 1 with the session's error text when the connection fails or a
// screen does not come in time, 2 for a usage error.
//
// --type xmlvirtual plays recorded screens instead: TARGET is the start file, an OUTPUT document
// among the "*.xml" files of its folder (resources/demo/screens/001.xml); "{PF8}" or "{PGDOWN}"
// pages on, "{PF7}" or "{PGUP}" back, any other AID shows the screen again.
//
// --type virtual plays a host-application model file (resources/demo/models/demo.hsv) as the
// host: --keys strings go to the session as they are, with "@" commands ("joe@Tdemo@E"); an
// empty --keys string sends nothing and waits for the next screen (a timed action's).
//
// --xml prints each screen as the XML broker's OUTPUT document and, before each AID, the
// INPUT document of the typed fields and that AID (non-display values as asterisks).
//
// --hotspots FILE binds a hotspot set to the session: a hotspot file (".orh") or a
// "HotspotGroup" XML file. With --fields a hotspot field's line ends in its style and the key
// string it sends: "  [Link: 1{ENTER}]". --press TEXT, in turn with the --keys strings, presses
// the hotspot field that shows TEXT (as a user's click that the set lets through) and prints
// the screen that follows; exit status 1 when no hotspot field shows TEXT.
//
// --templates DIR picks the template of each screen among the "*.xtp" files of DIR and prints,
// after the screen, "template: NAME" and the screen as that template's document, or
// "template: none". A folder that does not exist, a template of it that does not load (each
// named on standard error with its fault, at the first screen), and rules that cannot be read
// or tested end the run with status 1; so does, with --analyse too, a chosen template that
// does not load.
//
// --analyse DIR does what --templates DIR does, but a screen that no template of DIR fits is
// analysed whole: the proposed template is saved in DIR under its title ("Screen" without
// one; a taken name gets "(2)", "(3)" ..., no file is overwritten) and printed as a chosen
// template is. DIR is made when it does not exist.
//
// --trace DIR records the session into a trace file in DIR (hidden fields as asterisks);
// --trace-port N serves the trace files on port N while the program runs (in DIR, or the
// temporary folder): it waits up to the time-out for a first client before it connects, and
// after the session ends for its clients to take the last records.
//
// --record-macro FILE records the --keys strings as a macro (the typed fields and AIDs; a
// non-display field's text protected) and stores it in FILE at the end. --play-macro FILE
// plays the macro in FILE after the first screen and prints the screen it leaves; exit
// status 1 when it cannot be loaded, or when the host keeps the keyboard locked for --timeout.
//
// --send and --receive move a file with the host's IND$FILE program (3270 only), in the order
// given, at the screen shown after the last key string: ASCII text with CR LF line ends
// (RECFM V, LRECL 255), or the bytes as they are with --binary; --host picks the command's
// syntax (default vm). --definition runs the transfer definition NAME of the profile store
// STORE (an XML file or a compound file) as it was stored, in the same order with the
// others; a definition without a time-out gets --timeout. Each prints the byte count and the
// screen that follows; a failed transfer, or a definition that cannot be loaded, prints the
// message and ends with status 1. A transfer waits for the host to start it for --timeout
// (whole seconds, at least 1); a host that answers with a screen of its own instead ends it
// with "can't start." ("Unknown IND$FILE error." for a send of data) and the screen's first
// non-blank lines: can't start. The host showed: "...".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/OrvTrace.h"
#include "automation/xml/OrvXmlBroker.h"
#include "automation/xml/OrvXmlClient.h"
#include "automation/xml/OrvXmlVirtual.h"
#include "automation/hotspots/HotspotXml.h"
#include "automation/hotspots/OrvHotspots.h"
#include "automation/hotspots/SessionKeys.h"
#include "automation/macro/OrvMacro.h"
#include "engine/fields/OrvHotSpotField.h"
#include "automation/transfer/OrvIndFile.h"
#include "automation/transfer/TransferFailure.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "engine/tn5250/Orv5250Attributes.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OrvVirtual.h"
#include "engine/tn5250/Orv5250Field.h"
#include "engine/fields/OrvField.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvTelnet.h"
#include "platform/CompoundStorage.h"
#include "platform/Dispatcher.h"
#include "examples/ExampleSession.h"
#include "examples/ProgramOptions.h"
#include "examples/ScreenPrint.h"

namespace {

using namespace orv;
using namespace orv::examples;

constexpr int kDefaultTimeoutMs = 10000;
constexpr int kPollMs = 10;
constexpr char kVirtualType[] = "xmlvirtual";
constexpr char kModelType[] = "virtual";

struct Options {
    std::string type = "3270";
    std::string model;
    // In order: key strings to type and hotspot texts to press.
    struct Step {
        bool press;
        std::string text;
    };
    std::vector<Step> steps;
    std::string hotspotFile;
    bool fields = false;
    bool xml = false;
    int timeoutMs = kDefaultTimeoutMs;
    std::string target;
    std::string profileFile;
    std::string profileName;
    std::string traceDir;
    int tracePort = 0;
    struct Transfer {
        bool send = true;
        std::string local;
        std::string host;
        std::string store;  // a stored definition: its store and name, the rest unused
        std::string name;
    };
    std::vector<Transfer> transfers;
    bool binary = false;
    THostKind hostKind = hVM;
    std::string recordMacro;
    std::string playMacro;
    std::string templates;
    bool analyse = false;
};

const ProgramOptions kOptions{
    .name = "hostscreen",
    .operands = "(TARGET | --profile FILE NAME)",
    .about = "Connects to a host, prints its first screen, then types each --keys string and prints the screen\n"
             "that follows. TARGET is HOST[:PORT] or a connection string (\"host;PORT=2323\").",
    .options = {
        {"--type", "3270|5250|xmlvirtual|virtual", "the session's kind (3270); xmlvirtual plays recorded screens, virtual a model"},
        {"--model", "NAME", "the terminal type, in place of the session's or the profile's"},
        {"--profile", "FILE NAME", "loads the profile NAME of the profile store FILE instead of a TARGET"},
        {"--keys", "TEXT", "types TEXT (\"joe{TAB}demo{ENTER}\") and prints the screen that follows; again for more"},
        {"--press", "TEXT", "presses the hotspot field that shows TEXT, in turn with the --keys strings"},
        {"--fields", "", "prints each screen's fields below it: row col length attributes data"},
        {"--xml", "", "prints each screen as an XML OUTPUT document, each AID's input as an INPUT document"},
        {"--timeout", "MS", "how long to wait for the connection and each screen (10000)"},
        {"--trace", "DIR", "records the session into a trace file in DIR"},
        {"--trace-port", "N", "serves the session's trace on port N while the program runs"},
        {"--hotspots", "FILE", "binds the hotspot set of FILE (\".orh\" or \"HotspotGroup\" XML) to the session"},
        {"--templates", "DIR", "prints after each screen the template of DIR that fits it and its document"},
        {"--analyse", "DIR", "as --templates, and a screen no template fits is proposed and saved in DIR"},
        {"--record-macro", "FILE", "records the --keys strings as a macro into FILE"},
        {"--play-macro", "FILE", "plays the macro in FILE after the first screen"},
        {"--send", "LOCAL HOSTFILE", "sends the file LOCAL to the host with IND$FILE (3270), after the keys"},
        {"--receive", "HOSTFILE LOCAL", "receives the host's file into LOCAL with IND$FILE (3270), after the keys"},
        {"--definition", "STORE NAME", "runs the transfer definition NAME of the profile store STORE"},
        {"--binary", "", "transfers the bytes as they are instead of text with CR LF line ends"},
        {"--host", "tso|vm|cics", "the host's transfer command syntax (vm)"},
    },
};

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const CommandLine& line, Options& options) {
    for (const GivenOption& given : line.options) {
        const std::string& name = given.name;
        const std::string& value = given.values.empty() ? name : given.values.front();
        if (name == "--xml") options.xml = true;
        if (name == "--fields") options.fields = true;
        if (name == "--binary") options.binary = true;
        if (name == "--send" || name == "--receive") {
            const bool send = name == "--send";
            const std::string& first = given.values[0];
            const std::string& second = given.values[1];
            options.transfers.push_back({send, send ? first : second, send ? second : first, {}, {}});
        }
        if (name == "--definition") options.transfers.push_back({false, {}, {}, given.values[0], given.values[1]});
        if (name == "--host") {
            if (value == "tso") options.hostKind = hTSO;
            else if (value == "vm") options.hostKind = hVM;
            else if (value == "cics") options.hostKind = hCics;
            else return "--host takes tso, vm or cics, not \"" + value + "\"";
        }
        if (name == "--trace") options.traceDir = value;
        if (name == "--trace-port") {
            if (auto why = ReadNumber(given, 1, 65535, options.tracePort)) return why;
        }
        if (name == "--type") options.type = value;
        if (name == "--model") options.model = value;
        if (name == "--keys") options.steps.push_back({false, value});
        if (name == "--press") options.steps.push_back({true, value});
        if (name == "--hotspots") options.hotspotFile = value;
        if (name == "--record-macro") options.recordMacro = value;
        if (name == "--play-macro") options.playMacro = value;
        if (name == "--templates" || name == "--analyse") {
            if (!options.templates.empty()) return std::string("one of --templates and --analyse, once");
            options.templates = value;
            options.analyse = name == "--analyse";
        }
        if (name == "--timeout") {
            if (auto why = ReadNumber(given, 1, 3600000, options.timeoutMs)) return why;
        }
    }
    if (auto why = ReadTarget(line, options.target, options.profileFile, options.profileName)) return why;
    if (options.type != "3270" && options.type != "5250" && options.type != kVirtualType && options.type != kModelType)
        return "--type takes 3270, 5250, xmlvirtual or virtual, not \"" + options.type + "\"";
    if ((options.type == kVirtualType || options.type == kModelType) && !options.profileFile.empty())
        return "--type " + options.type + " plays a file, not a --profile";
    if (!options.transfers.empty() && options.type != "3270") return std::string("file transfers need --type 3270");
    return std::nullopt;
}

// The attribute byte of a --fields line. A 3270 field gives its field attribute. A 5250
// field's GetAttrByte is 0 unless the field carries format words, which no field of a host
// screen does, so its attribute set is packed here as GetAttrByte packs it for one that does.
std::uint8_t AttrByte(const TOrvField& field) {
    if (dynamic_cast<const TOrv5250Field*>(&field)) return Pack5250AttrByte(field.Attr(), true);
    return field.GetAttrByte();
}

// "  [Style: keys]" for a hotspot field, else empty.
std::string HotspotNote(const TOrvField& field) {
    const auto* hotspot = dynamic_cast<const TOrvHotSpotField*>(&field);
    if (!hotspot) return {};
    const std::string style = ViewAsToText(static_cast<TOrvHotspotViewAs>(hotspot->ViewAs()));
    return "  [" + (style.empty() ? std::string("None") : style) + ": " + ToUtf8(hotspot->ActionText()) + "]";
}

void PrintScreen(TOrvComApi& session, bool withFields) {
    PrintScreenRows(session);
    if (!withFields) return;
    for (const FieldPtr& field : session.GetHostFields()->Snapshot()) {
        const std::string data = Hidden(*field) ? std::string(field->GetData().size(), ' ') : field->GetData();
        std::printf("%d %d %d %02X %s%s\n", field->Row(), field->Col(), field->Len(), AttrByte(*field),
                    ToUtf8(data).c_str(), HotspotNote(*field).c_str());
    }
    std::fflush(stdout);
}

// The screens a session showed so far: its screen counter, or for a played session, whose
// screens take over the lists of the last, the screens it announced.
class ScreenCount {
public:
    explicit ScreenCount(TOrvComApi& session, bool played) : m_session(session), m_played(played) {
        if (played) session.OnScreenChange = [this](TOrvComApi&) { ++m_announced; };
    }
    ~ScreenCount() { if (m_played) m_session.OnScreenChange = nullptr; }
    ScreenCount(const ScreenCount&) = delete;
    ScreenCount& operator=(const ScreenCount&) = delete;
    std::int32_t Now() const { return m_played ? m_announced.load() : m_session.ScreenCounter(); }
private:
    TOrvComApi& m_session;
    bool m_played;
    std::atomic<std::int32_t> m_announced{0};
};

// Until the screen count passes `before` and the keyboard is free (and, for the first screen,
// something is shown: hosts clear the screen before they write it); false at the time-out.
bool AwaitScreen(TOrvComApi& session, const ScreenCount& screens, std::int32_t before, bool first, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (screens.Now() <= before || session.GetIsLocked() || (first && session.IsScreenEmpty())) {
        if (!session.IsConnected() || std::chrono::steady_clock::now() >= deadline) return false;
        // A played session hands its notifications to this thread: serve them while waiting.
        if (Dispatcher::IsMainThread()) Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}

// What is left of timeoutMs since start, never below 0.
int RemainingMs(std::chrono::steady_clock::time_point start, int timeoutMs) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<int>(std::max<std::int64_t>(timeoutMs - spent.count(), 0));
}

int Fail(TOrvComApi& session, const char* fallback) {
    const std::string text = session.LastErrMsg();
    std::fprintf(stderr, "hostscreen: %s\n", text.empty() ? fallback : text.c_str());
    return 1;
}

// A document, one line a line, in UTF-8.
void PrintDocument(const std::string& document) {
    std::size_t start = 0;
    while (start < document.size()) {
        std::size_t end = document.find("\r\n", start);
        if (end == std::string::npos) end = document.size();
        std::printf("%s\n", ToUtf8(document.substr(start, end - start)).c_str());
        start = end + 2;
    }
    std::fflush(stdout);
}

// The template of the screen on its own line, then the screen as that template's document.
// With a designer, a screen without template gets a proposal saved in the folder.
bool PrintTemplate(TOrvXmlTemplate& templ, TOrvXmlTemplateDesigner* designer, TOrvComApi& session) {
    templ.Clear();
    try {
        TOrvXmlTemplate* chosen = &templ;
        if (!templ.SelectTemplateOrRaise()) {
            if (!designer) {
                std::printf("template: none\n");
                std::fflush(stdout);
                return true;
            }
            designer->LoadFields(session.GetHostFields().get());
            designer->AnalyseScreen();
            designer->SaveProposal(templ.Folder());
            chosen = &designer->XmlTemplate();
        }
        const std::string xml = chosen->GetXml();
        std::printf("template: %s\n", ToUtf8(chosen->GetScreenName()).c_str());
        PrintDocument(xml);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "hostscreen: templates: %s\n", e.what());
        return false;
    }
    return true;
}

// The INPUT document with the values of non-display fields as asterisks: a password typed
// into one is not shown.
std::string MaskedInput(TOrvComApi& session) {
    const TXMLORVANEType root = ParseOrvaneDocument(BuildInputXml(session));
    const TXMLFieldsType fields = root.Screen().Fields();
    for (std::size_t i = 0; i < fields.Count(); ++i) {
        const TXMLFieldType field = fields.Items(i);
        if (field.Attr().GetText("display") == "y") continue;
        TXMLValueType value = field.Value();
        value.SetNodeValue(std::string(value.NodeValue().size(), '*'));
    }
    return OrvaneText(root);
}

// The hotspot field that shows text on the current screen; null when none does.
std::shared_ptr<TOrvHotSpotField> HotspotShowing(TOrvComApi& session, const std::string& text) {
    for (const FieldPtr& field : session.GetHostFields()->Snapshot()) {
        auto hotspot = std::dynamic_pointer_cast<TOrvHotSpotField>(field);
        if (hotspot && hotspot->GetData() == text) return hotspot;
    }
    return nullptr;
}

// A hotspot file, or a "HotspotGroup" XML file when its first non-blank byte is "<".
void LoadHotspots(TOrvHotspots& set, const std::string& fileName) {
    const auto bytes = ReadNamedFile("hostscreen", fileName);
    if (!bytes) throw EOrvException("cannot read the hotspot file " + fileName);
    const auto first = bytes->find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (*bytes)[first] == '<') {
        set.SetXml(*bytes);
    } else {
        set.LoadFromFile(fileName);
    }
}

// One IND$FILE transfer at the screen shown now; false, with the message, when it failed.
bool Transfer(TOrvComApi& session, const Options& options, const Options::Transfer& transfer) {
    TOrvIndFile file;
    file.SetShowEditor(false);
    file.SetShowDialog(false);
    file.SetTimeOut(std::max(1, options.timeoutMs / 1000));
    file.SetHostKind(options.hostKind);
    if (options.binary) {
        file.SetBinary(true);
        file.SetCrLf(false);
    }
    file.SetRecfm(rfVariable);
    file.SetLRecl(255);
    file.SetDirection(transfer.send ? ftSend : ftReceive);
    file.SetHostFileName(transfer.host);
    file.SetLocalFilename(transfer.local);
    std::unique_ptr<TOrvProfiles> store;
    if (!transfer.store.empty()) {
        try {
            store = OpenStore(transfer.store);
            file.SetOrvProfiles(store.get());
            file.LoadDefinition(transfer.name);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hostscreen: definition %s: %s\n", transfer.name.c_str(), e.what());
            return false;
        }
        if (file.TimeOut() <= 0) file.SetTimeOut(std::max(1, options.timeoutMs / 1000));
    }
    file.SetOrvCom(&session);
    const bool send = file.Direction() == ftSend;
    const std::string host = file.HostFileName();
    try {
        file.Run();
    } catch (const std::exception& e) {
        // Read now: the screen the host answered with is what tells why it did not start.
        const std::string message = ToUtf8(TransferFailureText(e.what(), &session));
        std::fprintf(stderr, "hostscreen: %s %s: %s\n", send ? "send" : "receive", host.c_str(), message.c_str());
        return false;
    }
    std::printf("\n%s %lld bytes %s %s\n", send ? "Sent" : "Received", static_cast<long long>(file.Bytes()),
                send ? "to" : "from", host.c_str());
    return true;
}

// Connects, prints the first screen, types each key string or presses each hotspot and prints
// what follows.
int Run(TOrvComApi& session, const Options& options, TOrvHotspots* hotspots) {
    const ScreenCount screens(session, options.type == kVirtualType || options.type == kModelType);
    TOrvXmlBroker broker;
    if (options.xml) {
        broker.SetOrvCom(&session);
        // The input of each AID as the document a client would send for it.
        session.OnSendAid = [](TOrvComApi& sender) { PrintDocument(MaskedInput(sender)); };
    }
    std::shared_ptr<TOrvXmlTemplate> templ;
    std::unique_ptr<TOrvXmlTemplateDesigner> designer;
    if (!options.templates.empty()) {
        if (options.analyse) {
            std::error_code error;
            std::filesystem::create_directories(options.templates, error);
            designer = std::make_unique<TOrvXmlTemplateDesigner>();
        }
        templ = TOrvXmlTemplate::CreateForFolder(options.templates);
        // A folder that is not there fails before the connection; its templates need a screen.
        std::error_code error;
        if (!std::filesystem::is_directory(options.templates, error)) {
            for (const std::string& fault : templ->CheckFolder())
                std::fprintf(stderr, "hostscreen: templates: %s\n", fault.c_str());
            return 1;
        }
        templ->SetSession(&session);
    }
    // False when a template of the folder does not load (checked against the first screen; an
    // analysed folder is left to take its proposals), or the templates cannot identify the
    // screen (a broken rule file, a bad expression).
    bool checked = options.analyse;
    const auto print = [&] {
        if (!options.xml) {
            PrintScreen(session, options.fields);
        } else {
            PrintDocument(broker.GetXml());
        }
        if (!templ) return true;
        if (!checked) {
            checked = true;
            const std::vector<std::string> faults = templ->CheckFolder();
            std::fflush(stdout);
            for (const std::string& fault : faults) std::fprintf(stderr, "hostscreen: templates: %s\n", fault.c_str());
            if (!faults.empty()) return false;
        }
        return PrintTemplate(*templ, designer.get(), session);
    };
    // The connection and the first screen share one time-out: a host that sends without an
    // end of record holds up both waits.
    const auto connectStart = std::chrono::steady_clock::now();
    if (!session.ConnectAndWait(options.timeoutMs)) return Fail(session, "the connection failed");
    if (!AwaitScreen(session, screens, 0, true, RemainingMs(connectStart, options.timeoutMs)))
        return Fail(session, "no screen came in time");
    if (!print()) return 1;
    TOrvMacro macro;
    macro.SetOrvCom(&session);
    macro.SetPlayTimeout(options.timeoutMs);
    if (!options.playMacro.empty()) {
        try {
            macro.StartPlaying(options.playMacro);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hostscreen: macro %s: %s\n", options.playMacro.c_str(), e.what());
            return 1;
        }
        session.WaitForUnlock(options.timeoutMs);
        std::printf("\n");
        if (!print()) return 1;
    }
    if (!options.recordMacro.empty()) macro.StartRecording();
    SessionKeys target(session);
    for (const auto& step : options.steps) {
        const std::int32_t before = screens.Now();
        if (step.press) {
            const auto field = hotspots ? HotspotShowing(session, step.text) : nullptr;
            if (!field) {
                std::fprintf(stderr, "hostscreen: no hotspot field shows \"%s\"\n", step.text.c_str());
                return 1;
            }
            hotspots->Press(&target, *field);
        } else {
            session.SendKeys(step.text);
        }
        if (!AwaitScreen(session, screens, before, false, options.timeoutMs)) return Fail(session, "no screen came in time");
        std::printf("\n");
        if (!print()) return 1;
    }
    for (const auto& transfer : options.transfers) {
        if (!Transfer(session, options, transfer)) return 1;
        std::printf("\n");
        if (!print()) return 1;
    }
    if (!options.recordMacro.empty()) macro.StopRecording(options.recordMacro);
    session.OnSendAid = nullptr;
    session.Disconnect();
    return 0;
}

// Until a client is served (first) or none is (so that the clients, which go with the
// program's trace server, take the last records); bounded by the time-out.
void AwaitTraceClients(int timeoutMs, bool first) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((TOrvTrace::ServedClients() > 0) != first && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// Whether every file the options name for reading reads; false after the first one's
// message. The components open them by name later, where a folder would only fail midway.
bool InputFilesRead(const Options& options) {
    std::vector<std::string> files = {options.hotspotFile, options.playMacro};
    if (options.type == kVirtualType || options.type == kModelType) files.push_back(options.target);
    for (const auto& transfer : options.transfers) {
        if (!transfer.store.empty() && !CheckStore("hostscreen", transfer.store)) return false;
        if (transfer.store.empty() && transfer.send) files.push_back(transfer.local);
    }
    return std::all_of(files.begin(), files.end(),
                       [](const std::string& file) { return file.empty() || CheckNamedFile("hostscreen", file); });
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    if (!InputFilesRead(*options)) return 1;
    try {
        std::unique_ptr<TOrvProfiles> store;
        std::unique_ptr<TOrvComApi> session;
        if (options->type == kVirtualType) {
            auto played = TOrvComApi::Make<TOrvXmlVirtual>();
            // A relative start file counts from the current folder, as any file a user names.
            played->SetStartFilename(std::filesystem::absolute(options->target).string());
            session = std::move(played);
        } else if (options->type == kModelType) {
            BuildNodeRegistry();
            auto played = TOrvComApi::Make<TOrvVirtual>();
            played->SetFileName(std::filesystem::absolute(options->target).string());
            session = std::move(played);
        } else {
            session = OpenSession("hostscreen", {options->profileFile, options->profileName, options->type, options->target,
                                                 options->model},
                                  store);
        }
        if (!session) {
            if (!options->profileFile.empty()) return 1;
            return RefuseTarget(kOptions, options->target);
        }
        std::unique_ptr<TOrvTrace> trace;
        if (!options->traceDir.empty() || options->tracePort != 0) {
            trace = std::make_unique<TOrvTrace>();
            trace->SetDirectory(options->traceDir);
            trace->SetPort(options->tracePort);
            trace->SetOrvCom(session.get());
            trace->SetActive(true);
        }
        if (trace && options->tracePort != 0) AwaitTraceClients(options->timeoutMs, true);
        std::unique_ptr<TOrvHotspots> hotspots;
        if (!options->hotspotFile.empty()) {
            hotspots = std::make_unique<TOrvHotspots>();
            LoadHotspots(*hotspots, options->hotspotFile);
            // A press from the command line is the user's own click: always let it through.
            hotspots->OnHotspotPressed = [](TOrvHotSpotField&, bool& executeDefault) { executeDefault = true; };
            session->SetOrvHotSpots(hotspots.get());
        }
        const int result = Run(*session, *options, hotspots.get());
        if (trace && options->tracePort != 0) AwaitTraceClients(options->timeoutMs, false);
        return result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostscreen: %s\n", e.what());
        return 1;
    }
}

