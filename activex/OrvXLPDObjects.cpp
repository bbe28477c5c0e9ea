/*
 * Implements the objects a client walks through, from queue list to queue to job and back. Each
 * one stores only links that may lapse and resolves them again on every call, so an object kept by
 * a client turns into an error once its queue or job has gone. Queue members resolve through
 * LpdQueueRef, job members through TOrvXLPDJob::Listed. The list objects share IndexText and
 * Position to read an index.
 */
#include "activex/OrvXLPDObjects.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "activex/OrvXLPD.h"
#include "activex/PrinterRecord.h"
#include "activex/SessionControlRules.h"
#include "engine/base/TextCase.h"
#include "platform/ComponentHandles.h"
#include "platform/com/OleError.h"

namespace orv::activex {
namespace {

constexpr const char* kNoServerText = "The LPD server this object stands for no longer exists";
constexpr const char* kNoQueueText = "The queue this object stands for no longer exists";
constexpr const char* kNoJobText = "The job this object stands for has ended";
constexpr const char* kNoneText = "This object stands for no queue";
constexpr const char* kNotFoundText = "Invalid property array index";

// Being noreturn, it can end a GetItems path that has no value to return.
[[noreturn]] void NotFound() { throw com::OleError(CTL_E_INVALIDPROPERTYARRAYINDEX, kNotFoundText); }

template <class T, class... Args>
com::ComPtr<com::IDispatch> NewObject(Args&&... args) {
    com::ComPtr<T> made = com::New<T>(std::forward<Args>(args)...);
    return com::ComPtr<com::IDispatch>(static_cast<com::IDispatch*>(made.Get()));
}

// The index's text when the variant is a number or a text; nothing for any other type.
std::optional<std::string> IndexText(const com::Variant& index) {
    // Numbers are turned into text so that 2 and "2" take the same path through Position. A double
    // such as 1.5 gives text that Position rejects.
    switch (index.Type()) {
        case com::VT_BSTR: return index.Ansi();
        case com::VT_I2:
        case com::VT_I4:
        case com::VT_UI1:
        case com::VT_R8: return index.ToAnsi();
        default: return std::nullopt;
    }
}

// The number a text of decimal digits stands for; nothing for any other text.
std::optional<std::size_t> Position(const std::string& text) {
    // The empty test is needed because all_of is true for an empty text and stoul would then
    // throw. Nine digits at most keep the value within range: 999999999 is below 4294967295. "007"
    // gives 7, while "-1" and a ten-digit text give nothing.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoul(text));
}

}  // namespace

// ---- LpdQueueRef ----

TOrvLPD& LpdQueueRef::Server() const {
    TOrvLPD* server = m_server.Get();
    // An empty link has two causes: m_none tells an object that never had a server from one whose
    // server has since gone.
    if (!server) throw com::OleError(E_UNEXPECTED, m_none ? kNoneText : kNoServerText);
    return *server;
}

std::shared_ptr<TOrvLPDQueue> LpdQueueRef::Shared() const {
    TOrvLPD& server = Server();
    std::shared_ptr<TOrvLPDQueue> queue = m_queue.lock();
    // A deleted queue may live on with a job that still holds it; it is no longer the server's.
    TOrvLPDQueues& queues = server.Queues();
    // If the weak pointer has lapsed, queue is null, the loop does not run and the throw below
    // reports it.
    for (std::size_t i = 0; queue && i < queues.Count(); ++i) {
        if (queues.Shared(i) == queue) return queue;
    }
    throw com::OleError(E_UNEXPECTED, kNoQueueText);
}

// The shared pointer is dropped on return, so the reference relies on the server's list still
// holding the queue. Use it within the call and do not store it.
TOrvLPDQueue& LpdQueueRef::Queue() const { return *Shared(); }

// ---- TOrvXLPDQueue ----

com::ComPtr<com::IDispatch> TOrvXLPDQueue::For(TOrvLPD& server, TOrvLPDQueue* queue) {
    if (!queue) return NewObject<TOrvXLPDQueue>();
    return NewObject<TOrvXLPDQueue>(server, queue->weak_from_this());
}

com::Variant TOrvXLPDQueue::GetPrinterCfg() { return PrinterRecordOf(m_ref.Queue().Printer()); }

void TOrvXLPDQueue::SetPrinterCfg(const com::Variant& value) {
    // The queue is resolved before Change, so a deleted queue is reported as such even while the
    // server is active.
    TOrvLPDQueue& queue = m_ref.Queue();
    m_ref.Server().Change([&] { LoadPrinterRecord(queue.Printer(), value); });
}

com::ComPtr<com::IDispatch> TOrvXLPDQueue::GetJobs() {
    // Turned back into a weak pointer, so a job list kept by a client does not keep the queue
    // alive.
    return NewObject<TOrvXLPDJobs>(m_ref.Server(), std::weak_ptr<TOrvLPDQueue>(m_ref.Shared()));
}

com::ComPtr<com::IDispatch> TOrvXLPDQueue::GetCurrentJob() {
    TOrvLPDQueue& queue = m_ref.Queue();
    TOrvLPDJob* job = queue.CurrentJob();
    if (!job) return NewObject<TOrvXLPDJob>();
    return NewObject<TOrvXLPDJob>(m_ref.Server(), queue.weak_from_this(), job->weak_from_this());
}

std::int32_t TOrvXLPDQueue::GetControlHandle() { return ComponentHandles::HandleOfObject(m_ref.Shared()); }

com::ComPtr<com::IDispatch> TOrvXLPDQueue::GetLPD() {
    // Called only for its check: without it, an object whose queue was deleted would still hand
    // out the server.
    m_ref.Queue();
    return TOrvXLPD::Forwarding(m_ref.Server());
}

void TOrvXLPDQueue::SetDeleteFileAfterPrint(orvlib::TxOrvLPDDelete value) {
    TOrvLPDQueue& queue = m_ref.Queue();
    CheckEnumValue(value, orvlib::ldYes, orvlib::ldClient);
    queue.SetDeleteFileAfterPrint(static_cast<TOrvLPDDelete>(value));
}

// ---- TOrvXLPDQueues ----

TOrvLPD& TOrvXLPDQueues::Server() const {
    TOrvLPD* server = m_server.Get();
    if (!server) throw com::OleError(E_UNEXPECTED, kNoServerText);
    return *server;
}

com::ComPtr<com::IDispatch> TOrvXLPDQueues::GetItems(const com::Variant& index) {
    TOrvLPD& server = Server();
    TOrvLPDQueues& queues = server.Queues();
    const std::optional<std::string> text = IndexText(index);
    if (!text) NotFound();
    // Digits always mean a position. With two queues, "2" is not found even if one of them is
    // named "2".
    if (const auto position = Position(*text)) {
        if (*position >= queues.Count()) NotFound();
        return NewObject<TOrvXLPDQueue>(server, std::weak_ptr<TOrvLPDQueue>(queues.Shared(*position)));
    }
    // Only a text can be a name: the number -1 is not a position, and it is not compared with a
    // queue called "-1" either.
    if (index.Type() == com::VT_BSTR) {
        for (std::size_t i = 0; i < queues.Count(); ++i) {
            if (SameText(queues.Items(i).Name(), *text)) {
                return NewObject<TOrvXLPDQueue>(server, std::weak_ptr<TOrvLPDQueue>(queues.Shared(i)));
            }
        }
    }
    NotFound();
}

// ---- TOrvXLPDJob ----

std::shared_ptr<TOrvLPDJob> TOrvXLPDJob::Listed() const {
    if (!m_server) return nullptr;
    const std::shared_ptr<TOrvLPDQueue> queue = m_queue.lock();
    std::shared_ptr<TOrvLPDJob> job = m_job.lock();
    // A job may outlive its place in the list while something still holds it, so being alive is
    // not enough. Unlike LpdQueueRef::Shared, this does not ask whether the queue is still the
    // server's.
    if (!queue || !job || queue->Jobs().IndexOf(job.get()) < 0) return nullptr;
    return job;
}

std::shared_ptr<TOrvLPDJob> TOrvXLPDJob::Job() const {
    std::shared_ptr<TOrvLPDJob> job = Listed();
    if (!job) throw com::OleError(E_UNEXPECTED, m_none ? "This object stands for no job" : kNoJobText);
    return job;
}

std::int32_t TOrvXLPDJob::Count(std::uint64_t value) {
    // Lengths above the 32-bit limit are capped instead of turning negative: 3000000000 is
    // reported as 2147483647.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

com::ComPtr<com::IDispatch> TOrvXLPDJob::GetQueue() {
    // Throws when the server or job has gone, which is what makes the dereference of m_server
    // below valid.
    Job();
    return NewObject<TOrvXLPDQueue>(*m_server.Get(), m_queue);
}

// ---- TOrvXLPDJobs ----

com::ComPtr<com::IDispatch> TOrvXLPDJobs::GetItems(const com::Variant& index) {
    // Tested before m_ref, which stands for no queue here and would raise its own error instead of
    // the index error.
    if (m_empty) NotFound();
    TOrvLPDQueue& queue = m_ref.Queue();
    const std::optional<std::string> text = IndexText(index);
    const std::optional<std::size_t> position = text ? Position(*text) : std::nullopt;
    if (!position) NotFound();
    std::weak_ptr<TOrvLPDJob> job = queue.Jobs().Weak(*position);
    // Covers a job that ended between the client's count and this call: it is not found, like a
    // wrong index.
    if (job.expired()) NotFound();
    return NewObject<TOrvXLPDJob>(m_ref.Server(), queue.weak_from_this(), std::move(job));
}

std::int32_t TOrvXLPDJobs::GetCount() {
    if (m_empty) return 0;
    return static_cast<std::int32_t>(m_ref.Queue().Jobs().Count());
}

std::int32_t TOrvXLPDJobs::IndexOf(const com::ComPtr<com::IDispatch>& item) {
    if (m_empty) return -1;
    // Resolved before the item is looked at, so a deleted queue raises an error even for a null
    // item.
    TOrvLPDQueue& queue = m_ref.Queue();
    if (!item) return -1;
    const com::ComPtr<orvlib::IOrvXLPDJob> typed = item.As<orvlib::IOrvXLPDJob>();
    auto* ours = dynamic_cast<TOrvXLPDJob*>(typed.Get());
    if (!ours) return -1;
    // Listed is used instead of Job so that an ended job gives -1 and not an error. A job of
    // another queue passes this step and gets -1 from the search in this queue's list.
    const std::shared_ptr<TOrvLPDJob> job = ours->Listed();
    return job ? queue.Jobs().IndexOf(job.get()) : -1;
}

// ---- TOrvXLPDStrings ----

std::string TOrvXLPDStrings::GetItems(const com::Variant& index) {
    const std::optional<std::string> text = IndexText(index);
    std::string found;
    if (text) {
        if (const auto position = Position(*text)) {
            // A position past the end leaves found empty; the digits are not tried as a string
            // afterwards.
            if (*position < m_items.size()) found = m_items[*position];
        } else if (index.Type() == com::VT_BSTR) {
            const auto match = std::find_if(m_items.begin(), m_items.end(), [&](const std::string& item) { return SameText(item, *text); });
            if (match != m_items.end()) found = *match;
        }
    }
    // One test serves an unusable index type, a position out of range, a text without a match and
    // an item that is itself empty.
    if (found.empty()) NotFound();
    return found;
}

}  // namespace orv::activex
