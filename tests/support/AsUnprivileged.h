#pragma once
// Root passes every permission check, so a test of a refused write makes its attempt inside an
// AsUnprivileged scope: while the process runs as root, the scope acts as the user and group
// nobody (65534) and gives root back when it ends; for any other user it does nothing. A
// process that cannot switch fails the test, never skips it. The files the attempt needs must
// be readable by others.
//
// Threads: the switch holds for every thread of the process; nothing else may run meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv::test {

class AsUnprivileged final {
public:
    static constexpr uid_t kNobody = 65534;

    AsUnprivileged() {
        if (::geteuid() != 0) return;
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
            ADD_FAILURE() << "root cannot act as nobody: " << std::strerror(errno);
            Restore();
            return;
        }
        m_switched = true;
    }
    ~AsUnprivileged() {
        if (m_switched) Restore();
    }
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;

private:
    static void Restore() {
        if (::seteuid(0) != 0 || ::setegid(0) != 0) ADD_FAILURE() << "root did not come back: " << std::strerror(errno);
    }

    bool m_switched = false;
};

}  // namespace orv::test
