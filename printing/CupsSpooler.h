#pragma once
// The print service's side of page output: the queues the scheduler names, whether a queue
// takes PostScript, and jobs handed to it, either a finished file or raw bytes that reach
// the queue unchanged. The scheduler is the one CUPS_SERVER names, else the local one.
//
// Threads: any thread; each call opens its own connection, and a raw job keeps its own.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orv {

// The queue names, the default queue first; empty when the scheduler cannot be reached.
std::vector<std::string> CupsQueues();
// The scheduler's default queue; empty when it names none (a queue that merely comes first
// in the list is not the default) or cannot be reached.
std::string CupsDefaultQueue();
// Whether the queue's driver speaks PostScript (its make and model say so).
bool CupsQueueTakesPostScript(const std::string& queue);
// The queue's default media name ("iso_a4_210x297mm", "na_letter_8.5x11in", ...); empty
// when the queue names none.
std::string CupsQueueDefaultMedia(const std::string& queue);
// Hands a finished file to the queue; false when the scheduler did not take the job.
bool CupsPrintFile(const std::string& queue, const std::string& path, const std::string& title);

// A job whose bytes go to the queue as they are, without filters.
class CupsRawJob final {
public:
    CupsRawJob();
    ~CupsRawJob();
    CupsRawJob(const CupsRawJob&) = delete;
    CupsRawJob& operator=(const CupsRawJob&) = delete;

    bool Begin(const std::string& queue, const std::string& title);
    bool Write(std::span<const std::uint8_t> bytes);
    // False when the scheduler did not accept the document.
    bool End();
    void Abort();
    bool Open() const { return m_jobId > 0; }

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    std::string m_queue;
    int m_jobId = 0;
    bool m_failed = false;
};

}  // namespace orv
