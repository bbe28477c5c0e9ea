/*
 * Holds the fixed table that ties each class identifier to a creation function, an interface test
 * and its registration values, together with the code that looks rows up and checks them. The
 * table is constant data, so nothing here changes after start-up. Load in the module code passes
 * it with the type library to CheckedClasses, and the resulting list is what the module object is
 * built from. Controls come back later through ControlMiscStatus, when a container asks for their
 * status bits. The templates above the table adapt differing constructors to the one function
 * signature its rows need.
 */
#include "activex/OrvLibClasses.h"

#include <stdexcept>
#include <string>
#include <type_traits>

#include "activex/AidHookFactory.h"
#include "activex/OHIOObjects.h"
#include "activex/ORV3270X.h"
#include "activex/ORV5250X.h"
#include "activex/Orv3287X.h"
#include "activex/Orv3812X.h"
#include "activex/PageFactories.h"
#include "activex/OrvXFields.h"
#include "activex/OrvXHotSpots.h"
#include "activex/OrvXIndFile.h"
#include "activex/OrvXLPD.h"
#include "activex/OrvXLPDObjects.h"
#include "activex/OrvXMacro.h"
#include "activex/OrvXPool.h"
#include "activex/OrvXProfiles.h"
#include "activex/OrvXSecurity.h"
#include "activex/OrvXSync.h"
#include "activex/OrvXTrace.h"
#include "activex/OrvXXmlBroker.h"
#include "activex/OrvXXmlClient.h"
#include "activex/OrvXXmlVirtual.h"
#include "activex/QtPresence.h"
#include "activex/VisibleFactories.h"

namespace orv::activex {
namespace {

using com::ClassKind;
using com::Instancing;

// An object's creation plugs the library's Qt side first, as a control's does.
template <com::ComPtr<com::IUnknown> (*Make)(com::IUnknown*)>
com::ComPtr<com::IUnknown> Plugged(com::IUnknown* outer) {
    // Runs before Make, so even a creation that Make then refuses, such as an aggregated one, has
    // already been through this step. OrvXControl::Create makes the same call itself, which is why
    // the rows that use it are not wrapped in Plugged.
    PlugQtOnce();
    // Make is a template argument rather than a stored value, so each instantiation is an ordinary
    // function whose address fits LibraryClass::create. What Make throws passes through unchanged.
    return Make(outer);
}

// A client that reaches the factory of a field object gets one over an empty list of no
// session (a blank field of 80 by 24): the library hands real ones out through its controls.
template <class T>
com::ComPtr<com::IUnknown> InternalObject(com::IUnknown* outer) {
    // Tested before anything is allocated, so a refused call leaves nothing to undo. A non-null
    // outer means the caller wants the object as part of its own identity, which these objects do
    // not offer.
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "Internal objects are not aggregated");
    // Both kinds of object are built over a list, so the empty one is made ahead of the branch.
    auto list = THostFields::Create<TORVFields>();
    com::ComPtr<T> made;
    // The choice has to be made at compile time because the constructors differ: a single field
    // takes its list, the field itself and a session, while the collection takes only a list and a
    // session. With an ordinary if, both calls would have to compile for either T.
    if constexpr (std::is_same_v<T, TORVXField>) {
        // The final null is the session. The object therefore has a list and a field to answer
        // from but no host connection behind it.
        made = com::New<T>(list, CreateField<TOrvField>(80, 24), nullptr);
    } else {
        // The second argument is the session, which OrvXComControl::GetHostFields fills with the
        // address of its current one; here it is null.
        made = com::New<T>(list, nullptr);
    }
    // The cast goes through IDispatch to name one definite path to IUnknown. A class that inherits
    // several COM interfaces contains IUnknown more than once, and a direct cast would then be
    // ambiguous.
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(static_cast<com::IDispatch*>(made.Get())));
}

// An LPD object a client makes itself stands for no engine object (an empty list for the lists).
template <class T>
com::ComPtr<com::IUnknown> LpdObject(com::IUnknown* outer) {
    // The same refusal as in InternalObject, made before the object exists.
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "LPD objects are not aggregated");
    // T must be default constructible, and that default state has to stand for "no engine object".
    // A new LPD type given a row through this template needs such a constructor.
    com::ComPtr<T> made = com::New<T>();
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(static_cast<com::IDispatch*>(made.Get())));
}

