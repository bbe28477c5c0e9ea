#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <thread>

#include "ComTestBase.h"
#include "DescText.h"
#include "OuterObject.h"
#include "ToyLib.h"
#include "ToyObject.h"
#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "tests/support/TestFolder.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::test::CodeOf;

// The test module's identities, as its description gives them.
const Guid kCounterLib = *Guid::Parse("{3B7A1C50-8E2D-4F6A-9C1B-5D4E3F2A1B60}");
const Guid kCounterEvents = *Guid::Parse("{3B7A1C53-8E2D-4F6A-9C1B-5D4E3F2A1B60}");
const Guid kCounter = *Guid::Parse("{3B7A1C54-8E2D-4F6A-9C1B-5D4E3F2A1B60}");

using ModuleExport = HRESULT (*)();

class ActivationTest : public ComTest {
protected:
    void SetUp() override {
        ::setenv("ORV_REGISTRY", m_registry.c_str(), 1);
        m_module = ::dlopen(ORV_COUNTER_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << ::dlerror();
    }
    void TearDown() override {
        while (IsApartmentThread()) CoUninitialize();
        Dispatcher::Reset();
        if (m_module) ::dlclose(m_module);
        ::unsetenv("ORV_REGISTRY");
        ComTest::TearDown();
    }

    HRESULT CallExport(const char* name) {
        const auto call = reinterpret_cast<ModuleExport>(::dlsym(m_module, name));
        return call ? call() : E_NOTIMPL;
    }
    std::string RegistryText() const { return ReadFileBytes(m_registry); }

    TestFolder m_folder{"orv-activation"};
    const std::string m_registry = m_folder.Path("registry");
    void* m_module = nullptr;
};

ComPtr<IDispatch> CreateCounter() {
    ComPtr<IDispatch> object;
    EXPECT_EQ(CreateObjectByProgID("CounterLib.Counter", IID_IDispatch, reinterpret_cast<void**>(object.Out())), S_OK);
    return object;
}

TEST_F(ActivationTest, ARegisteredClassIsCreatedByProgIdCalledByNameAndRaisesEventsOnTheMainThread) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("counterlib.counter", clsid), S_OK) << "a ProgID in any case";
    EXPECT_EQ(clsid, kCounter);
    std::string progId;
    ASSERT_EQ(ProgIDFromCLSID(kCounter, progId), S_OK);
    EXPECT_EQ(progId, "CounterLib.Counter");

    DispatchClient counter(CreateCounter());
    ASSERT_TRUE(counter.Object());
    std::vector<std::string> heard;
    auto sink = New<EventSink>(std::vector<IID>{kCounterEvents}, [&](DISPID id, DISPPARAMS& params) {
        EXPECT_TRUE(IsApartmentThread());
        if (id == 1) heard.push_back("Changed " + std::to_string(params.rgvarg[0].lVal));
        if (id == 2) *params.rgvarg[0].plVal = 42;
        return S_OK;
    });
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(counter.Object().As<IConnectionPointContainer>()->FindConnectionPoint(kCounterEvents, point.Out()), S_OK);
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);

    EXPECT_EQ(counter.Call("Add", {Variant(std::int32_t{5})}).ToI4(), 5);
    EXPECT_EQ(counter.Call("AddFromThread", {Variant(std::int32_t{2})}).ToI4(), 7);
    EXPECT_EQ(counter.Call("Ask", {Variant("Coffee?")}).ToI4(), 42) << "the sink's vote came back";
    EXPECT_EQ(heard, (std::vector<std::string>{"Changed 5", "Changed 7"}));
    DispatchClient greeter(counter.Get("Greeter").Dispatch());
    EXPECT_EQ(greeter.Call("Greet", {Variant("Ann")}).ToAnsi(), "Hello, Ann");

    EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(ActivationTest, ActivationBeforeCoInitializeAndCallsFromAnotherThreadAreRefused) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    ComPtr<IDispatch> object;
    EXPECT_EQ(CoCreateInstance(kCounter, nullptr, IID_IDispatch, reinterpret_cast<void**>(object.Out())),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(PumpApartment(0), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "again on the apartment's thread";
    DispatchClient counter(CreateCounter());
    counter.Put("Value", Variant(std::int32_t{3}));

    HRESULT otherInit = S_OK;
    HRESULT otherCreate = S_OK;
    HRESULT otherCall = S_OK;
    HRESULT otherPump = S_OK;
    std::thread other([&] {
        otherInit = CoInitialize(nullptr);
        ComPtr<IDispatch> made;
        otherCreate = CreateObjectByProgID("CounterLib.Counter", IID_IDispatch, reinterpret_cast<void**>(made.Out()));
        DispatchClient sameObject(counter.Object());
        otherCall = CodeOf([&] { sameObject.Get("Value"); });
        otherPump = PumpApartment(0);
    });
    other.join();
    EXPECT_EQ(otherInit, RPC_E_CHANGED_MODE);
    EXPECT_EQ(otherCreate, CO_E_NOTINITIALIZED);
    EXPECT_EQ(otherCall, RPC_E_WRONG_THREAD);
    EXPECT_EQ(otherPump, RPC_E_WRONG_THREAD);
    EXPECT_EQ(counter.Get("Value").ToI4(), 3) << "the apartment's own calls still work";
}

TEST_F(ActivationTest, UnknownProgIdsAndClassesFailWithTheirCodes) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const Guid stranger = *Guid::Parse("{00000000-1111-2222-3333-444444444444}");
    // A class registered to the module that the module does not serve, and one whose module
    // does not exist.
    const Guid unserved = *Guid::Parse("{00000000-1111-2222-3333-555555555555}");
    const Guid lost = *Guid::Parse("{00000000-1111-2222-3333-666666666666}");
    RegistryFile(m_registry).Change([&](RegistryTree& tree) {
        tree.SetValue("CLSID\\" + unserved.ToString() + "\\InprocServer32", "", ComModule::PathOfAddress(::dlsym(m_module, "DllCanUnloadNow")));
        tree.SetValue("CLSID\\" + lost.ToString() + "\\InprocServer32", "", "/nonexistent/module.so");
    });
    struct Case {
        const char* name;
        std::function<HRESULT(void**)> create;
        HRESULT expected;
    };
    const Case kCases[] = {
        {"unknown ProgID", [](void** out) { return CreateObjectByProgID("CounterLib.Nothing", IID_IDispatch, out); }, CO_E_CLASSSTRING},
        {"malformed ProgID", [](void** out) { return CreateObjectByProgID("A\\\\B", IID_IDispatch, out); }, CO_E_CLASSSTRING},
        {"unregistered CLSID", [&](void** out) { return CoCreateInstance(stranger, nullptr, IID_IDispatch, out); }, REGDB_E_CLASSNOTREG},
        {"CLSID no factory serves", [&](void** out) { return CoCreateInstance(unserved, nullptr, IID_IDispatch, out); }, CLASS_E_CLASSNOTAVAILABLE},
        {"module missing", [&](void** out) { return CoCreateInstance(lost, nullptr, IID_IDispatch, out); }, CO_E_DLLNOTFOUND},
        {"interface the class lacks", [&](void** out) { return CoCreateInstance(kCounter, nullptr, IID_IEnumVARIANT, out); }, E_NOINTERFACE},
    };
    for (const auto& c : kCases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.create(&out), c.expected) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
    }
}

