#pragma once
// The emulator's editing half over a fake session on a 24 x 80 screen, for the emulator tests.
// Hooks is the test's EmulatorHooks.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "emulator/EmulatorCore.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeSession.h"

namespace orv::test {

// An input field's attributes, and a protected field's, with the extra ones.
inline TORVFieldAttribute Input(std::initializer_list<TORVAttrTypes> extra = {}) {
    using A = TORVAttrTypes;
    TORVFieldAttribute attr{A::attUnProtected, A::attAlphanumeric, A::attDisplay, A::attNonModified};
    for (A a : extra) attr.Include(a);
    return attr;
}
inline TORVFieldAttribute Protected(std::initializer_list<TORVAttrTypes> extra = {}) {
    using A = TORVAttrTypes;
    TORVFieldAttribute attr{A::attProtected, A::attDisplay, A::attNonModified};
    for (A a : extra) attr.Include(a);
    return attr;
}

// Selections need a connected screen.
struct ConnectedGrid final : ScreenGridHooks {
    bool IsConnected() const override { return true; }
};

// An editing core with its grid and hooks (which know the core), bound to a session while it
// lives.
template <class Hooks>
struct BoundCore {
    explicit BoundCore(TOrvComApi& session) {
        hooks.core = &core;
        core.SetOrvCom(&session);
    }
    ~BoundCore() { core.SetOrvCom(nullptr); }
    BoundCore(const BoundCore&) = delete;
    BoundCore& operator=(const BoundCore&) = delete;

    TScreenProps props;
    ConnectedGrid gridHooks;
    ScreenGrid grid{props, &gridHooks};
    Hooks hooks;
    EmulatorCore core{grid, props, &hooks};
};

template <class Hooks>
class EmulatorFixture : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        FreshSession();
    }
    void TearDown() override {
        m_core.reset();
        m_session.reset();
        MainThreadTest::TearDown();
    }
    // A connected LU-LU session of its own.
    void FreshSession() {
        m_session = TOrvComApi::Make<TFakeSession>();
        m_session->SetConnected(true);
        m_session->SetState(ssLuLu);
    }

    // Binds a session of the type and shows the fields.
    void Show(const std::string& type, std::vector<FakeField> fields, int hostCursor = 0) {
        m_session->SetSessionType(type);
        m_session->SetHostCursor(hostCursor);
        m_session->ShowScreen(24, 80, {});
        m_core->SetOrvCom(m_session.get());
        m_session->SetHostCursor(hostCursor);
        m_fields = fields;
        m_session->PushScreen(24, 80, std::move(fields));
    }
    // The same screen again, as the host's answer.
    void NextScreen() { m_session->PushScreen(24, 80, m_fields); }

    void Type(const std::string& text) {
        for (char c : text) m_core->KeyChar(static_cast<std::uint8_t>(c));
    }
    static int Offset(int row1, int col1) { return (row1 - 1) * 80 + col1 - 1; }

    TScreenProps m_props;
    ConnectedGrid m_gridHooks;
    ScreenGrid m_grid{m_props, &m_gridHooks};
    Hooks m_hooks;
    std::unique_ptr<TFakeSession> m_session;
    std::unique_ptr<EmulatorCore> m_core = std::make_unique<EmulatorCore>(m_grid, m_props, &m_hooks);
    std::vector<FakeField> m_fields;
};

}  // namespace orv::test