// An OHIO object a client makes itself stands for none (a session list of no manager is empty).
template <class T>
com::ComPtr<com::IUnknown> OhioObjectOfNone(com::IUnknown* outer) {
    // Refused first, so no object is made for an aggregating caller.
    if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "OHIO objects are not aggregated");
    // The default constructor is the only link to T, so the OHIO rows can share this one template.
    // OHIOManager is a control and goes through its own Create instead.
    com::ComPtr<T> made = com::New<T>();
    return com::ComPtr<com::IUnknown>(static_cast<com::IUnknown*>(static_cast<com::IDispatch*>(made.Get())));
}

// Pages have no instancing of their own; Multi stands for "registered".
constexpr LibraryClass kClasses[] = {
    {1, ClassKind::Page, "{633DA05B-3C57-4844-B3F5-8D299A5CA3B5}", "{633DA05B-3C57-4844-B3F5-8D299A5CA3B5}", "TOrvXAidHookPage", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&CreateAidHookPage>, nullptr},
    {2, ClassKind::Control, "OrvXAidHook", "{6ECC431D-AD1F-4286-92A1-7DFC3DAD0BA4}", "TOrvXAidHook", "TOrvAidHook", 4, 0x400, Instancing::Multi, &CreateAidHook, &AidHookImplements},
    {3, ClassKind::Control, "OrvXMacro", "{05881966-3DF0-4D57-8244-D16125E7A41A}", "TOrvXMacro", "TOrvMacro", 5, 0x400, Instancing::Multi, &TOrvXMacro::Create, &TOrvXMacro::ImplementsInterface},
    {4, ClassKind::Control, "OrvXProfiles", "{0835D927-1F14-4F6B-A181-786837EC8956}", "TOrvXProfiles", "TOrvProfiles", 7, 0x400, Instancing::Multi, &TOrvXProfiles::Create, &TOrvXProfiles::ImplementsInterface},
    {5, ClassKind::Control, "OrvXStatusBar", "{DC68E12B-8DD1-464C-B763-38BE09ED9422}", "TOrvXStatusBar", "TOrvStatusBar", 6, 0x8000, Instancing::Multi, &CreateStatusBar, &StatusBarImplements},
    {6, ClassKind::Object, "ORVXField", "{2D083456-420A-4754-BF84-D761A7D72732}", "TORVXField", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&InternalObject<TORVXField>>, &TORVXField::ImplementsInterface},
    {7, ClassKind::Object, "ORVXFields", "{9CC6DC95-5378-40A8-AFA8-A0AFFBC8F4BD}", "TORVXFields", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&InternalObject<TORVXFields>>, &TORVXFields::ImplementsInterface},
    {8, ClassKind::Page, "{1A096DC0-0E2F-4123-A144-FBB021C4235E}", "{1A096DC0-0E2F-4123-A144-FBB021C4235E}", "TOrvTelnetPage", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&CreateTelnetPage>, nullptr},
    {9, ClassKind::Control, "ORV5250X", "{08E09611-5C08-4813-86D4-7A8B1C5A5F67}", "TORV5250X", "TOrv5250", 2, 0x400, Instancing::Multi, &TORV5250X::Create, &TORV5250X::ImplementsInterface},
    {10, ClassKind::Control, "ORV3270X", "{B2115E9A-AA45-4FC6-9220-A4E6BF6A1F5F}", "TORV3270X", "TOrv3270E", 1, 0x400, Instancing::Multi, &TORV3270X::Create, &TORV3270X::ImplementsInterface},
    {11, ClassKind::Page, "{67B7DB9E-EC8E-42DF-8B78-60FB00AF5A8D}", "{67B7DB9E-EC8E-42DF-8B78-60FB00AF5A8D}", "TOrvXPrinterEdPage", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&CreatePrinterPage3287>, nullptr},
    {12, ClassKind::Control, "Orv3287X", "{70A525E4-B266-4977-9002-58451BD756A5}", "TOrv3287X", "TOrv3287", 12, 0x400, Instancing::Multi, &TOrv3287X::Create, &TOrv3287X::ImplementsInterface},
    {13, ClassKind::Page, "{406FA8C8-1B98-4813-89EB-85360B9755F2}", "{406FA8C8-1B98-4813-89EB-85360B9755F2}", "TOrvXPrinterPage3812", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&CreatePrinterPage3812>, nullptr},
    {14, ClassKind::Control, "Orv3812X", "{847F58D0-18E3-4BC5-8FB0-4908E3157FA9}", "TOrv3812X", "TOrv3812", 11, 0x400, Instancing::Multi, &TOrv3812X::Create, &TOrv3812X::ImplementsInterface},
    {15, ClassKind::Control, "OrvXSync", "{1AACA552-8FC5-11D4-B80B-000021482A7C}", "TOrvXSync", "TOrvSync", 8, 0x400, Instancing::Multi, &TOrvXSync::Create, &TOrvXSync::ImplementsInterface},
    {16, ClassKind::Control, "OrvXTrace", "{1AACA556-8FC5-11D4-B80B-000021482A7C}", "TOrvXTrace", "TOrvTrace", 9, 0x400, Instancing::Multi, &TOrvXTrace::Create, &TOrvXTrace::ImplementsInterface},
    {17, ClassKind::Control, "OrvXIndFile", "{458B0C6C-7ADB-4010-8FC5-8445E2EDB229}", "TOrvXIndFile", "TOrvIndFile", 13, 0x400, Instancing::Multi, &TOrvXIndFile::Create, &TOrvXIndFile::ImplementsInterface},
    {18, ClassKind::Page, "{A27D1FF2-BF53-463E-AE84-FD9A3EF1BD4A}", "{A27D1FF2-BF53-463E-AE84-FD9A3EF1BD4A}", "TOrvXEmulatorPage", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&CreateEmulatorPage>, nullptr},
    {19, ClassKind::Control, "OrvXEmulator", "{E7925D51-07EB-4B54-A988-781C7AD9B1EF}", "TOrvXEmulator", "TOrvEmulator", 3, 0x8000, Instancing::Multi, &CreateEmulator, &EmulatorImplements},
    {20, ClassKind::Page, "{530EB99C-3736-4483-B199-1E678E5A5C93}", "{530EB99C-3736-4483-B199-1E678E5A5C93}", "TOrvHotSpotsPage", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&CreateHotSpotsPage>, nullptr},
    {21, ClassKind::Object, "OrvXHotSpot", "{C526F141-0205-4C5D-A5DB-0CC3914D9D7A}", "TOrvXHotSpot", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&TOrvXHotSpot::CreateDetached>, &TOrvXHotSpot::ImplementsInterface},
    {22, ClassKind::Control, "OrvXHotSpots", "{1D2BBFA4-A57D-4F2A-A913-312235AB1385}", "TOrvXHotSpots", "TOrvHotspots", 14, 0x400, Instancing::Multi, &TOrvXHotSpots::Create, &TOrvXHotSpots::ImplementsInterface},
    {23, ClassKind::Object, "OHIOPosition", "{FB4A2F69-CE23-479E-AC92-D724428DF6B4}", "TOHIOPosition", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIOPosition>>, &TOHIOPosition::ImplementsInterface},
    {24, ClassKind::Object, "OHIOField", "{68D67006-887D-4264-A777-06F4E6C8CCBF}", "TOHIOField", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIOField>>, &TOHIOField::ImplementsInterface},
    {25, ClassKind::Object, "OHIOFields", "{8CCDD9CF-5118-4D7C-9C30-238A63138F83}", "TOHIOFields", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIOFields>>, &TOHIOFields::ImplementsInterface},
    {26, ClassKind::Control, "OHIOManager", "{057BE4F4-9D25-4FCB-BA8F-6DCF6A1ACDE0}", "TOHIOManager", "TOrvOhioManager", 15, 0x400, Instancing::Multi, &TOHIOManager::Create, &TOHIOManager::ImplementsInterface},
    {27, ClassKind::Object, "OHIOOIA", "{89DAC9CB-7876-4C6A-9A91-4DCD5E3C5CA7}", "TOHIOOIA", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIOOIA>>, &TOHIOOIA::ImplementsInterface},
    {28, ClassKind::Object, "OHIOScreen", "{301D9750-D856-4638-BC54-0C933892E3A7}", "TOHIOScreen", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIOScreen>>, &TOHIOScreen::ImplementsInterface},
    {29, ClassKind::Object, "OHIOSession", "{4F146D55-C607-49CE-B5EE-7B3330E6084F}", "TOHIOSession", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIOSession>>, &TOHIOSession::ImplementsInterface},
    {30, ClassKind::Object, "OHIOSessions", "{E128324E-8BC8-46B5-8AA5-3F0FDF113E7D}", "TOHIOSessions", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIOSessions>>, &TOHIOSessions::ImplementsInterface},
    {31, ClassKind::Object, "OHIO", "{F8C274C9-CA53-4065-BC5B-414CE5201366}", "TOHIO", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&OhioObjectOfNone<TOHIO>>, &TOHIO::ImplementsInterface},
    {32, ClassKind::Control, "ORVXXmlBroker", "{70ACBBEA-7B43-418E-BC88-68306AE19E9B}", "TORVXXmlBroker", "TOrvXmlBroker", 17, 0x400, Instancing::Multi, &TORVXXmlBroker::Create, &TORVXXmlBroker::ImplementsInterface},
    {33, ClassKind::Control, "ORVXXmlClient", "{6DA5BBDA-AE27-4F80-A149-F753D2739220}", "TORVXXmlClient", "TOrvXmlClient", 18, 0x400, Instancing::Multi, &TORVXXmlClient::Create, &TORVXXmlClient::ImplementsInterface},
    {34, ClassKind::Object, "OrvXLPDJob", "{399D5300-1189-4706-BD8F-41F230B6A845}", "TOrvXLPDJob", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&LpdObject<TOrvXLPDJob>>, &TOrvXLPDJob::ImplementsInterface},
    {35, ClassKind::Object, "OrvXLPDJobs", "{38E5AE7E-2AE8-4454-9096-4E32A377C1B3}", "TOrvXLPDJobs", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&LpdObject<TOrvXLPDJobs>>, &TOrvXLPDJobs::ImplementsInterface},
    {36, ClassKind::Object, "OrvXLPDQueue", "{0644EF85-31F6-413F-AD0E-90D8CB836E7C}", "TOrvXLPDQueue", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&LpdObject<TOrvXLPDQueue>>, &TOrvXLPDQueue::ImplementsInterface},
    {37, ClassKind::Object, "OrvXLPDQueues", "{BB8C9330-A89A-486E-BF20-6536124801AF}", "TOrvXLPDQueues", nullptr, 0, 0x0, Instancing::Internal, &Plugged<&LpdObject<TOrvXLPDQueues>>, &TOrvXLPDQueues::ImplementsInterface},
    {38, ClassKind::Page, "{89FDED18-E80A-4E23-BA1D-2BCC71DE53AD}", "{89FDED18-E80A-4E23-BA1D-2BCC71DE53AD}", "TOrvXLPDPrinterPage", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&CreateLpdPrinterPage>, nullptr},
    {39, ClassKind::Control, "OrvXLPD", "{09E15476-435B-47CD-ACE7-BB9C583B3747}", "TOrvXLPD", "TOrvLPD", 19, 0x400, Instancing::Multi, &TOrvXLPD::Create, &TOrvXLPD::ImplementsInterface},
    {40, ClassKind::Object, "OrvXLPDStrings", "{EBE5E997-D977-4AD6-B90C-DF844FD957B1}", "TOrvXLPDStrings", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&LpdObject<TOrvXLPDStrings>>, &TOrvXLPDStrings::ImplementsInterface},
    {41, ClassKind::Control, "OrvXXmlVirtual", "{5D8628F6-F2FE-4FDD-B225-69FC5BC1876C}", "TOrvXXmlVirtual", "TOrvXmlVirtual", 20, 0x400, Instancing::Multi, &TOrvXXmlVirtual::Create, &TOrvXXmlVirtual::ImplementsInterface},
    {42, ClassKind::Object, "OrvXPool", "{E9F97DBD-406F-43B5-AE4D-A9493C1ED452}", "TOrvXPool", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&TOrvXPool::Create>, &TOrvXPool::ImplementsInterface},
    {43, ClassKind::Object, "OrvXSecurity", "{BB418A51-D5A2-4789-9EDB-AC39F81398E9}", "TOrvXSecurity", nullptr, 0, 0x0, Instancing::Multi, &Plugged<&TOrvXSecurity::Create>, &TOrvXSecurity::ImplementsInterface},
};

