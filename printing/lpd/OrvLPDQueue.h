#pragma once
// One print queue of the LPD server: a name that may hold wildcards, its spool folder, its
// flags, a printer object of its own and the list of its connected jobs.
//
// Threads: settings are set on the main thread, and refused while the server is active;
// job threads take what they need through the server (TOrvLPD::JobSettings), under its
// settings lock. The current job is set and cleared by a job thread around each event.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "printing/OrvPrinter.h"
#include "printing/lpd/OrvLPDJobs.h"
#include "printing/lpd/OrvLPDTypes.h"

namespace orv {

class TOrvLPD;

// The server holds its queues by shared pointers (TOrvLPDQueues), so readers may keep weak ones.
class TOrvLPDQueue final : public std::enable_shared_from_this<TOrvLPDQueue> {
public:
    // Takes its defaults (flags, delete rule, spool folder) from server; a queue made
    // without a server refuses a name.
    explicit TOrvLPDQueue(TOrvLPD* server);
    ~TOrvLPDQueue();
    TOrvLPDQueue(const TOrvLPDQueue&) = delete;
    TOrvLPDQueue& operator=(const TOrvLPDQueue&) = delete;

    TOrvLPD* Server() const { return m_server; }
    const std::string& Name() const { return m_name; }
    // Equal ignoring case: nothing changes. eLPD without a server, while it is active, or
    // when another queue of the server has exactly this name.
    void SetName(const std::string& name);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    const std::string& SpoolDir() const { return m_spoolDir; }
    // With a trailing "/"; a missing folder is made after the server's folder prompt.
    void SetSpoolDir(const std::string& folder);
    bool Ebcdic() const { return m_ebcdic; }
    void SetEbcdic(bool value);
    bool PrintDocument() const { return m_printDocument; }
    void SetPrintDocument(bool value);
    bool PrintBanner() const { return m_printBanner; }
    void SetPrintBanner(bool value);
    TOrvLPDDelete DeleteFileAfterPrint() const { return m_deleteFileAfterPrint; }
    void SetDeleteFileAfterPrint(TOrvLPDDelete value);

    // The name, or the item's default text when the name is empty.
    std::string DisplayName() const;
    TOrvPrinter& Printer() { return *m_printer; }
    TOrvLPDJobs& Jobs() { return m_jobs; }
    // The job raising an event of this queue now, else null.
    TOrvLPDJob* CurrentJob() const { return m_currentJob.load(); }
    void SetCurrentJob(TOrvLPDJob* job) { m_currentJob = job; }
    // Held by a job thread while it prints on this queue (banner and document); never taken
    // on the main thread, whose handlers that job may be waiting for.
    std::recursive_mutex& Lock() { return m_lock; }
    // The printer editor, modal, on this queue's printer (main thread).
    bool ShowPrinterEditor();

    // The server's own: stores name with no duplicate check (CreateQueue).
    void StoreName(const std::string& name);

private:
    // Refuses while the server is active, then runs change under its settings lock.
    template <class F>
    void Change(F&& change);

    TOrvLPDJobs m_jobs;
    std::atomic<TOrvLPDJob*> m_currentJob{nullptr};
    std::recursive_mutex m_lock;
    std::string m_name;
    TOrvLPD* m_server;
    std::unique_ptr<TOrvPrinter> m_printer;
    bool m_enabled = true;
    std::string m_spoolDir;
    bool m_printDocument = true;
    bool m_printBanner = false;
    TOrvLPDDelete m_deleteFileAfterPrint = ldClient;
    bool m_ebcdic = true;
};

}  // namespace orv
