// The library's controls in a container: the client site they keep, design mode read through
// it, and the MiscStatus they answer.
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "activex/ORV3270X.h"
#include "activex/OrvLibClasses.h"
#include "platform/com/ClientSite.h"
#include "platform/com/RegistryFile.h"

using namespace orv;
using namespace orv::com;

namespace {

class ControlSiteTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
    }
};

ComPtr<IOleObject> MakeObject(const std::string& progId) {
    ComPtr<IOleObject> made;
    EXPECT_EQ(CreateObjectByProgID(progId, IID_IOleObject, reinterpret_cast<void**>(made.Out())), S_OK) << progId;
    return made;
}

// How many references the site has besides the caller's own.
std::uint32_t OthersHolding(IOleClientSite& site) {
    site.AddRef();
    return site.Release() - 1;
}

// The control's site as GetClientSite hands it out; the slot starts as garbage, as a
// caller's may.
ComPtr<IOleClientSite> SiteOf(IOleObject& object) {
    auto* site = reinterpret_cast<IOleClientSite*>(0x1);
    EXPECT_EQ(object.GetClientSite(&site), S_OK);
    return ComPtr<IOleClientSite>::Adopt(site);
}

TEST_F(ControlSiteTest, AControlKeepsItsSiteUntilItIsReplacedClosedOrGone) {
    auto site = MakeClientSite();
    {
        auto object = MakeObject("OrvLib.ORV3270X");
        ASSERT_TRUE(object);
        EXPECT_EQ(object.As<IUnknown>(), object.As<IDispatch>().As<IUnknown>()) << "one object";
        EXPECT_FALSE(SiteOf(*object)) << "a new control has no site";

        ASSERT_EQ(object->SetClientSite(site.Get()), S_OK);
        EXPECT_EQ(OthersHolding(*site), 1u) << "the control holds its site";
        EXPECT_EQ(SiteOf(*object).Get(), site.Get());
        EXPECT_EQ(OthersHolding(*site), 1u) << "the handed-out reference was the caller's to release";

        ASSERT_EQ(object->SetClientSite(site.Get()), S_OK);
        EXPECT_EQ(OthersHolding(*site), 1u) << "the same site again is held once";

        ASSERT_EQ(object->SetClientSite(nullptr), S_OK);
        EXPECT_FALSE(SiteOf(*object));
        EXPECT_EQ(OthersHolding(*site), 0u);

        ASSERT_EQ(object->SetClientSite(site.Get()), S_OK);
        ASSERT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
        EXPECT_FALSE(SiteOf(*object)) << "Close takes the control out of its container";
        EXPECT_EQ(OthersHolding(*site), 0u);

        ASSERT_EQ(object->SetClientSite(site.Get()), S_OK);
        EXPECT_EQ(object->GetClientSite(nullptr), E_POINTER);
    }
    EXPECT_EQ(OthersHolding(*site), 0u) << "a control that goes lets its site go";
}

TEST_F(ControlSiteTest, DesignModeReadsTheSitesUserModeAtEachAsk) {
    auto object = MakeObject("OrvLib.ORV3270X");
    ASSERT_TRUE(object);
    const auto& control = *static_cast<activex::TORV3270X*>(static_cast<orvlib::IORV3270X*>(object.As<IDispatch>().Get()));
    EXPECT_FALSE(control.DesignMode()) << "no site";

    auto site = MakeClientSite(false);
    ASSERT_EQ(object->SetClientSite(site.Get()), S_OK);
    EXPECT_TRUE(control.DesignMode());
    site->SetUserMode(true);
    EXPECT_FALSE(control.DesignMode()) << "the container stopped designing";
    site->SetUserMode(false);
    EXPECT_TRUE(control.DesignMode());
    ASSERT_EQ(object->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
    EXPECT_FALSE(control.DesignMode()) << "a closed control has no site";
}

TEST_F(ControlSiteTest, EveryControlAnswersTheMiscStatusItsRegistrationWrote) {
    const RegistryTree registry = RegistryFile(m_registry).Read();
    int controls = 0;
    for (const auto& row : activex::OrvLibClassTable()) {
        if (row.kind != ClassKind::Control || !row.create) continue;
        // Visible controls are made only with a display; the Qt tests check theirs.
        if (row.miscStatus & OLEMISC_ALIGNABLE) continue;
        ++controls;
        const std::string progId = std::string("OrvLib.") + row.name;
        auto object = MakeObject(progId);
        ASSERT_TRUE(object);
        const auto written = registry.GetValue(ClassKey(*Guid::Parse(row.clsid)) + "\\MiscStatus\\1");
        ASSERT_TRUE(written) << progId;

        std::uint32_t status = 1;
        ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK) << progId;
        EXPECT_EQ(std::to_string(status), *written) << progId;
        // Registration writes a value for the content aspect only; the key's own value, the
        // one every other aspect reads, is 0.
        EXPECT_EQ(registry.GetValue(ClassKey(*Guid::Parse(row.clsid)) + "\\MiscStatus"), "0") << progId;
        ASSERT_EQ(object->GetMiscStatus(4 /* icon */, &status), S_OK) << progId;
        EXPECT_EQ(status, 0u) << progId;
        EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, nullptr), E_POINTER) << progId;
    }
    EXPECT_GE(controls, 4) << "the built controls";

    std::uint32_t status = 0;
    ASSERT_EQ(MakeObject("OrvLib.ORV3270X")->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    EXPECT_EQ(status, 0x20591u) << "invisible at run time, with the factory's flags";
}

TEST_F(ControlSiteTest, TheTableGivesEachControlItsRegisteredMiscStatusAndOtherClassesNone) {
    struct Case {
        const char* name;
        const char* clsid;
        std::optional<std::uint32_t> status;
    };
    const Case cases[] = {
        {"ORV3270X", "{B2115E9A-AA45-4FC6-9220-A4E6BF6A1F5F}", 0x20591},
        {"OrvXTrace, not built yet", "{1AACA556-8FC5-11D4-B80B-000021482A7C}", 0x20591},
        {"OrvXStatusBar, visible", "{DC68E12B-8DD1-464C-B763-38BE09ED9422}", 0x28191},
        {"OrvXEmulator, visible", "{E7925D51-07EB-4B54-A988-781C7AD9B1EF}", 0x28191},
        {"a page", "{1A096DC0-0E2F-4123-A144-FBB021C4235E}", std::nullopt},
        {"an object", "{E9F97DBD-406F-43B5-AE4D-A9493C1ED452}", std::nullopt},
        {"no class of the library", "{00000000-0000-0000-0000-000000000001}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(activex::ControlMiscStatus(*Guid::Parse(c.clsid)), c.status) << c.name;
}

}  // namespace
