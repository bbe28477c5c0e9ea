#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "LibraryTestBase.h"
#include "OrvLib.h"
#include "activex/OrvLibClasses.h"
#include "activex/PageIds.h"
#include "platform/com/OleError.h"
#include "tests/support/AsUnprivileged.h"

using namespace orv;
using namespace orv::com;

namespace {

const CLSID kProfiles = *Guid::Parse("{0835D927-1F14-4F6B-A181-786837EC8956}");
const CLSID kOrvXCom = *Guid::Parse("{198F1F04-F543-4D50-B24B-9ABF79B87CDF}");

std::string LibraryPath() { return ComModule::PathOfAddress(reinterpret_cast<const void*>(&DllCanUnloadNow)); }

// The registry text with the library's path as @MODULE@, so the golden file holds anywhere.
std::string WithoutPath(std::string text) {
    const std::string path = LibraryPath();
    for (auto at = text.find(path); at != std::string::npos; at = text.find(path)) text.replace(at, path.size(), "@MODULE@");
    return text;
}

using RegistrationTest = LibraryTest;

TEST_F(RegistrationTest, RegistrationWritesExactlyTheGoldenEntriesAndUnregistrationRemovesThem) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(WithoutPath(RegistryText()), ReadFileBytes(ORV_TEST_DATA_DIR "/activex/registry-golden.txt"));
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_TRUE(RegistryFile(m_registry).Read() == RegistryTree()) << RegistryText();
}