// A linear search by CLSID, not by name, so a coclass is matched even if its name differs from the
// row's. The pointer returned belongs to the library description; null means the library has no
// such coclass.
const com::CoclassDesc* FindCoclass(const com::TypeLibDesc& library, const com::CLSID& clsid) {
    for (std::uint16_t i = 0; i < library.coclassCount; ++i) {
        if (library.coclasses[i]->clsid == clsid) return library.coclasses[i];
    }
    return nullptr;
}

// Replaces the first "%s" of the format with the name: "Incorrect type information for class %s"
// and "TOrvXSync" give "Incorrect type information for class TOrvXSync". The format must contain
// "%s", since otherwise find returns npos and replace throws std::out_of_range. The name must not
// be null.
std::string Named(const char* format, const char* name) {
    std::string text(format);
    text.replace(text.find("%s"), 2, name);
    return text;
}

}  // namespace

// The span only views the table, which has static storage, so it stays valid for as long as the
// library is loaded.
std::span<const LibraryClass> OrvLibClassTable() { return kClasses; }

// OrvXControl::GetMiscStatus calls this with its own coclass's CLSID and turns an empty answer
// into E_NOTIMPL.
std::optional<std::uint32_t> ControlMiscStatus(const com::CLSID& clsid) {
    for (const LibraryClass& row : kClasses) {
        // The kind is tested first, so identifiers of pages and objects are not even parsed. Parse
        // gives an optional, and an empty one equals no CLSID, so a malformed row simply never
        // matches.
        if (row.kind == ClassKind::Control && Guid::Parse(row.clsid) == clsid) {
            // The table holds the value before the factory flags, and this call turns it into the
            // registered one. For OrvXStatusBar the input is 0x8000, for OrvXMacro 0x400.
            return com::RegisteredMiscStatus(row.miscStatus);
        }
    }
    // Reached for an unknown CLSID and also for a page's or an object's, such as ORVXField's.
    // Returning no value keeps that apart from a control whose status is 0.
    return std::nullopt;
}

