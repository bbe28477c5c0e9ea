#pragma once
// A bare LPD client for the intake benchmarks: one job with one data file of a given size,
// sent over loopback in chunks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orv::bench {

inline bool SendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// One job to queue lp with a data file of fileBytes made of chunk over and over; true when
// all three answers were positive.
inline bool SendLpdJob(int port, const std::vector<char>& chunk, std::size_t fileBytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    auto answer = [&] {
        char byte = 1;
        ok = ok && ::recv(fd, &byte, 1, MSG_WAITALL) == 1 && byte == 0;
    };
    const std::string start = "\x02lp\n";
    ok = ok && SendAll(fd, start.data(), start.size());
    answer();
    const std::string sub = "\x03" + std::to_string(fileBytes) + " dfA001bench\n";
    ok = ok && SendAll(fd, sub.data(), sub.size());
    answer();
    for (std::size_t sent = 0; ok && sent < fileBytes; sent += chunk.size()) ok = SendAll(fd, chunk.data(), chunk.size());
    const char end = 0;
    ok = ok && SendAll(fd, &end, 1);
    answer();
    ::close(fd);
    return ok;
}

}  // namespace orv::bench
