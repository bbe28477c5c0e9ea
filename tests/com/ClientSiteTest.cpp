#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ComTestBase.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClientSite.h"

using namespace orv;
using namespace orv::com;

namespace {

class ClientSiteTest : public ComTest {};

// Reads one member of a site's IDispatch with no arguments.
HRESULT Read(IDispatch& site, DISPID member, std::uint16_t flags, Variant& value) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return site.Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &none, value.Out(), nullptr, nullptr);
}

TEST_F(ClientSiteTest, UserModeReadsTheSitesModeAsABoolean) {
    auto site = MakeClientSite();
    const auto ambient = ComPtr<IOleClientSite>(site.Get()).As<IDispatch>();
    ASSERT_TRUE(ambient);
    EXPECT_EQ(ambient.As<IUnknown>(), site.As<IUnknown>()) << "one object behind both interfaces";

    Variant value;
    ASSERT_EQ(Read(*ambient, DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET, value), S_OK);
    EXPECT_EQ(value.Type(), VT_BOOL);
    EXPECT_EQ(value.Raw().boolVal, VARIANT_TRUE) << "a new site runs its controls";

    site->SetUserMode(false);
    ASSERT_EQ(Read(*ambient, DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, value), S_OK);
    EXPECT_EQ(value.Type(), VT_BOOL);
    EXPECT_EQ(value.Raw().boolVal, VARIANT_FALSE) << "a designing container's site";

    EXPECT_FALSE(MakeClientSite(false)->UserMode());
}

TEST_F(ClientSiteTest, AnythingButReadingUserModeIsNoMember) {
    struct Case {
        const char* name;
        DISPID member;
        std::uint16_t flags;
    };
    const Case cases[] = {
        {"another ambient", -710, DISPATCH_PROPERTYGET},
        {"the default member", 0, DISPATCH_METHOD},
        {"a put of UserMode", DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYPUT},
        {"a call of UserMode", DISPID_AMBIENT_USERMODE, DISPATCH_METHOD},
    };
    auto site = MakeClientSite();
    for (const auto& c : cases) {
        Variant value(std::int32_t{7});
        EXPECT_EQ(Read(*site, c.member, c.flags, value), DISP_E_MEMBERNOTFOUND) << c.name;
        EXPECT_EQ(value.Type(), VT_EMPTY) << c.name << ": the result is left empty";
    }

    Variant argument(true);
    DISPPARAMS one{&argument.Raw(), nullptr, 1, 0};
    Variant value;
    EXPECT_EQ(site->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &one,
                           value.Out(), nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

TEST_F(ClientSiteTest, TheSiteDescribesNothingByName) {
    auto site = MakeClientSite();
    std::uint32_t count = 5;
    EXPECT_EQ(site->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    const Bstr name("UserMode");
    const OLECHAR* names[] = {name.Get()};
    DISPID id = 42;
    EXPECT_EQ(site->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

// A site of some other container: it may lack IDispatch, or answer the ambient as told.
class ForeignSite : public Object<IOleClientSite> {
public:
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(bool) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
};

class AnsweringSite final : public Object<IOleClientSite, IDispatch> {
public:
    using Answer = std::function<HRESULT(VARIANT& result)>;
    explicit AnsweringSite(Answer answer) : m_answer(std::move(answer)) {}
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(bool) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override { return *count = 0, S_OK; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, const OLECHAR* const*, std::uint32_t, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID member, const IID&, LCID, std::uint16_t, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   std::uint32_t*) override {
        if (member != DISPID_AMBIENT_USERMODE) return DISP_E_MEMBERNOTFOUND;
        return m_answer(*result);
    }

private:
    Answer m_answer;
};

ComPtr<IOleClientSite> Answering(AnsweringSite::Answer answer) {
    return ComPtr<IOleClientSite>(New<AnsweringSite>(std::move(answer)).Get());
}

ComPtr<IOleClientSite> Answering(Variant value) {
    return Answering([value](VARIANT& result) { return VariantCopy(&result, &value.Raw()); });
}

TEST_F(ClientSiteTest, OnlyASiteWhoseUserModeReadsFalseMeansDesignMode) {
    struct Case {
        const char* name;
        std::function<ComPtr<IOleClientSite>()> site;
        bool design;
    };
    const Case cases[] = {
        {"no site", [] { return ComPtr<IOleClientSite>(); }, false},
        {"a site without IDispatch", [] { return ComPtr<IOleClientSite>(New<ForeignSite>().Get()); }, false},
        {"a failing ambient", [] { return Answering([](VARIANT&) { return DISP_E_MEMBERNOTFOUND; }); }, false},
        {"a failing ambient that filled its result",
         [] {
             return Answering([](VARIANT& result) {
                 result.vt = VT_BOOL;
                 result.boolVal = VARIANT_FALSE;
                 return E_FAIL;
             });
         },
         false},
        {"a text that is no Boolean", [] { return Answering(Variant("maybe")); }, false},
        {"an empty answer", [] { return Answering(Variant()); }, false},
        {"a null answer", [] { return Answering(Variant::Null()); }, false},
        {"UserMode True", [] { return Answering(Variant(true)); }, false},
        {"UserMode False", [] { return Answering(Variant(false)); }, true},
        {"UserMode as the number 0", [] { return Answering(Variant(std::int32_t{0})); }, true},
        {"UserMode as the text False", [] { return Answering(Variant("False")); }, true},
        {"the library's site in run mode", [] { return ComPtr<IOleClientSite>(MakeClientSite(true)); }, false},
        {"the library's site designing", [] { return ComPtr<IOleClientSite>(MakeClientSite(false)); }, true},
    };
    for (const auto& c : cases) {
        const auto site = c.site();
        EXPECT_EQ(InDesignMode(site.Get()), c.design) << c.name;
    }
}

}  // namespace
