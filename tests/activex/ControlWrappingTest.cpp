// Unity builds compile this file alone: its global using-directives make Variant ambiguous beside other tests.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BellLib.h"
#include "LibraryTestBase.h"
#include "tests/com/DescText.h"
#include "activex/OrvXControl.h"
#include "activex/PageIds.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/ComponentHandles.h"
#include "platform/Prompter.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::test::CodeOf;

// The engine side of the test control: a component that rings and links a profile store.
class Clapper final : public Component {
public:
    static inline int s_alive = 0;
    static inline bool s_refuse = false;
    Clapper() {
        if (s_refuse) throw std::runtime_error("The bell is cracked");
        ++s_alive;
    }
    ~Clapper() override { --s_alive; }

    void Ring(std::int32_t times) {
        if (m_onRing) m_onRing(times);
    }
    std::function<void(std::int32_t)> m_onRing;
    ComponentLink<TOrvProfiles> m_store;
};

class Bell final : public activex::OrvXControl<Bell, bell::IBell, Clapper> {
public:
    static constexpr const char* kAboutLine = "Orvane Bell";
    static constexpr CLSID kPages[] = {activex::kConnectionPage, activex::kPrinterPage3287};
    static const CoclassDesc& Coclass() { return bell::BellCoclass(); }

    void BindEvents() {
        Own().m_onRing = [this](std::int32_t times) {
            VARIANT arg{};
            arg.vt = VT_I4;
            arg.lVal = times;
            Fire(1, std::span(&arg, 1));
        };
    }

    void Ring(std::int32_t times) override { Current().Ring(times); }
    void SetProfilesControl(const Variant& value) override {
        Current().m_store = activex::LinkedComponent<TOrvProfiles>(value);
    }
    std::int32_t GetStoreHandle() override {
        TOrvProfiles* store = Current().m_store.Get();
        return store ? ComponentHandles::HandleOf(*store) : 0;
    }
};

class RecordingPrompter final : public Prompter {
public:
    void ShowError(const std::string& caption, const std::string& text) override { lines.push_back(caption + ": " + text); }
    void ShowAbout(const std::string& productLine) override { lines.push_back("about " + productLine); }
    std::vector<std::string> lines;
};

ComPtr<IDispatch> MakeBell() { return Bell::Create(nullptr).As<IDispatch>(); }

ComPtr<IDispatch> MakeProfiles() {
    ComPtr<IDispatch> control;
    EXPECT_EQ(CreateObjectByProgID("OrvLib.OrvXProfiles", IID_IDispatch, reinterpret_cast<void**>(control.Out())), S_OK);
    return control;
}

class ControlWrappingTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
    }
};

TEST_F(ControlWrappingTest, ALinkingPropertyTakesAnObjectAnIntegerOrNothing) {
    DispatchClient bell(MakeBell());
    DispatchClient profiles(MakeProfiles());
    const std::int32_t store = profiles.Call("GetControlHandle").ToI4();
    ASSERT_GT(store, 0);

    bell.Put("ProfilesControl", Variant(profiles.Object().Get()));
    EXPECT_EQ(bell.Get("StoreHandle").ToI4(), store) << "by an object";
    bell.Put("ProfilesControl", Variant());
    EXPECT_EQ(bell.Get("StoreHandle").ToI4(), 0) << "VT_EMPTY clears";
    bell.Put("ProfilesControl", Variant(store));
    EXPECT_EQ(bell.Get("StoreHandle").ToI4(), store) << "by an integer";
    bell.Put("ProfilesControl", Variant(static_cast<std::int16_t>(store)));
    EXPECT_EQ(bell.Get("StoreHandle").ToI4(), store) << "by a short integer";
}