TEST_F(ActivationTest, TheModuleMayUnloadOnlyWithoutLiveObjectsAndFactoryLocks) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kCounter, IID_IClassFactory, reinterpret_cast<void**>(factory.Out())), S_OK);
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_OK) << "a factory alone keeps nothing loaded";

    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(object.Out())), S_OK);
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_FALSE) << "an object lives";
    object.Reset();
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_OK);

    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_FALSE) << "the factory is locked";
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_OK);
}

TEST_F(ActivationTest, ATypeLibraryLoadsFromTheRegistryOnlyOnceRegistered) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadRegTypeLib(kCounterLib, 1, 0, library.Out()), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    EXPECT_EQ(LoadRegTypeLib(kCounterLib, 1, 1, library.Out()), TYPE_E_LIBNOTREGISTERED) << "a later minor version";
    EXPECT_EQ(LoadRegTypeLib(kCounterLib, 2, 0, library.Out()), TYPE_E_LIBNOTREGISTERED) << "another major version";
    ASSERT_EQ(LoadRegTypeLib(kCounterLib, 1, 0, library.Out()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr), S_OK);
    EXPECT_EQ(Bstr::Adopt(name).ToAnsi(), "CounterLib");
}

TEST_F(ActivationTest, UnregisteringLeavesNothingOfTheModuleInTheRegistry) {
    RegistryFile(m_registry).Change([](RegistryTree& tree) { tree.SetValue("Other.Class\\Clsid", "", "{9}"); });
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    const std::string registered = RegistryText();
    EXPECT_NE(registered.find("[CounterLib.Greeter\\Clsid]"), std::string::npos) << registered;
    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    const std::string left = RegistryText();
    EXPECT_EQ(left, "orv-registry 1\n\n[Other.Class]\n\n[Other.Class\\Clsid]\n@=\"{9}\"\n");
}

