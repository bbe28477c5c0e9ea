#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BellLib.h"
#include "LibraryTestBase.h"
#include "activex/AspPageHooks.h"
#include "platform/com/DispatchObject.h"
#include "tests/support/FakeSession.h"
#include "tests/support/FakeTrace.h"

using namespace orv;
using namespace orv::com;

namespace {

// A scripting host's page context, made with the binder: Request.ServerVariables("PATH_INFO").
class PageVariables final : public orv::com::DispatchObject<PageVariables, bell::IPageVariables> {
public:
    explicit PageVariables(std::string* path) : m_path(path) {}
    com::Variant GetItem(const com::Variant& key) override {
        return key.ToAnsi() == "PATH_INFO" ? com::Variant(*m_path) : com::Variant::Null();
    }

private:
    std::string* m_path;
};

class PageRequest final : public orv::com::DispatchObject<PageRequest, bell::IPageRequest> {
public:
    explicit PageRequest(std::string* path) : m_path(path) {}
    ComPtr<IDispatch> GetServerVariables() override { return New<PageVariables>(m_path); }

private:
    std::string* m_path;
};

class PageContext final : public orv::com::DispatchObject<PageContext, bell::IPageContext> {
public:
    explicit PageContext(std::string* path) : m_path(path) {}
    ComPtr<IDispatch> GetRequest() override { return New<PageRequest>(m_path); }

private:
    std::string* m_path;
};

using AspPageHooksTest = LibraryTest;

TEST_F(AspPageHooksTest, APageIsTracedAtItsStartAndEndAndHoldsTheLockInBetween) {
    orv::test::TFakeSession session;
    orv::test::FakeTrace trace;
    session.SetOrvTrace(&trace);
    session.SetSynchronizeEvents(true);
    std::string path = "/first.asp";
    auto context = New<PageContext>(&path);
    activex::AspPageHooks hooks;

    hooks.OnStartPage(session, context.As<IUnknown>().Get());
    EXPECT_EQ(hooks.Depth(), 1);
    EXPECT_FALSE(session.SynchronizeEvents());
    EXPECT_EQ(session.PageText(), "/first.asp");
    hooks.OnStartPage(session, context.As<IUnknown>().Get());
    EXPECT_EQ(hooks.Depth(), 2) << "a page that starts twice holds the lock twice";

    path = "/first.asp?done";
    hooks.OnEndPage(session);
    EXPECT_EQ(hooks.Depth(), 1);
    hooks.OnEndPage(session);
    EXPECT_EQ(hooks.Depth(), 0);
    hooks.OnEndPage(session);
    EXPECT_EQ(hooks.Depth(), 0) << "an end without a start does nothing";
    EXPECT_EQ(session.PageText(), "/first.asp?done");
    EXPECT_EQ(trace.Records(), (std::vector<std::string>{"2:/first.asp", "2:/first.asp", "3:/first.asp?done",
                                                        "3:/first.asp?done"}));
    session.SetOrvTrace(nullptr);
}

TEST_F(AspPageHooksTest, AnArgumentThatIsNoScriptingContextFailsAndLeavesTheLockFree) {
    orv::test::TFakeSession session;
    std::string path = "/x.asp";
    auto notAContext = New<PageVariables>(&path);
    activex::AspPageHooks hooks;
    for (IUnknown* argument : {static_cast<IUnknown*>(nullptr), notAContext.As<IUnknown>().Get()}) {
        const HRESULT code = CallGuarded({IID_IUnknown, "OrvLib.ORV3270X"}, [&] { hooks.OnStartPage(session, argument); });
        EXPECT_EQ(code, E_UNEXPECTED);
        EXPECT_EQ(hooks.Depth(), 0);
    }
    EXPECT_EQ(session.PageText(), "");
}

}  // namespace
