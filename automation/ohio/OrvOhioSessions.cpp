/*
 * Owns the open sessions and opens new ones by type, over a caller's component, or from a resource
 * that is either a profile file or a connection string. Each way ends in Add, which takes
 * ownership and returns a plain pointer that is good until the session leaves the list. Opening by
 * type or on a component answers null for an empty or used name, while AddSession with a resource
 * throws for a used name and makes one up for an empty one.
 */
#include "automation/ohio/OrvOhioSessions.h"

#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/ModuleInfo.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>

namespace orv {
namespace {

constexpr std::int32_t kMaxPort = 65535;  // 65536 names no port

bool IsAbsoluteResource(const std::string& resource) {
    return resource.starts_with('/') || resource.starts_with('\\') || (resource.size() > 1 && resource[1] == ':');
}

// The file the resource names when it is one: beside the library unless it says where.
std::string ResourceFileName(const std::string& resource) {
    // "a.xml" gets the module folder put before it, while "C:\cfg\a.xml" is kept and becomes
    // "C:/cfg/a.xml" below.
    std::string name = IsAbsoluteResource(resource) ? resource : ModuleInfo::ModuleFolder() + resource;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// 0 or 1 for a text that holds "3270" or "5250" (looked for in that order), else -1.
std::int32_t TypeOfText(std::string_view text) {
    if (text.find("3270") != std::string_view::npos) return TOrvOhioSession::kType3270;
    if (text.find("5250") != std::string_view::npos) return TOrvOhioSession::kType5250;
    return -1;
}

// The text after "TYPE=" up to the next ";".
std::string_view TypeItem(std::string_view text) {
    const auto at = text.find("TYPE=");
    if (at == std::string_view::npos) return {};
    // Skips the five characters of "TYPE=". "HOST=a;TYPE=TN3270;PORT=23" gives "TN3270"; without a
    // later semicolon the rest of the text is taken.
    const auto rest = text.substr(at + 5);
    return rest.substr(0, rest.find(';'));
}

// Every type other than 3270 makes a 5250 component, so callers check the type beforehand.
std::unique_ptr<TOrvTelnet> MakeComponent(std::int32_t type) {
    if (type == TOrvOhioSession::kType3270) return TOrvComApi::Make<TOrv3270E>();
    return TOrvComApi::Make<TOrv5250>();
}

struct ProfileFile {
    std::int32_t type = -1;
    std::string address;
    std::string port;
};

// The checks of a connection profile file; nothing read from the file is trusted further.
ProfileFile CheckProfileFile(const std::string& fileName) {
    pugi::xml_document document;
    if (!document.load_file(fileName.c_str())) throw EOrvException(TOrvOhioSessions::kErrorInResource);
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "Connection") throw EOrvException(TOrvOhioSessions::kErrorInResource);
    ProfileFile profile;
    profile.type = TypeOfText(root.attribute("Type").as_string());
    // pugixml answers a missing node or attribute with an empty one, so a missing Host, Address or
    // Port reads as an empty string and is caught by the one test below.
    const pugi::xml_node host = root.child("Host");
    profile.address = host.attribute("Address").as_string();
    profile.port = host.attribute("Port").as_string();
    if (profile.type < 0 || profile.address.empty() || profile.port.empty()) {
        throw EOrvException(TOrvOhioSessions::kErrorInResource);
    }
    return profile;
}

std::optional<std::int64_t> Number(std::string_view text) {
    std::int64_t value = 0;
    // The whole text must be the number: "23" gives 23, while "23x" and " 23" give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

TOrvOhioSessions::~TOrvOhioSessions() {
    // Newest first, one at a time: a session that goes may tell the manager of its component.
    while (!m_sessions.empty()) {
        // The session is destroyed at the end of each pass, after pop_back, so a lookup made while
        // it goes no longer finds it.
        auto last = std::move(m_sessions.back());
        m_sessions.pop_back();
    }
}

TOrvOhioSession* TOrvOhioSessions::Item(std::int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_sessions[static_cast<std::size_t>(index)].get();
}

TOrvOhioSession* TOrvOhioSessions::Item(std::string_view name) const {
    // An empty name matches no session, so closing by an empty name removes nothing.
    if (name.empty()) return nullptr;
    for (const auto& session : m_sessions) {
        if (SameText(session->sessionName(), name)) return session.get();
    }
    return nullptr;
}

TOrvOhioSession* TOrvOhioSessions::ItemOnComponent(const Component& component) const {
    for (const auto& session : m_sessions) {
        // Compares identity, with both sides as Component addresses.
        if (static_cast<const Component*>(&session->VendorObject()) == &component) return session.get();
    }
    return nullptr;
}

std::string TOrvOhioSessions::NewSessionName() const {
    // Takes the lowest free number: with "Session 1" and "Session 3" in use the answer is "Session
    // 2", so numbers of closed sessions come back.
    for (std::int32_t n = 1;; ++n) {
        std::string name = "Session " + std::to_string(n);
        if (!NameUsed(name)) return name;
    }
}

// Each session is its own heap object, so the returned pointer stays good when the vector grows.
TOrvOhioSession* TOrvOhioSessions::Add(std::unique_ptr<TOrvOhioSession> session) {
    m_sessions.push_back(std::move(session));
    return m_sessions.back().get();
}

TOrvOhioSession* TOrvOhioSessions::OpenSessionOfType(std::int32_t type, const std::string& name) {
    // The name is tested before the type, so a used name with a bad type answers null and does not
    // throw.
    if (name.empty() || NameUsed(name)) return nullptr;
    if (type != TOrvOhioSession::kType3270 && type != TOrvOhioSession::kType5250) {
        throw EOrvException(kBadConnectionType);
    }
    return Add(std::make_unique<TOrvOhioSession>(m_manager, *this, MakeComponent(type), nullptr, type, name, ""));
}

TOrvOhioSession* TOrvOhioSessions::OpenSessionOnComponent(TOrvTelnet* component, const std::string& name) {
    // A component can carry only one session of this list; a second request for it answers null.
    if (!component || name.empty() || NameUsed(name) || ItemOnComponent(*component)) return nullptr;
    std::int32_t type = -1;
    if (dynamic_cast<TOrv3270E*>(component)) type = TOrvOhioSession::kType3270;
    if (dynamic_cast<TOrv5250*>(component)) type = TOrvOhioSession::kType5250;
    if (type < 0) return nullptr;
    return Add(std::make_unique<TOrvOhioSession>(m_manager, *this, nullptr, component, type, name, ""));
}

TOrvOhioSession* TOrvOhioSessions::AddSession(const std::string& resource, const std::string& name) {
    // An empty resource opens nothing: it looks up an existing session, and the answer is null
    // when there is none of that name.
    if (resource.empty()) return Item(name);
    if (NameUsed(name)) throw EOrvException(kAlreadyExists);
    // Add runs only after the session is complete, so a resource that fails leaves the list as it
    // was.
    return Add(OpenFromResource(resource, name.empty() ? NewSessionName() : name));
}

std::unique_ptr<TOrvOhioSession> TOrvOhioSessions::OpenFromResource(const std::string& resource,
                                                                   const std::string& name) {
    // A standard exception from any step below leaves as kErrorInResource. The unique_ptr holding
    // the half-made component or session frees it on the way out.
    try {
        const std::string fileName = ResourceFileName(resource);
        std::error_code error;
        // With the error_code a failed lookup gives false instead of throwing, so a connection
        // string goes on to the other branch.
        const bool isFile = std::filesystem::is_regular_file(fileName, error);
        std::unique_ptr<TOrvTelnet> component;
        std::string configuration;
        std::string address;
        std::string portText;
        if (isFile) {
            const ProfileFile profile = CheckProfileFile(fileName);
            configuration = std::filesystem::absolute(fileName).lexically_normal().string();
            component = MakeComponent(profile.type);
            component->LoadConnection(fileName);
            address = profile.address;
            portText = profile.port;
        } else {
            const std::int32_t type = TypeOfText(TypeItem(resource));
            if (type < 0) throw EOrvException(kErrorInResource);
            configuration = resource;
            component = MakeComponent(type);
            component->SetConnectionString(resource);
            address = component->GetHost();
            // Made into text so that both branches pass through the same port check below.
            portText = std::to_string(component->GetPort());
            if (address.empty()) throw EOrvException(kErrorInResource);
        }
        const std::int32_t type = dynamic_cast<TOrv3270E*>(component.get()) ? TOrvOhioSession::kType3270
                                                                              : TOrvOhioSession::kType5250;
        auto session = std::make_unique<TOrvOhioSession>(m_manager, *this, std::move(component), nullptr, type, name,
                                                         configuration);
        // The component was moved into the session, so from here it is reached through the
        // session.
        TOrvTelnet& made = session->VendorObject();
        made.SetHost(address);
        const auto port = Number(portText);
        // Tested before the cast so that it cannot cut the value. "70000" fits in 32 bits, so it
        // is set and left to the range test below; text that is no number leaves the port the
        // component already has.
        if (port && *port >= std::numeric_limits<std::int32_t>::min() && *port <= std::numeric_limits<std::int32_t>::max()) {
            made.SetPort(static_cast<std::int32_t>(*port));
        }
        // Tests the port the component ends up with, wherever it came from: 65535 passes and 65536
        // throws.
        if (made.GetPort() < 0 || made.GetPort() > kMaxPort) throw EOrvException(kErrorInResource);
        return session;
    } catch (const std::exception&) {
        throw EOrvException(kErrorInResource);
    }
}

void TOrvOhioSessions::Remove(const TOrvOhioSession* session) {
    const auto it = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const auto& s) { return s.get() == session; });
    if (it == m_sessions.end()) return;
    // Out of the list before it goes, so nothing finds it while it unsubscribes.
    auto going = std::move(*it);
    m_sessions.erase(it);
}

// For an unknown name Item answers null, which equals no entry in Remove, so nothing happens.
void TOrvOhioSessions::CloseSession(std::string_view name) { Remove(Item(name)); }

void TOrvOhioSessions::CloseSessionOnComponent(const Component& component) { Remove(ItemOnComponent(component)); }

}  // namespace orv
