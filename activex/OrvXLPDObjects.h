#pragma once
// The automation objects of the LPD control: a queue, the server's queues, a job, a queue's
// jobs and a list of strings. Each stands for an engine object, or for none.
//
// Lifetime: no object keeps an engine object alive or reaches a freed one. The server is a
// self-clearing link; a queue is a weak pointer that counts only while the queue is still in
// its server's list; a job is a weak pointer that counts only while the job is listed on its
// queue (it leaves the list when it ends). An object whose engine object has gone, or that
// stands for none, fails every member with an error that says so.
//
// Threads: the apartment thread, like every member (DispatchObject). Job values are read
// without a lock while the job runs, so two calls may see different values.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvLib.h"
#include "activex/OrvLibModule.h"
#include "platform/ComponentLink.h"
#include "platform/com/DispatchObject.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/lpd/OrvLPDJob.h"

namespace orv::activex {

// A queue of a live server that is still in the server's list.
class LpdQueueRef final {
public:
    LpdQueueRef() = default;
    LpdQueueRef(TOrvLPD& server, std::weak_ptr<TOrvLPDQueue> queue)
        : m_server(&server), m_queue(std::move(queue)), m_none(false) {}

    // Both live; throws OleError naming what is missing.
    TOrvLPDQueue& Queue() const;
    TOrvLPD& Server() const;
    std::shared_ptr<TOrvLPDQueue> Shared() const;

private:
    ComponentLink<TOrvLPD> m_server;
    std::weak_ptr<TOrvLPDQueue> m_queue;
    bool m_none = true;
};

class TOrvXLPDQueue final : public com::DispatchObject<TOrvXLPDQueue, orvlib::IOrvXLPDQueue> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXLPDQueueCoclass(); }
    TOrvXLPDQueue() = default;  // for none
    TOrvXLPDQueue(TOrvLPD& server, std::weak_ptr<TOrvLPDQueue> queue) : m_ref(server, std::move(queue)) {}
    // A new object for queue of server, or for none when queue is null.
    static com::ComPtr<com::IDispatch> For(TOrvLPD& server, TOrvLPDQueue* queue);

    std::string GetName() override { return m_ref.Queue().Name(); }
    void SetName(const std::string& value) override { m_ref.Queue().SetName(value); }
    // The printer record; a put is refused while the server is active.
    com::Variant GetPrinterCfg() override;
    void SetPrinterCfg(const com::Variant& value) override;
    com::ComPtr<com::IDispatch> GetJobs() override;
    com::ComPtr<com::IDispatch> GetCurrentJob() override;
    void ShowPrinterEditor() override { m_ref.Queue().ShowPrinterEditor(); }
    // A number of the handle table every control's handle comes from.
    std::int32_t GetControlHandle() override;
    com::ComPtr<com::IDispatch> GetLPD() override;
    bool GetEnabled() override { return m_ref.Queue().Enabled(); }
    void SetEnabled(bool value) override { m_ref.Queue().SetEnabled(value); }
    std::string GetSpoolDir() override { return m_ref.Queue().SpoolDir(); }
    void SetSpoolDir(const std::string& value) override { m_ref.Queue().SetSpoolDir(value); }
    bool GetEbcdic() override { return m_ref.Queue().Ebcdic(); }
    void SetEbcdic(bool value) override { m_ref.Queue().SetEbcdic(value); }
    bool GetPrintDocument() override { return m_ref.Queue().PrintDocument(); }
    void SetPrintDocument(bool value) override { m_ref.Queue().SetPrintDocument(value); }
    bool GetPrintBanner() override { return m_ref.Queue().PrintBanner(); }
    void SetPrintBanner(bool value) override { m_ref.Queue().SetPrintBanner(value); }
    orvlib::TxOrvLPDDelete GetDeleteFileAfterPrint() override {
        return static_cast<orvlib::TxOrvLPDDelete>(m_ref.Queue().DeleteFileAfterPrint());
    }
    void SetDeleteFileAfterPrint(orvlib::TxOrvLPDDelete value) override;

private:
    com::ModuleReference m_hold{OrvLibModule()};
    LpdQueueRef m_ref;
};

class TOrvXLPDQueues final : public com::DispatchObject<TOrvXLPDQueues, orvlib::IOrvXLPDQueues> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXLPDQueuesCoclass(); }
    TOrvXLPDQueues() = default;  // for none
    explicit TOrvXLPDQueues(TOrvLPD& server) : m_server(&server) {}

    // An index whose text is a number of 0 or more, else a name ignoring case;
    // 0x800A017D when nothing is found.
    com::ComPtr<com::IDispatch> GetItems(const com::Variant& index) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Server().Queues().Count()); }

