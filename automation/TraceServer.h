#pragma once
// TTraceServer: serves the trace files of the process to viewers over TCP. A client gets the
// list of traces, names one, then gets its records one message at a time, each acknowledged,
// as they are written; the connection ends after the last record of a closed trace.
//
// Messages to the client are a 32-bit little-endian length and that many bytes: the trace
// list (0x01; per trace start date, start time, name, end date, end time as tagged values;
// 0x00) or one record as stored. The client sends a trace name (an optional CR LF is
// dropped; ASCII case is ignored; an unknown or empty name gets the list again) and after
// each record an acknowledgement of 1 to 256 bytes that is not read.
//
// The server listens on its address (127.0.0.1 unless the setting says otherwise) and
// serves at most kMaxTraceClients at once; one more is closed and logged. Closing the
// listener closes its clients and joins their threads.
//
// Threads: one accepting thread and one thread per client (TTraceServerThread, never
// reused). Members may be called from any thread; SetActive, CreateSocket, CloseSocket and
// the destructor must not run at once with each other (the trace components call them on the
// thread that owns them). The list lock is never held while sending or waiting.
#include "automation/TraceInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class Thread;
class TTraceServerThread;

inline constexpr const char* kDefaultTraceServerAddress = "127.0.0.1";

// The address the setting TraceServerAddress names in section of the INI file at iniPath;
// 127.0.0.1 when the file, the key or its value is missing.
std::string TraceServerAddressSetting(const std::string& iniPath, const std::string& section);
// The same from "Telnet.ini" beside the module, in the section of the process log's LogLevel.
std::string TraceServerAddressSetting();

class TTraceServer final {
public:
    static constexpr int kMaxTraceClients = 16;  // each client costs a thread; more are refused
    static constexpr int kRecordWaitMs = 1000;   // a connection looks for new records at least this often

    TTraceServer(std::int32_t port, std::string address);
    // Stops listening, closes the clients and drops the list.
    ~TTraceServer();

    TTraceServer(const TTraceServer&) = delete;
    TTraceServer& operator=(const TTraceServer&) = delete;

    std::int32_t Port() const { return m_port.load(); }
    // Takes effect with the next CreateSocket.
    void SetPort(std::int32_t port) { m_port = port; }
    const std::string& Address() const { return m_address; }

    // While listening.
    bool IsRunning() const { return m_listening.load(); }
    // true: CreateSocket when needed, then listen; raises EOrvException "Can't start trace
    // server. Port %d is busy." when the port cannot be had (the socket is released again).
    // false: CloseSocket and ClearTraces.
    void SetActive(bool value);
    // A socket for the port when there is none, not listening yet.
    void CreateSocket();
    // Stops listening, releases the socket, closes every client connection.
    void CloseSocket();
    // Lets go of every listed trace file (each is released once no other holder keeps it).
    void ClearTraces();
    // Lists trace (marked listed), after the traces already listed.
    void AddTrace(std::shared_ptr<TTraceInfo> trace);
    // The body of the trace-list message.
    std::vector<std::uint8_t> WriteTraceList();
    // The first listed trace whose name equals name ignoring ASCII case; null when none.
    std::shared_ptr<TTraceInfo> FindTrace(std::string_view name);
    std::size_t TraceCount();
    // Clients connected now.
    std::size_t ClientCount();

private:
    void AcceptLoop();
    void Accept();
    void ReapFinished();
    void CloseFd(int& fd);

    std::atomic<std::int32_t> m_port;
    const std::string m_address;
    std::mutex m_listLock;
    std::vector<std::shared_ptr<TTraceInfo>> m_traces;  // guarded by m_listLock

    int m_socket = -1;
    int m_wake[2] = {-1, -1};  // ends the accepting thread's poll
    std::atomic<bool> m_listening{false};
    std::unique_ptr<Thread> m_acceptThread;
    std::mutex m_clientsLock;
    std::vector<std::unique_ptr<TTraceServerThread>> m_clients;  // guarded by m_clientsLock
};

}  // namespace orv
