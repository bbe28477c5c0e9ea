// hostscreen: connects to a host, prints its first screen, then types each --keys string
// and prints the screen that follows.
//
//   hostscreen [--type 3270|5250] [--model NAME] [--keys TEXT]... [--fields] [--timeout MS]
//              [--trace DIR] [--trace-port N] (TARGET | --profile FILE NAME)
//
// TARGET is HOST[:PORT] (an IPv6 address in brackets) or a connection string (it holds a
// ";": "host;PORT=2323"). --profile opens the profile store FILE (an XML file or a compound
// file) and loads the 3270 or 5250 profile NAME into a session of its kind (--type is not
// used then). --model, when given, replaces the terminal type of either. Screens are printed
// one line a row in UTF-8, with --fields one line a field: "row col length attributes data"
// (see AttrByte). Exit status 1 with the session's error text when the connection fails or a
// screen does not come in time, 2 for a usage error.
//
// --trace DIR records the session into a trace file in DIR (hidden fields as asterisks);
// --trace-port N serves the trace files on port N while the program runs (in DIR, or the
// temporary folder): it waits up to the time-out for a first client before it connects, and
// after the session ends for its clients to take the last records.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/OrvTrace.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "engine/tn5250/Orv5250Attributes.h"
#include "engine/tn5250/Orv5250Field.h"
#include "engine/fields/OrvField.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvTelnet.h"
#include "platform/CompoundStorage.h"
#include "examples/ExampleSession.h"

namespace {

using namespace orv;
using namespace orv::examples;

constexpr int kDefaultTimeoutMs = 10000;
constexpr int kPollMs = 10;

struct Options {
    std::string type = "3270";
    std::string model;
    std::vector<std::string> keys;
    bool fields = false;
    int timeoutMs = kDefaultTimeoutMs;
    std::string target;
    std::string profileFile;
    std::string profileName;
    std::string traceDir;
    int tracePort = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: hostscreen [--type 3270|5250] [--model NAME] [--keys TEXT]... [--fields] "
                 "[--timeout MS] [--trace DIR] [--trace-port N] (TARGET | --profile FILE NAME)\n");
    return 2;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--fields") {
            options.fields = true;
        } else if (arg == "--profile" && i + 2 < argc && options.profileFile.empty()) {
            options.profileFile = argv[++i];
            options.profileName = argv[++i];
        } else if ((arg == "--type" || arg == "--model" || arg == "--keys" || arg == "--timeout" || arg == "--trace" ||
                    arg == "--trace-port") &&
                   hasValue) {
            const std::string value = argv[++i];
            if (arg == "--trace") options.traceDir = value;
            if (arg == "--trace-port") {
                char* end = nullptr;
                const long port = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || port < 1 || port > 65535) return std::nullopt;
                options.tracePort = static_cast<int>(port);
            }
            if (arg == "--type") options.type = value;
            if (arg == "--model") options.model = value;
            if (arg == "--keys") options.keys.push_back(value);
            if (arg == "--timeout") {
                char* end = nullptr;
                const long ms = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || ms <= 0 || ms > 3600000) return std::nullopt;
                options.timeoutMs = static_cast<int>(ms);
            }
        } else if (arg.starts_with("--") || !options.target.empty()) {
            return std::nullopt;
        } else {
            options.target = arg;
        }
    }
    // Exactly one of TARGET and --profile.
    if (options.target.empty() == options.profileFile.empty()) return std::nullopt;
    if (options.type != "3270" && options.type != "5250") return std::nullopt;
    return options;
}