// All or nothing: the first row that fails throws and the list built so far is dropped. Load
// catches the exception and keeps its text, after which DllGetClassObject and DllRegisterServer
// fail. The result keeps the order of the rows. It also carries pointers into `library`, which
// must therefore outlive it.
std::vector<com::ModuleClass> CheckedClasses(const com::TypeLibDesc& library, std::span<const LibraryClass> rows) {
    std::vector<com::ModuleClass> classes;
    for (const LibraryClass& row : rows) {
        // Comes before any other test, so a row that is switched off may have an identifier or
        // interface the type library does not know yet without failing the load.
        if (!row.create) continue;
        const auto clsid = Guid::Parse(row.clsid);
        // An identifier that cannot be parsed gives the same text as one the library lacks,
        // because neither can be matched to a coclass.
        if (!clsid) throw std::runtime_error(Named("Type information missing for class %s", row.comClass));
        const com::CoclassDesc* coclass = nullptr;
        // Pages are exempt from the type library checks: their coclass stays null and their rows
        // have no implements function.
        if (row.kind != ClassKind::Page) {
            coclass = FindCoclass(library, *clsid);
            if (!coclass) throw std::runtime_error(Named("Type information missing for class %s", row.comClass));
            // Must come before the next test, which reads the interface's iid through this
            // pointer.
            if (!coclass->defaultInterface) {
                throw std::runtime_error(Named("Incorrect type information for class %s", row.comClass));
            }
            // A null implements function counts as a failure, so a control or object row cannot be
            // switched on with create alone. The class is asked through a plain function, without
            // creating an instance.
            if (!row.implements || !row.implements(coclass->defaultInterface->iid)) {
                throw std::runtime_error(Named("Dispatch interface missing from class %s", row.comClass));
            }
        }
        // The values are matched by position, so their order must follow the members of
        // ModuleClass. The status passed on is the table's raw value, not the result of
        // RegisteredMiscStatus.
        classes.push_back({row.kind, *clsid, row.comClass, coclass, row.instancing, row.miscStatus, row.bitmap, row.create});
    }
    return classes;
}

}  // namespace orv::activex