TEST_F(ControlWrappingTest, BadLinksFailWithSetNotSupportedAndChangeNothing) {
    DispatchClient bell(MakeBell());
    DispatchClient profiles(MakeProfiles());
    const std::int32_t store = profiles.Call("GetControlHandle").ToI4();
    bell.Put("ProfilesControl", Variant(store));
    DispatchClient strings(profiles.Get("Items", {Variant("Connections")}).Dispatch());
    const std::int32_t bellHandle = bell.Call("GetControlHandle").ToI4();

    std::int32_t stale = 0;
    {
        DispatchClient gone(MakeProfiles());
        stale = gone.Call("GetControlHandle").ToI4();
    }
    struct Case {
        const char* name;
        Variant value;
    };
    const Case cases[] = {
        {"an object without GetControlHandle", Variant(strings.Object().Get())},
        {"a handle of a component that has gone", Variant(stale)},
        {"a handle of another kind", Variant(bellHandle)},
        {"a number never given", Variant(std::int32_t{0x7FFFFFF0})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodeOf([&] { bell.Put("ProfilesControl", c.value); }), CTL_E_SETNOTSUPPORTED) << c.name;
        EXPECT_EQ(bell.Get("StoreHandle").ToI4(), store) << c.name << ": the link stays";
    }
    EXPECT_EQ(CodeOf([&] { bell.Call("SetControlHandle", {Variant(stale)}); }), CTL_E_SETNOTSUPPORTED);
    EXPECT_EQ(CodeOf([&] { bell.Call("SetControlHandle", {Variant(store)}); }), CTL_E_SETNOTSUPPORTED) << "wrong kind";
    EXPECT_EQ(bell.Call("GetControlHandle").ToI4(), bellHandle);
}

TEST_F(ControlWrappingTest, SetControlHandlePointsTheControlAtAnotherComponentAndDestroyingItFreesOnlyItsOwn) {
    auto first = MakeBell();
    auto second = MakeBell();
    auto a = std::make_unique<DispatchClient>(first);
    DispatchClient b(second);
    const std::int32_t own = a->Call("GetControlHandle").ToI4();
    const std::int32_t other = b.Call("GetControlHandle").ToI4();
    ASSERT_NE(own, other);
    EXPECT_EQ(Clapper::s_alive, 2);

    a->Call("SetControlHandle", {Variant(own)});
    EXPECT_EQ(a->Call("GetControlHandle").ToI4(), own) << "its own handle changes nothing";

    std::vector<std::string> heard;
    auto sink = New<EventSink>(std::vector<IID>{bell::IBellEventsDesc().iid}, [&](DISPID, DISPPARAMS& params) {
        heard.push_back("rang " + std::to_string(params.rgvarg[0].lVal));
        return S_OK;
    });
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(second.As<IConnectionPointContainer>()->FindConnectionPoint(bell::IBellEventsDesc().iid, point.Out()), S_OK);
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);

    a->Call("SetControlHandle", {Variant(other)});
    EXPECT_EQ(a->Call("GetControlHandle").ToI4(), other);
    a->Call("Ring", {Variant(std::int32_t{3})});
    EXPECT_EQ(heard, std::vector<std::string>{"rang 3"}) << "a acts on b's component, whose events are b's";

    a.reset();
    first.Reset();
    EXPECT_EQ(Clapper::s_alive, 1) << "a freed its own component only";
    EXPECT_EQ(ComponentHandles::Resolve(own), nullptr);
    EXPECT_NE(ComponentHandles::Resolve(other), nullptr);
    b.Call("Ring", {Variant(std::int32_t{4})});
    EXPECT_EQ(heard, (std::vector<std::string>{"rang 3", "rang 4"}));
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(ControlWrappingTest, AControlWhoseCurrentComponentWentSaysSo) {
    auto first = MakeBell();
    DispatchClient a(first);
    {
        DispatchClient b(MakeBell());
        a.Call("SetControlHandle", {Variant(b.Call("GetControlHandle").ToI4())});
    }
    try {
        a.Call("Ring", {Variant(std::int32_t{1})});
        ADD_FAILURE() << "a member on a gone component";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_UNEXPECTED);
        EXPECT_STREQ(error.what(), "The component this control acts on no longer exists");
        EXPECT_EQ(error.Source(), "BellLib.Bell");
    }
}

