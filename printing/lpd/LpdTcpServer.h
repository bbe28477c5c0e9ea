#pragma once
// The LPD server's listener: one IPv4 socket bound and listening, one thread accepting.
// Each accepted connection goes to the handler in the accepting thread, which then owns
// the socket.
//
// Threads: made and destroyed on the owner's thread; the destructor wakes the accepting
// thread (a closed socket does not wake accept on Linux) and waits for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv {

class Thread;

class CTcpServer final {
public:
    static constexpr int kBacklog = 5;
    // socket: the accepted connection; peer: its IPv4 address in host order.
    using AcceptHandler = std::function<void(int socket, std::uint32_t peer)>;

    // Binds address:port (empty address: any; port 0: a free one) and listens. On failure
    // raises eLPD "Can't listen on port %d: reason", with nothing left open.
    CTcpServer(const std::string& address, int port, AcceptHandler onAccept);
    ~CTcpServer();
    CTcpServer(const CTcpServer&) = delete;
    CTcpServer& operator=(const CTcpServer&) = delete;

    int BoundPort() const { return m_boundPort; }

private:
    void AcceptLoop();

    AcceptHandler m_onAccept;
    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    int m_boundPort = 0;
    std::unique_ptr<Thread> m_thread;
};

}  // namespace orv