// The registration table of the three class kinds, against a library without a module.
TEST(ComModuleTest, TheRegistrationTableWritesEachKindsEntries) {
    const Guid page = *Guid::Parse("{1A096DC0-0E2F-4123-A144-FBB021C4235E}");
    const ModuleClass classes[] = {
        {ClassKind::Control, toy::ToyCoclass().clsid, "TToy", &toy::ToyCoclass(), Instancing::Multi, 0x400, 3, nullptr},
        {ClassKind::Page, page, "TToyPage", nullptr, Instancing::Multi, 0, 0, nullptr},
        {ClassKind::Object, Guid::Create(), "THidden", &toy::ToyCoclass(), Instancing::Internal, 0, 0, nullptr},
    };
    const ComModule module(toy::ToyLibLibrary(), classes);
    std::string written;
    for (const auto& e : module.RegistrationEntries("/opt/orv/my module.so")) {
        written += e.key + "|" + e.name + "|" + e.value + "\n";
    }
    const std::string toyKey = "CLSID\\" + toy::ToyCoclass().clsid.ToString();
    const std::string pageKey = "CLSID\\" + page.ToString();
    const std::string libKey = "TypeLib\\" + toy::ToyLibLibrary().libid.ToString() + "\\1.2";
    EXPECT_EQ(written, libKey + "||Toy library\n" +                       //
                           libKey + "\\0\\linux||/opt/orv/my module.so\n" +  //
                           toyKey + "||Toy Object\n" +                    //
                           toyKey + "\\InprocServer32||/opt/orv/my module.so\n" +
                           toyKey + "\\InprocServer32|ThreadingModel|Apartment\n" +  //
                           "ToyLib.Toy||Toy Object\n" +                               //
                           "ToyLib.Toy\\Clsid||" + toy::ToyCoclass().clsid.ToString() + "\n" +
                           toyKey + "\\ProgID||ToyLib.Toy\n" +  //
                           toyKey + "\\TypeLib||" + toy::ToyLibLibrary().libid.ToString() + "\n" +
                           toyKey + "\\Version||1.2\n" +                      //
                           toyKey + "\\MiscStatus||0\n" +                    //
                           toyKey + "\\MiscStatus\\1||132497\n" +            //
                           toyKey + "\\ToolboxBitmap32||/opt/orv/my module.so,3\n" +
                           toyKey + "\\Control||\n" + toyKey + "\\Verb||\n" +  //
                           toyKey + "\\Verb\\0||Properties,0,2\n" +             //
                           pageKey + "||TToyPage property page\n" +             //
                           pageKey + "\\InprocServer32||/opt/orv/my module.so\n");
}

}  // namespace