private:
    TOrvLPD& Server() const;

    com::ModuleReference m_hold{OrvLibModule()};
    ComponentLink<TOrvLPD> m_server;
};

class TOrvXLPDJob final : public com::DispatchObject<TOrvXLPDJob, orvlib::IOrvXLPDJob> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXLPDJobCoclass(); }
    TOrvXLPDJob() = default;  // for none
    // job as listed on queue, which the object reads its list from: the job sets its own
    // queue on its thread.
    TOrvXLPDJob(TOrvLPD& server, std::weak_ptr<TOrvLPDQueue> queue, std::weak_ptr<TOrvLPDJob> job)
        : m_server(&server), m_queue(std::move(queue)), m_job(std::move(job)), m_none(false) {}

    std::string GetBannerClass() override { return Job()->BannerClass(); }
    std::string GetHostName() override { return Job()->HostName(); }
    std::string GetUserName() override { return Job()->UserName(); }
    std::string GetBannerName() override { return Job()->BannerName(); }
    std::string GetSourceFileName() override { return Job()->SourceFileName(); }
    std::string GetDataFileName() override { return Job()->DataFileName(); }
    std::int32_t GetDataFileLength() override { return Count(Job()->DataFileLength()); }
    std::int32_t GetDataFileReceived() override { return Count(Job()->DataFileReceived()); }
    std::string GetControlFileName() override { return Job()->ControlFileName(); }
    std::int32_t GetControlFileLength() override { return Count(Job()->ControlFileLength()); }
    std::int32_t GetControlFileReceived() override { return Count(Job()->ControlFileReceived()); }
    com::ComPtr<com::IDispatch> GetQueue() override;
    orvlib::TxOrvLPDStatus GetStatus() override { return static_cast<orvlib::TxOrvLPDStatus>(Job()->Status()); }
    // The engine counts PostScript as mode 1; the type library names it 3.
    orvlib::TxPrinterPrintMode GetPrintMode() override {
        return Job()->PrintMode() == 0 ? orvlib::pmText : orvlib::pmPostscript;
    }
    bool GetIsConnected() override { return Job()->IsConnected(); }
    std::string GetQueueName() override { return Job()->QueueName(); }
    bool GetHasBeenPrinted() override { return Job()->HasBeenPrinted(); }
    void SetHasBeenPrinted(bool value) override { Job()->SetHasBeenPrinted(value); }
    bool GetCmdPrintBanner() override { return Job()->CmdPrintBanner(); }
    void SetCmdPrintBanner(bool value) override { Job()->SetCmdPrintBanner(value); }

    // The job while it is listed on its queue, held for the call; throws OleError otherwise.
    std::shared_ptr<TOrvLPDJob> Job() const;
    // The job when it is still listed, else null; never throws.
    std::shared_ptr<TOrvLPDJob> Listed() const;

private:
    static std::int32_t Count(std::uint64_t value);

    com::ModuleReference m_hold{OrvLibModule()};
    ComponentLink<TOrvLPD> m_server;
    std::weak_ptr<TOrvLPDQueue> m_queue;
    std::weak_ptr<TOrvLPDJob> m_job;
    bool m_none = true;
};

class TOrvXLPDJobs final : public com::DispatchObject<TOrvXLPDJobs, orvlib::IOrvXLPDJobs> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXLPDJobsCoclass(); }
    TOrvXLPDJobs() = default;  // an empty list of no queue
    TOrvXLPDJobs(TOrvLPD& server, std::weak_ptr<TOrvLPDQueue> queue) : m_ref(server, std::move(queue)), m_empty(false) {}

    // The index's text must be a number of 0 or more within the list, else 0x800A017D.
    com::ComPtr<com::IDispatch> GetItems(const com::Variant& index) override;
    std::int32_t GetCount() override;
    // -1 for an object that is not one of this library's jobs or whose job is not listed here.
    std::int32_t IndexOf(const com::ComPtr<com::IDispatch>& item) override;

private:
    com::ModuleReference m_hold{OrvLibModule()};
    LpdQueueRef m_ref;
    bool m_empty = true;
};

// Nothing hands one out; one a client makes holds an empty list.
class TOrvXLPDStrings final : public com::DispatchObject<TOrvXLPDStrings, orvlib::IOrvXLPDStrings> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXLPDStringsCoclass(); }

    // A number of 0 or more is an index, any other text a string ignoring case; an empty
    // answer is 0x800A017D.
    std::string GetItems(const com::Variant& index) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(m_items.size()); }

private:
    com::ModuleReference m_hold{OrvLibModule()};
    std::vector<std::string> m_items;
};

}  // namespace orv::activex