// The session's display characters (Windows-1252) as UTF-8; controls become blanks.
std::string ToUtf8(const std::string& text) {
    static const char16_t kHigh[32] = {0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0020, 0x017D, 0x0020,
                                       0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178};
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char16_t code = byte;
        if (byte < 0x20 || byte == 0x7F) code = 0x20;
        if (byte >= 0x80 && byte < 0xA0) code = kHigh[byte - 0x80];
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

bool Hidden(const TOrvField& field) { return field.Attr().Contains(TORVAttrTypes::attNonDisplay); }

// The attribute byte of a --fields line. A 3270 field gives its field attribute. A 5250
// field's GetAttrByte is 0 unless the field carries format words, which no field of a host
// screen does, so its attribute set is packed here as GetAttrByte packs it for one that does.
std::uint8_t AttrByte(const TOrvField& field) {
    if (dynamic_cast<const TOrv5250Field*>(&field)) return Pack5250AttrByte(field.Attr(), true);
    return field.GetAttrByte();
}

void PrintScreen(TOrvTelnet& session, bool withFields) {
    const int rows = session.GetRows();
    const int cols = session.GetCols();
    std::vector<std::string> lines;
    for (int row = 1; row <= rows; ++row) lines.push_back(session.GetScreenRow(row));
    const auto fields = session.GetHostFields()->Snapshot();
    // What a non-display field holds is never shown.
    for (const FieldPtr& field : fields) {
        if (!Hidden(*field)) continue;
        for (int i = 0; i < field->Len(); ++i) {
            const int cell = field->GetPos() - 1 + i;
            const auto row = static_cast<std::size_t>(cell / cols);
            const auto col = static_cast<std::size_t>(cell % cols);
            if (row < lines.size() && col < lines[row].size()) lines[row][col] = ' ';
        }
    }
    for (const std::string& line : lines) std::printf("%s\n", ToUtf8(line).c_str());
    if (!withFields) return;
    for (const FieldPtr& field : fields) {
        const std::string data = Hidden(*field) ? std::string(field->GetData().size(), ' ') : field->GetData();
        std::printf("%d %d %d %02X %s\n", field->Row(), field->Col(), field->Len(), AttrByte(*field),
                    ToUtf8(data).c_str());
    }
    std::fflush(stdout);
}

// Until the screen counter passes `before` and the keyboard is free (and, for the first screen,
// something is shown: hosts clear the screen before they write it); false at the time-out.
bool AwaitScreen(TOrvTelnet& session, std::int32_t before, bool first, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (session.ScreenCounter() <= before || session.GetIsLocked() || (first && session.IsScreenEmpty())) {
        if (!session.IsConnected() || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}

int Fail(TOrvTelnet& session, const char* fallback) {
    const std::string text = session.LastErrMsg();
    std::fprintf(stderr, "hostscreen: %s\n", text.empty() ? fallback : text.c_str());
    return 1;
}

// Connects, prints the first screen, types each key string and prints what follows.
int Run(TOrvTelnet& session, const Options& options) {
    if (!session.ConnectAndWait(options.timeoutMs)) return Fail(session, "the connection failed");
    if (!AwaitScreen(session, 0, true, options.timeoutMs)) return Fail(session, "no screen came in time");
    PrintScreen(session, options.fields);
    for (const std::string& keys : options.keys) {
        const std::int32_t before = session.ScreenCounter();
        session.SendKeys(keys);
        if (!AwaitScreen(session, before, false, options.timeoutMs)) return Fail(session, "no screen came in time");
        std::printf("\n");
        PrintScreen(session, options.fields);
    }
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

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseArguments(argc, argv);
    if (!options) return Usage();
    try {
        std::unique_ptr<TOrvProfiles> store;
        std::unique_ptr<TOrvTelnet> session;
        if (!options->profileFile.empty()) {
            store = OpenStore(options->profileFile);
            session = SessionFromProfile(*store, options->profileName);
            if (!session) {
                std::fprintf(stderr, "hostscreen: no 3270 or 5250 profile \"%s\" in %s\n", options->profileName.c_str(),
                             options->profileFile.c_str());
                return 1;
            }
        } else {
            session = MakeSession(options->type);
            if (!ApplyTarget(*session, options->target)) return Usage();
        }
        if (!options->model.empty()) session->SetTerminalTypeName(options->model);
        std::unique_ptr<TOrvTrace> trace;
        if (!options->traceDir.empty() || options->tracePort != 0) {
            trace = std::make_unique<TOrvTrace>();
            trace->SetDirectory(options->traceDir);
            trace->SetPort(options->tracePort);
            trace->SetOrvCom(session.get());
            trace->SetActive(true);
        }
        if (trace && options->tracePort != 0) AwaitTraceClients(options->timeoutMs, true);
        const int result = Run(*session, *options);
        if (trace && options->tracePort != 0) AwaitTraceClients(options->timeoutMs, false);
        return result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostscreen: %s\n", e.what());
        return 1;
    }
}

