#pragma once
// The trace-server connections the workbench keeps by name: the store "Traces.xml" beside
// the live sessions' stores, section "Connections", type "TRACE". An XML store keeps each as
// a Connection element whose Host holds Address and Port; a compound-file store keeps a
// string (host) and an Integer (port) as the profile's data stream.
#include <memory>
#include <string>
#include <string_view>

namespace orv {

class TOrvProfiles;

inline constexpr const char* kTraceStoreFile = "Traces.xml";
inline constexpr const char* kTraceSection = "Connections";
inline constexpr const char* kTraceConnectionType = "TRACE";
inline constexpr int kTraceDefaultPort = 1024;

struct TraceConnection {
    std::string host;
    int port = kTraceDefaultPort;

    bool operator==(const TraceConnection&) const = default;
};

// The XML store in folder, as the workbench's other stores are made.
std::unique_ptr<TOrvProfiles> MakeTraceStore(const std::string& folder);

// Host and port of the named connection. XML: an unknown name gives an empty host and port
// 1024; a missing or malformed Port gives 1024. The store's and the document's errors
// propagate.
TraceConnection ReadConnection(TOrvProfiles& store, std::string_view name);

// Writes the connection under name (the first writable location of an XML store; nothing
// is saved until the store is); the store's errors propagate.
void WriteConnection(TOrvProfiles& store, std::string_view name, const TraceConnection& connection);

// What a failed connect shows: "Connection with '%s' failed.".
std::string TraceConnectFailedText(std::string_view name);

}  // namespace orv
