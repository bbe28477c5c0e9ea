// ohioscreen: opens a host session through the OHIO manager, prints the screen's fields,
// signs on with SetString and SendAid when asked, and prints the fields that follow, a
// FindString result and the OIA.
//
//   ohioscreen [--timeout MS] [--wait TEXT] [--user NAME --password TEXT] [--find TEXT] RESOURCE
//
// RESOURCE is a connection string ("host;TYPE=3270;PORT=2323"; TYPE= names 3270 or 5250) or a
// connection profile file (root element "Connection"). A relative file name found in the
// current folder is used from there; any other relative name is looked for beside the
// library, as the manager does.
//
// --wait waits for TEXT on the screen before anything is printed (a host may show a cleared,
// unformatted screen first). --user and --password go into the first two unprotected fields, then ENTER is sent.
// --find searches the whole screen forward from row 1, column 1 (default "Signed on").
//
// One line a field: "start end length flags plane-bytes text", flags P (protected) or U, N
// numeric, H high intensity, D hidden, M modified; plane bytes are colour (plane 2), field
// attribute (plane 4) and extended attribute (plane 8) in hexadecimal. Exit status 1 when the
// resource is refused, the connection fails or a screen does not come in time; 2 for a usage
// error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "automation/ohio/OrvOhioManager.h"
#include "examples/ProgramOptions.h"

namespace {

using namespace orv;

constexpr int kEnter = 397;  // the model's code of the ENTER key

struct Options {
    int timeoutMs = 30000;
    std::string user;
    std::string password;
    std::string wait;
    std::string find = "Signed on";
    std::string resource;
};

const examples::ProgramOptions kOptions{
    .name = "ohioscreen",
    .operands = "RESOURCE",
    .about = "Opens a host session through the OHIO manager and prints the screen's fields, a FindString result\n"
             "and the OIA. RESOURCE is a connection string (\"host;TYPE=3270;PORT=2323\") or a connection profile file.",
    .options = {
        {"--timeout", "MS", "how long to wait for the connection and each screen (30000)"},
        {"--wait", "TEXT", "waits for TEXT on the screen before anything is printed"},
        {"--user", "NAME", "signs on: NAME into the first input field, --password into the second, then ENTER"},
        {"--password", "TEXT", "the password --user signs on with"},
        {"--find", "TEXT", "the text FindString searches the screen for (\"Signed on\")"},
    },
};

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const examples::CommandLine& line, Options& options) {
    for (const examples::GivenOption& given : line.options) {
        const std::string& name = given.name;
        const std::string& value = given.values.front();
        if (name == "--timeout") {
            if (auto why = examples::ReadNumber(given, 1, 3600000, options.timeoutMs)) return why;
        }
        if (name == "--wait") options.wait = value;
        if (name == "--user") options.user = value;
        if (name == "--password") options.password = value;
        if (name == "--find") options.find = value;
    }
    if (line.operands.size() != 1) return std::string("name one RESOURCE");
    options.resource = line.operands.front();
    return std::nullopt;
}

std::string Printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

void PrintFields(TOrvOhioScreen& screen) {
    auto& fields = screen.Fields();
    std::printf("%d fields, %d x %d\n", fields.Count(), screen.Rows(), screen.Columns());
    for (int i = 0; i < fields.Count(); ++i) {
        const auto field = fields.Item(i);
        const std::string flags = std::string(field->Protected() ? "P" : "U") + (field->Numeric() ? "N" : "-") +
                                  (field->HighIntensity() ? "H" : "-") + (field->Hidden() ? "D" : "-") +
                                  (field->Modified() ? "M" : "-");
        std::printf("%5d %5d %4d %s %02X %02X %02X \"%s\"\n", field->Start(), field->End(), field->Length(),
                    flags.c_str(), field->PlaneByte(2), field->PlaneByte(4), field->PlaneByte(8),
                    field->Hidden() ? "" : Printable(field->String()).c_str());
    }
}

bool SignOn(TOrvOhioScreen& screen, const Options& options) {
    int filled = 0;
    for (int i = 0; i < screen.Fields().Count() && filled < 2; ++i) {
        const auto field = screen.Fields().Item(i);
        if (field->Protected()) continue;
        screen.SetString(filled == 0 ? options.user : options.password, field->StartObj());
        ++filled;
    }
    if (filled < 2) {
        std::fprintf(stderr, "ohioscreen: the screen has no two input fields to sign on with\n");
        return false;
    }
    screen.SendAid(kEnter);
    return screen.WaitForNewScreen(options.timeoutMs) && screen.Wait(options.timeoutMs);
}

int Run(TOrvOhioSession& session, const Options& options) {
    std::printf("%s, %s %s: %s, type %d\n", session.OhioVersion().c_str(), session.VendorName().c_str(),
                session.VendorProductVersion().c_str(), session.sessionName().c_str(), session.SessionType());
    session.Connect();
    TOrvOhioScreen& screen = session.Screen();
    if (!session.WaitForConnect(options.timeoutMs)) {
        std::fprintf(stderr, "ohioscreen: %s\n", session.VendorObject().LastErrMsg().c_str());
        return 1;
    }
    if ((!options.wait.empty() && !screen.WaitFor(options.wait, options.timeoutMs, false)) || !screen.Wait(options.timeoutMs)) {
        std::fprintf(stderr, "ohioscreen: no screen in time\n");
        return 1;
    }
    PrintFields(screen);
    if (!options.user.empty()) {
        if (!SignOn(screen, options)) {
            std::fprintf(stderr, "ohioscreen: no screen after signing on\n");
            return 1;
        }
        std::printf("-- after ENTER\n");
        PrintFields(screen);
    }
    const TOrvOhioPosition* found = screen.FindString(options.find, TOrvOhio::createOhioPosition(1, 1),
                                                      screen.Rows() * screen.Columns(), 0, false);
    if (found) {
        std::printf("FindString \"%s\": row %d, column %d\n", options.find.c_str(), found->Row(), found->Col());
    } else {
        std::printf("FindString \"%s\": not found\n", options.find.c_str());
    }
    TOrvOhioOIA& oia = screen.OIA();
    std::printf("OIA: owner %d, input inhibited %d, alphanumeric %s, numeric %s\n", oia.Owner(), oia.InputInhibited(),
                oia.Alphanumeric() ? "yes" : "no", oia.Numeric() ? "yes" : "no");
    session.Disconnect();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    // A user means a file of the current folder; the manager alone would look beside the library.
    std::error_code error;
    if (std::filesystem::is_regular_file(options->resource, error)) {
        options->resource = std::filesystem::absolute(options->resource).string();
    }
    try {
        TOrvOhioManager manager;
        TOrvOhioSession* session = manager.OpenSession(options->resource, "");
        return session ? Run(*session, *options) : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ohioscreen: %s\n", e.what());
        return 1;
    }
}