TEST_F(ControlWrappingTest, EventsReachTheNewestSinkFirstAndAFailingSinkStopsNoOther) {
    auto control = MakeBell();
    std::vector<std::string> heard;
    auto sinkFor = [&](std::string name, HRESULT answer) {
        return New<EventSink>(std::vector<IID>{bell::IBellEventsDesc().iid}, [&heard, name, answer](DISPID, DISPPARAMS&) {
            heard.push_back(name);
            return answer;
        });
    };
    auto a = sinkFor("A", S_OK);
    auto failing = sinkFor("failing", E_FAIL);
    auto b = sinkFor("B", S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(control.As<IConnectionPointContainer>()->FindConnectionPoint(bell::IBellEventsDesc().iid, point.Out()), S_OK);
    std::uint32_t cookies[3] = {};
    ASSERT_EQ(point->Advise(a.Get(), &cookies[0]), S_OK);
    ASSERT_EQ(point->Advise(failing.Get(), &cookies[1]), S_OK);
    ASSERT_EQ(point->Advise(b.Get(), &cookies[2]), S_OK);

    DispatchClient(control).Call("Ring", {Variant(std::int32_t{1})});
    EXPECT_EQ(heard, (std::vector<std::string>{"B", "failing", "A"}));
    heard.clear();
    ASSERT_EQ(point->Unadvise(cookies[0]), S_OK);
    DispatchClient(control).Call("Ring", {Variant(std::int32_t{1})});
    EXPECT_EQ(heard, (std::vector<std::string>{"B", "failing"})) << "Unadvise removes only that sink";
    point->Unadvise(cookies[1]);
    point->Unadvise(cookies[2]);
}

TEST_F(ControlWrappingTest, AControlNamesItsPagesInTaskMemoryAndOneWithoutPagesNamesNone) {
    CAUUID pages{7, reinterpret_cast<Guid*>(1)};
    ASSERT_EQ(MakeBell().As<ISpecifyPropertyPages>()->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 2u);
    EXPECT_EQ(pages.pElems[0], activex::kConnectionPage);
    EXPECT_EQ(pages.pElems[1], activex::kPrinterPage3287);
    CoTaskMemFree(pages.pElems);

    pages = {7, reinterpret_cast<Guid*>(1)};
    const auto profiles = MakeProfiles().As<ISpecifyPropertyPages>();
    ASSERT_TRUE(profiles);
    ASSERT_EQ(profiles->GetPages(&pages), S_OK);
    EXPECT_EQ(pages.cElems, 0u);
    EXPECT_EQ(pages.pElems, nullptr);
    EXPECT_EQ(profiles->GetPages(nullptr), E_POINTER);
}

TEST_F(ControlWrappingTest, AControlOutsideTheLibrarysTableHasNoRegisteredMiscStatus) {
    const auto bell = MakeBell().As<IOleObject>();
    ASSERT_TRUE(bell);
    std::uint32_t status = 7;
    EXPECT_EQ(bell->GetMiscStatus(DVASPECT_CONTENT, &status), E_NOTIMPL);
    EXPECT_EQ(status, 0u);
}

TEST_F(ControlWrappingTest, TheAboutBoxAndTheCreationErrorGoThroughThePrompter) {
    RecordingPrompter prompter;
    Prompter* before = SetPrompter(&prompter);
    DispatchClient(MakeBell()).Call("AboutBox");
    Clapper::s_refuse = true;
    EXPECT_THROW(Bell::Create(nullptr), std::runtime_error) << "the factory answers E_UNEXPECTED for it";
    Clapper::s_refuse = false;
    activex::ShowCreationError("Already ends.");
    SetPrompter(before);
    EXPECT_EQ(prompter.lines, (std::vector<std::string>{"about Orvane Bell", "DAX Error: The bell is cracked.",
                                                       "DAX Error: Already ends."}));
    EXPECT_EQ(Clapper::s_alive, 0);
}

}  // namespace