namespace {

TEST_F(ActivationTest, AnOuterObjectGetsTheInnersOwnUnknownAndNothingElse) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kCounter, IID_IClassFactory, reinterpret_cast<void**>(factory.Out())), S_OK);
    auto* outer = new OuterObject;

    void* refused = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IDispatch, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_OK) << "a refused creation leaves no object";

    ASSERT_EQ(factory->CreateInstance(outer, IID_IUnknown, outer->InnerSlot()), S_OK);
    EXPECT_EQ(outer->References(), 1u) << "the inner holds no reference to its outer";
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_FALSE);
    {
        ComPtr<IDispatch> dispatch;
        ASSERT_EQ(outer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Out())), S_OK);
        EXPECT_EQ(outer->References(), 2u) << "the inner's interface counts on the outer";
        EXPECT_EQ(dispatch.As<IUnknown>().Get(), static_cast<IUnknown*>(outer)) << "one identity";
        EXPECT_TRUE(dispatch.As<IConnectionPointContainer>()) << "the inner's other interfaces, through the outer";
        DispatchClient counter(dispatch);
        EXPECT_EQ(counter.Call("Add", {Variant(std::int32_t{3})}).ToI4(), 3);
    }
    EXPECT_EQ(outer->References(), 1u);
    outer->Release();
    EXPECT_EQ(CallExport("DllCanUnloadNow"), S_OK) << "the outer's last release freed the inner";
}

}  // namespace

namespace {

// An event wait takes a negative time as no limit: a pump given one would never return.
// Makes counter modules' objects by counting the objects it made.
class CountingFactory final : public Object<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        ++made;
        return New<toy::ToyEnumerator>(std::vector<std::string>{"made"})->QueryInterface(iid, object);
    }
    HRESULT LockServer(std::int32_t) override { return S_OK; }
    int made = 0;
};

TEST_F(ActivationTest, AClassTheProcessServesIsFoundBeforeTheRegistry) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    const Guid own = *Guid::Parse("{5A3C0E71-0B2D-4C8E-9F10-2A3B4C5D6E7F}");
    auto first = New<CountingFactory>();
    auto second = New<CountingFactory>();
    RegisterProcessClass("Own.Thing", own, first);
    ComPtr<IEnumVARIANT> made;
    EXPECT_EQ(CreateObjectByProgID("own.thing", IID_IEnumVARIANT, reinterpret_cast<void**>(made.Out())),
              CO_E_NOTINITIALIZED)
        << "activation still needs the apartment";
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("OWN.THING", clsid), S_OK) << "a ProgID in any case";
    EXPECT_EQ(clsid, own);
    ASSERT_EQ(CreateObjectByProgID("Own.Thing", IID_IEnumVARIANT, reinterpret_cast<void**>(made.Out())), S_OK);
    ASSERT_TRUE(made);
    EXPECT_EQ(first->made, 1);
    // Registering the ProgID again replaces its class; the registry's classes stay as they were.
    RegisterProcessClass("Own.Thing", own, second);
    ASSERT_EQ(CoCreateInstance(own, nullptr, IID_IEnumVARIANT, reinterpret_cast<void**>(made.Out())), S_OK);
    EXPECT_EQ(first->made, 1);
    EXPECT_EQ(second->made, 1);
    EXPECT_TRUE(CreateCounter());
    EXPECT_EQ(CoCreateInstance(own, nullptr, IID_IDispatch, reinterpret_cast<void**>(made.Out())), E_NOINTERFACE);
    RevokeProcessClass("OWN.THING");
    EXPECT_EQ(CreateObjectByProgID("Own.Thing", IID_IEnumVARIANT, reinterpret_cast<void**>(made.Out())),
              CO_E_CLASSSTRING);
}

TEST_F(ActivationTest, APumpForANegativeTimeIsRefused) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const int ms : {-1, -1000, std::numeric_limits<int>::min()}) EXPECT_EQ(PumpApartment(ms), E_INVALIDARG) << ms;
    EXPECT_EQ(PumpApartment(0), S_OK);
}

}  // namespace
