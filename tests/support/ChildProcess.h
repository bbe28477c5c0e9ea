#pragma once

// A program run by a test: started from an argument vector (no shell, so test
// data is never interpreted), stdout read through a pipe, stderr collected in
// an unnamed temporary file so that a chatty child can never block on a full
// pipe. Every wait is bounded. Header-only so that any test binary can use it.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orv {

class ChildProcess final {
public:
    using Milliseconds = std::chrono::milliseconds;

    // Starts argv[0] (searched on PATH). stdinFd is duplicated onto the
    // child's stdin and stays the caller's; -1 gives the child /dev/null.
    explicit ChildProcess(const std::vector<std::string>& argv, int stdinFd = -1) { Start(argv, stdinFd); }

    // Kills and reaps a child that is still running.
    ~ChildProcess() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            Reap(true);
        }
        CloseFd(m_outFd);
        CloseFd(m_errFd);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }

    // The next stdout line without its line end; none at end of output or
    // when no full line came within limit.
    std::optional<std::string> ReadLine(Milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const auto end = m_out.find('\n', m_taken);
            if (end != std::string::npos) {
                std::string line = m_out.substr(m_taken, end - m_taken);
                m_taken = end + 1;
                return line;
            }
            if (!ReadOutput(deadline))
                return std::nullopt;
        }
    }

    // Reads stdout to its end and waits for the exit, both within limit; a
    // child still running then is killed. True when it exited by itself.
    bool Wait(Milliseconds limit) {
        if (m_pid <= 0)
            return false;
        if (m_reaped)
            return !m_killed;
        const auto deadline = Clock::now() + limit;
        while (ReadOutput(deadline)) {
        }
        // The child closes stdout when it exits, so this loop is short.
        while (!Reap(false)) {
            if (Clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                m_killed = true;
                Reap(true);
                return false;
            }
            std::this_thread::sleep_for(Milliseconds(2));
        }
        return true;
    }

    // Asks the child to end (SIGTERM), then waits as Wait does.
    bool Terminate(Milliseconds limit) {
        if (m_pid > 0 && !m_reaped)
            ::kill(m_pid, SIGTERM);
        return Wait(limit);
    }

    // The exit code; -1 while running, after a signal, or when never started.
    int ExitCode() const { return m_reaped && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }

    // How the child ended, for failure messages.
    std::string Describe() const {
        if (m_pid <= 0)
            return "not started: " + m_startError;
        if (!m_reaped)
            return "still running";
        if (m_killed)
            return "killed after its time limit";
        if (WIFSIGNALED(m_status))
            return "ended by signal " + std::to_string(WTERMSIG(m_status));
        return "exit code " + std::to_string(ExitCode());
    }

    // stdout not yet returned by ReadLine.
    std::string Output() const { return m_out.substr(m_taken); }

    // Everything the child wrote to stderr so far.
    std::string Errors() const {
        if (m_errFd < 0)
            return m_startError;
        std::string text;
        char chunk[4096];
        off_t offset = 0;
        for (;;) {
            const ssize_t n = ::pread(m_errFd, chunk, sizeof chunk, offset);
            if (n <= 0)
                return text;
            text.append(chunk, static_cast<std::size_t>(n));
            offset += n;
        }
    }

    // An unlinked temporary file holding text, positioned at its start, for
    // stdinFd; -1 on failure. The caller closes it.
    static int TemporaryFileWith(const std::string& text) {
        const int fd = OpenTemporary();
        if (fd < 0)
            return -1;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fd);
                return -1;
            }
            done += static_cast<std::size_t>(n);
        }
        ::lseek(fd, 0, SEEK_SET);
        return fd;
    }

private:
    using Clock = std::chrono::steady_clock;

    static int OpenTemporary() {
        std::string path = (std::filesystem::temp_directory_path() / "orv-child-XXXXXX").string();
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(path.c_str());
        return fd;
    }

    static void CloseFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void Start(const std::vector<std::string>& argv, int stdinFd) {
        if (argv.empty()) {
            m_startError = "no program given";
            return;
        }
        m_errFd = OpenTemporary();
        int pipeFds[2] = {-1, -1};
        if (m_errFd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
            m_startError = std::string("cannot set up the child's output: ") + std::strerror(errno);
            return;
        }
        m_outFd = pipeFds[0];
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdinFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, m_errFd, STDERR_FILENO);
        pid_t pid = -1;
        const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (error != 0) {
            m_startError = "cannot run " + argv[0] + ": " + std::strerror(error);
            CloseFd(m_outFd);
            CloseFd(m_errFd);
            return;
        }
        m_pid = pid;
    }

    // Appends what stdout has; false at its end or at the deadline.
    bool ReadOutput(Clock::time_point deadline) {
        if (m_outFd < 0)
            return false;
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd pfd{m_outFd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            return true;
        if (ready <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(m_outFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            return true;
        if (n <= 0) {
            CloseFd(m_outFd);
            return false;
        }
        m_out.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    bool Reap(bool block) {
        if (m_reaped)
            return true;
        for (;;) {
            const pid_t done = ::waitpid(m_pid, &m_status, block ? 0 : WNOHANG);
            if (done == m_pid) {
                m_reaped = true;
                return true;
            }
            if (done < 0 && errno == EINTR)
                continue;
            return false;
        }
    }

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_status = 0;
    bool m_reaped = false;
    bool m_killed = false;
    std::string m_out;
    std::size_t m_taken = 0;
    std::string m_startError;
};

}  // namespace orv
