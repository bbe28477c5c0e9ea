#include "activex/AspPageHooks.h"

#include <mutex>
#include <stdexcept>

#include "platform/com/DispatchClient.h"

namespace orv::activex {
namespace {

constexpr std::uint8_t kPageStartRecord = 2;
constexpr std::uint8_t kPageEndRecord = 3;

}  // namespace

std::string AspPageHooks::PathInfo(com::IDispatch& context) {
    com::DispatchClient page{com::ComPtr<com::IDispatch>(&context)};
    com::DispatchClient request(page.Get("Request").Dispatch());
    if (!request.Object()) throw std::runtime_error("The scripting context has no Request object");
    com::DispatchClient variables(request.Get("ServerVariables").Dispatch());
    if (!variables.Object()) throw std::runtime_error("The Request object has no ServerVariables collection");
    return variables.Get("Item", {com::Variant("PATH_INFO")}).ToAnsi();
}

void AspPageHooks::Publish(TOrvComApi& session, std::string pathInfo, std::uint8_t recordType) {
    session.SetPageText(std::move(pathInfo));
    if (IOrvTrace* trace = session.OrvTrace()) trace->WriteText(recordType, session.PageText());
}

void AspPageHooks::OnStartPage(TOrvComApi& session, com::IUnknown* context) {
    std::unique_lock hold(m_lock);
    com::ComPtr<com::IDispatch> page;
    if (context) context->QueryInterface(com::IID_IDispatch, reinterpret_cast<void**>(page.Out()));
    if (!page) throw std::invalid_argument("The argument is no scripting context");
    std::string pathInfo;
    try {
        pathInfo = PathInfo(*page);
    } catch (const std::exception& error) {
        // Whatever the object answered, the hook's own failure is that it got no context.
        throw std::invalid_argument(std::string("The argument is no scripting context: ") + error.what());
    }
    session.SetSynchronizeEvents(false);
    m_context = page;
    Publish(session, std::move(pathInfo), kPageStartRecord);
    // Held until the page ends.
    hold.release();
}

void AspPageHooks::OnEndPage(TOrvComApi& session) {
    // A page this thread did not start has nothing to end.
    if (!m_context || m_lock.Depth() == 0 || !m_lock.try_lock()) return;
    // Both holds go, the start's and this call's, even when the context fails us now.
    std::unique_lock started(m_lock, std::adopt_lock);
    std::unique_lock call(m_lock, std::adopt_lock);
    com::ComPtr<com::IDispatch> page = m_context;
    if (m_lock.Depth() == 2) m_context.Reset();
    Publish(session, PathInfo(*page), kPageEndRecord);
}

}  // namespace orv::activex