TEST_F(RegistrationTest, AReadOnlyOrCorruptRegistryFailsAndIsLeftAsItWas) {
    const std::string corrupt = "this is no registry\n";
    WriteFileBytes(m_registry, corrupt);
    EXPECT_EQ(DllRegisterServer(), E_FAIL);
    EXPECT_EQ(RegistryText(), corrupt);
    EXPECT_EQ(DllUnregisterServer(), E_FAIL);
    EXPECT_EQ(RegistryText(), corrupt);

    // A registry that cannot be locked for the change.
    std::filesystem::remove(m_registry);
    WriteFileBytes(m_registry, "");
    std::filesystem::remove(m_registry + ".lock");
    std::filesystem::create_directory(m_registry + ".lock");
    EXPECT_EQ(DllRegisterServer(), E_FAIL);
    EXPECT_EQ(RegistryText(), "");
    std::filesystem::remove(m_registry + ".lock");

    // A read-only folder, beside a registry that is sound and may be written by anyone: only
    // the folder refuses.
    std::filesystem::remove(m_registry);
    const std::filesystem::path folder = m_folder.Path("locked");
    std::filesystem::create_directory(folder);
    const std::string locked = (folder / "registry").string();
    const std::string sound = RegistryTree().Write();
    WriteFileBytes(locked, sound);
    ::chmod(locked.c_str(), 0666);
    ::chmod(m_folder.Path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    ::setenv("ORV_REGISTRY", locked.c_str(), 1);
    {
        test::AsUnprivileged user;
        EXPECT_EQ(DllRegisterServer(), E_FAIL);
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(locked), sound);
}

TEST_F(RegistrationTest, TheProfilesControlResolvesAndTheSharedInterfacesClassHasNoFactory) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("OrvLib.OrvXProfiles", clsid), S_OK);
    EXPECT_EQ(clsid, kProfiles);
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(&kOrvXCom, &IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(CLSIDFromProgID("OrvLib.ORVXCom", clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(CLSIDFromProgID("OrvLib.ORV3270X", clsid), S_OK);
    EXPECT_EQ(clsid, *Guid::Parse("{B2115E9A-AA45-4FC6-9220-A4E6BF6A1F5F}"));
    EXPECT_EQ(CLSIDFromProgID("OrvLib.ORVXField", clsid), CO_E_CLASSSTRING) << "internal instancing";
    ASSERT_EQ(CLSIDFromProgID("OrvLib.OrvXStatusBar", clsid), S_OK);
    EXPECT_EQ(clsid, *Guid::Parse("{DC68E12B-8DD1-464C-B763-38BE09ED9422}"));
    ASSERT_EQ(CLSIDFromProgID("OrvLib.OHIOManager", clsid), S_OK);
    EXPECT_EQ(clsid, *Guid::Parse("{057BE4F4-9D25-4FCB-BA8F-6DCF6A1ACDE0}"));
    EXPECT_EQ(CLSIDFromProgID("OrvLib.OHIOSession", clsid), CO_E_CLASSSTRING) << "internal instancing";
    ASSERT_EQ(CLSIDFromProgID("OrvLib.OrvXAidHook", clsid), S_OK);
    EXPECT_EQ(clsid, *Guid::Parse("{6ECC431D-AD1F-4286-92A1-7DFC3DAD0BA4}"));
}

TEST_F(RegistrationTest, TheLibraryMayUnloadOnlyWithoutLiveObjectsAndCleansUpOnce) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const std::int32_t cleanups = OrvSocketCleanupCount();
    ASSERT_LE(cleanups, 1);
    {
        ComPtr<IDispatch> control;
        ASSERT_EQ(CreateObjectByProgID("OrvLib.OrvXProfiles", IID_IDispatch, reinterpret_cast<void**>(control.Out())), S_OK);
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
        EXPECT_EQ(OrvSocketCleanupCount(), cleanups) << "no clean-up while an object lives";
    }
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(OrvSocketCleanupCount(), 1);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(OrvSocketCleanupCount(), 1) << "once a process";
}

TEST_F(RegistrationTest, PagesAreRegisteredWithoutThreadingModelAndInternalObjectsNotAtAll) {
    // The library's own rows with a page and an internal object switched on as well.
    const auto table = activex::OrvLibClassTable();
    const CoclassDesc field{"ORVXField", *Guid::Parse(table[5].clsid), "", &orvlib::IMyStrings::Desc(), nullptr,
                            "OrvLib.ORVXField"};
    const ModuleClass classes[] = {
        {ClassKind::Page, *Guid::Parse(table[0].clsid), table[0].comClass, nullptr, Instancing::Multi, 0, 0, nullptr},
        {ClassKind::Object, field.clsid, table[5].comClass, &field, Instancing::Internal, 0, 0, nullptr},
    };
    ComModule module(orvlib::OrvLibLibrary(), classes);
    std::vector<std::string> written;
    for (const auto& entry : module.RegistrationEntries("/lib/liborvlib.so")) {
        if (entry.key.starts_with("TypeLib")) continue;
        written.push_back(entry.key + (entry.name.empty() ? "" : " " + entry.name) + " = " + entry.value);
    }
    const std::string page = "CLSID\\{633DA05B-3C57-4844-B3F5-8D299A5CA3B5}";
    EXPECT_EQ(written, (std::vector<std::string>{page + " = TOrvXAidHookPage property page",
                                                 page + "\\InprocServer32 = /lib/liborvlib.so"}));
}

TEST(LibraryLoadTest, ThePagesControlsNameAreExactlyThePageRowsOfTheTable) {
    std::vector<Guid> rows;
    for (const auto& row : activex::OrvLibClassTable()) {
        if (row.kind == ClassKind::Page) rows.push_back(*Guid::Parse(row.clsid));
    }
    EXPECT_EQ(rows, std::vector<Guid>(std::begin(activex::kPageIds), std::end(activex::kPageIds)));
}

// Load checks, over a small library of the test's own.
const InterfaceDesc kNoMembers{"IOrvXProfiles", orvlib::IOrvXProfiles::kIid, "", nullptr, kInterfaceDual, nullptr, 0, nullptr, nullptr};
const InterfaceDesc kOther{"IOther", *Guid::Parse("{11111111-2222-3333-4444-555555555555}"), "", nullptr, kInterfaceDual, nullptr, 0, nullptr, nullptr};
const CoclassDesc kGood{"OrvXProfiles", kProfiles, "", &kNoMembers, nullptr, "OrvLib.OrvXProfiles"};
const CoclassDesc kNoDefault{"OrvXProfiles", kProfiles, "", nullptr, nullptr, "OrvLib.OrvXProfiles"};
const CoclassDesc kWrongDefault{"OrvXProfiles", kProfiles, "", &kOther, nullptr, "OrvLib.OrvXProfiles"};

TypeLibDesc LibraryOf(const CoclassDesc* const* coclasses, std::uint16_t count) {
    return {"OrvLib", orvlib::OrvLibLibrary().libid, 1, 5, "", nullptr, 0, nullptr, 0, coclasses, count};
}

TEST(LibraryLoadTest, EachSwitchedOnClassIsCheckedAgainstTheTypeLibrary) {
    const activex::LibraryClass& profiles = activex::OrvLibClassTable()[3];
    ASSERT_STREQ(profiles.comClass, "TOrvXProfiles");
    const std::span<const activex::LibraryClass> rows(&profiles, 1);
    const CoclassDesc* good[] = {&kGood};
    const CoclassDesc* noDefault[] = {&kNoDefault};
    const CoclassDesc* wrongDefault[] = {&kWrongDefault};
    struct Case {
        const char* name;
        TypeLibDesc library;
        const char* error;
    };
    const Case cases[] = {
        {"all there", LibraryOf(good, 1), ""},
        {"no coclass", LibraryOf(nullptr, 0), "Type information missing for class TOrvXProfiles"},
        {"no default interface", LibraryOf(noDefault, 1), "Incorrect type information for class TOrvXProfiles"},
        {"a default the class lacks", LibraryOf(wrongDefault, 1), "Dispatch interface missing from class TOrvXProfiles"},
    };
    for (const auto& c : cases) {
        std::string error;
        try {
            EXPECT_EQ(activex::CheckedClasses(c.library, rows).size(), 1u) << c.name;
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(LibraryLoadTest, TheTableHoldsEveryClassInOrderWithOnlyBuiltOnesSwitchedOn) {
    const auto table = activex::OrvLibClassTable();
    ASSERT_EQ(table.size(), 43u);
    std::vector<std::string> on;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].number, static_cast<int>(i + 1));
        EXPECT_TRUE(Guid::Parse(table[i].clsid)) << table[i].name;
        if (table[i].create) on.push_back(table[i].name);
    }
    EXPECT_EQ(on, (std::vector<std::string>{"{633DA05B-3C57-4844-B3F5-8D299A5CA3B5}", "OrvXAidHook", "OrvXMacro", "OrvXProfiles", "OrvXStatusBar", "ORVXField", "ORVXFields",
                                            "{1A096DC0-0E2F-4123-A144-FBB021C4235E}", "ORV5250X", "ORV3270X",
                                            "{67B7DB9E-EC8E-42DF-8B78-60FB00AF5A8D}", "Orv3287X",
                                            "{406FA8C8-1B98-4813-89EB-85360B9755F2}", "Orv3812X", "OrvXSync", "OrvXTrace", "OrvXIndFile",
                                            "{A27D1FF2-BF53-463E-AE84-FD9A3EF1BD4A}", "OrvXEmulator",
                                            "{530EB99C-3736-4483-B199-1E678E5A5C93}", "OrvXHotSpot", "OrvXHotSpots",
                                            "OHIOPosition", "OHIOField", "OHIOFields", "OHIOManager", "OHIOOIA", "OHIOScreen", "OHIOSession", "OHIOSessions", "OHIO",
                                            "ORVXXmlBroker", "ORVXXmlClient", "OrvXLPDJob", "OrvXLPDJobs", "OrvXLPDQueue",
                                            "OrvXLPDQueues", "{89FDED18-E80A-4E23-BA1D-2BCC71DE53AD}", "OrvXLPD",
                                            "OrvXLPDStrings", "OrvXXmlVirtual", "OrvXPool", "OrvXSecurity"}));
    EXPECT_EQ(activex::CheckedClasses(orvlib::OrvLibLibrary(), table).size(), 43u);
}

}  // namespace
