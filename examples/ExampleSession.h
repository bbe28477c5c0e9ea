#pragma once
// What the example programs share: a session of a kind, its target, and a session from a
// profile store. Header-only; each program includes it once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "examples/NamedFile.h"
#include "platform/CompoundStorage.h"

namespace orv::examples {

// HOST, HOST:PORT, [V6] or [V6]:PORT; false when the port is not a number in 1 .. 65535.
inline bool ParseHostPort(const std::string& text, std::string& host, int& port) {
    std::string rest;
    if (text.starts_with("[")) {
        const auto close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(":")) return false;
    } else {
        const auto colon = text.find(':');
        // More than one colon is a bare IPv6 address without a port.
        const bool single = colon != std::string::npos && text.find(':', colon + 1) == std::string::npos;
        host = single ? text.substr(0, colon) : text;
        rest = single ? text.substr(colon) : "";
    }
    if (host.empty()) return false;
    if (rest.empty()) return true;
    char* end = nullptr;
    const long value = std::strtol(rest.c_str() + 1, &end, 10);
    if (rest.size() < 2 || *end != '\0' || value < 1 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

inline std::unique_ptr<TOrvTelnet> MakeSession(const std::string& type) {
    if (type == "5250") return TOrvComApi::Make<TOrv5250>();
    return TOrvComApi::Make<TOrv3270E>();
}

inline bool ApplyTarget(TOrvTelnet& session, const std::string& target) {
    if (target.find(';') != std::string::npos) {
        session.SetConnectionString(target);
        return !session.GetHost().empty();
    }
    std::string host;
    int port = TOrvTelnet::kTelnetPort;
    if (!ParseHostPort(target, host, port)) return false;
    session.SetHost(host);
    session.SetPort(port);
    return true;
}

// Whether the session's section of store holds the profile name (of kind type in an XML store).
inline bool HasProfile(TOrvProfiles& store, TOrvTelnet& session, const std::string& name, const char* type) {
    const std::string section = session.GetSubKey();
    if (store.StreamingType() == TStreamingType::stXML) return store.FindProfile(section, name, type).has_value();
    const auto items = store.GetItems(section);
    return std::find(items.begin(), items.end(), name) != items.end();
}

// A session of the kind whose section of store holds the profile name, bound to store,
// with the profile loaded; null when neither kind has it. store outlives the session.
inline std::unique_ptr<TOrvTelnet> SessionFromProfile(TOrvProfiles& store, const std::string& name) {
    for (const char* type : {"3270", "5250"}) {
        auto session = MakeSession(type);
        session->SetOrvProfiles(&store);
        if (!HasProfile(store, *session, name, type)) continue;
        session->LoadProfile(name, {});
        return session;
    }
    return nullptr;
}

inline bool IsRemoteStore(const std::string& fileName) {
    return fileName.rfind("http://", 0) == 0 || fileName.rfind("https://", 0) == 0;
}

// A local store the program connects from must exist and read; a remote one is the store's
// own business.
inline bool CheckStore(const char* program, const std::string& fileName) {
    return IsRemoteStore(fileName) || CheckNamedFile(program, fileName);
}

inline std::unique_ptr<TOrvProfiles> OpenStore(std::string fileName) {
    // A user means a relative FILE from the current folder; the store alone would look
    // beside the library. Addresses of remote stores stay as given.
    if (!IsRemoteStore(fileName)) fileName = std::filesystem::absolute(fileName).string();
    auto store = std::make_unique<TOrvProfiles>();
    if (CompoundStorage::IsStorageFile(fileName) == S_OK) store->SetStreamingType(TStreamingType::stOLEDOC);
    store->SetFileName(fileName);
    return store;
}

// What a program was asked to connect to: a profile of a store, or a type and a target.
struct SessionChoice {
    std::string profileFile;  // empty: type and target
    std::string profileName;
    std::string type = "3270";
    std::string target;
    std::string model;  // the terminal type, when given
};

// The session the choice names, with store set when it comes from a profile (store then
// outlives the session). Null after a message on standard error naming program when the
// store cannot be read or has no such profile; null without a message when the target is no target (a usage
// error for the caller).
inline std::unique_ptr<TOrvTelnet> OpenSession(const char* program, const SessionChoice& choice,
                                               std::unique_ptr<TOrvProfiles>& store) {
    std::unique_ptr<TOrvTelnet> session;
    if (!choice.profileFile.empty()) {
        if (!CheckStore(program, choice.profileFile)) return nullptr;
        store = OpenStore(choice.profileFile);
        session = SessionFromProfile(*store, choice.profileName);
        if (!session) {
            std::fprintf(stderr, "%s: no 3270 or 5250 profile \"%s\" in %s\n", program, choice.profileName.c_str(),
                         choice.profileFile.c_str());
            return nullptr;
        }
    } else {
        session = MakeSession(choice.type);
        if (!ApplyTarget(*session, choice.target)) return nullptr;
    }
    if (!choice.model.empty()) session->SetTerminalTypeName(choice.model);
    return session;
}

}  // namespace orv::examples
