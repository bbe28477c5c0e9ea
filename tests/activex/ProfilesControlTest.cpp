/*
 * Drives the connection profile store through its automation control and compares the answers with
 * what the engine's store holds. The fixture registers the library and makes one control by name;
 * most tests then write two small XML files, put the first as the file name and add the second
 * straight to the store reached through the control's handle. From there they follow the names
 * through the Items collection and its enumerators, including what is left of both once the
 * control is gone. The Key test works on the control alone and follows how the key and the
 * streaming type affect each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibraryTestBase.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EnumVariant.h"

using namespace orv;
using namespace orv::com;

namespace {

using Names = std::vector<std::string>;

std::string File(std::string_view connections) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE><Connections>" + std::string(connections) +
           "</Connections></ORVANE>\r\n";
}

// Name and id go into the XML as they are, so they must not hold quotes or other characters that
// need escaping. An empty id leaves the whole attribute out, so only a connection such as "Mine"
// with "m1" carries one.
std::string Connection(std::string_view name, std::string_view id = {}) {
    std::string xml = "<Connection Name=\"" + std::string(name) + "\"";
    if (!id.empty()) xml += " Id=\"" + std::string(id) + "\"";
    return xml + " Type=\"3270\"/>";
}

class ProfilesControlTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        ComPtr<IDispatch> control;
        ASSERT_EQ(CreateObjectByProgID("OrvLib.OrvXProfiles", IID_IDispatch, reinterpret_cast<void**>(control.Out())), S_OK);
        m_control = std::make_unique<DispatchClient>(control);
    }
    void TearDown() override {
        // The control has to go before the base class takes down what it runs on.
        m_control.reset();
        LibraryTest::TearDown();
    }

    // The store as the engine holds it: the test adds the second location through it.
    TOrvProfiles& Store() {
        // Resolved afresh at each call and dereferenced at once, so it needs a live m_control and
        // cannot be used after a test has reset it.
        return *ComponentHandles::ResolveAs<TOrvProfiles>(m_control->Call("GetControlHandle").ToI4());
    }

    // An XML store with two locations: "Dup" in both, "Mine" with an id in the first.
    void UseTwoLocations() {
        const std::string local = m_folder.Path("local.xml");
        const std::string shared = m_folder.Path("shared.xml");
        // Listed in order, the two files give Alpha, Dup, Mine, Dup (1), Beta: the first
        // location's names come first, and the second Dup gets a number to keep the names apart.
        // The tests below count on this order.
        WriteFileBytes(local, File(Connection("Alpha") + Connection("Dup") + Connection("Mine", "m1")));
        WriteFileBytes(shared, File(Connection("Dup") + Connection("Beta")));
        m_control->Put("FileName", Variant(local));
        Store().AddLocation("shared", shared, false);
    }

    // Indexes run from 0 to Count - 1. Count is read once, so the list must not change during the
    // walk.
    Names ItemsOf(DispatchClient& strings) {
        Names names;
        const std::int32_t count = strings.Call("Count").ToI4();
        for (std::int32_t i = 0; i < count; ++i) names.push_back(strings.Get("Item", {Variant(i)}).ToAnsi());
        return names;
    }

    std::unique_ptr<DispatchClient> m_control;
};

TEST_F(ProfilesControlTest, MembersActOnTheStoreAsTheEngineDoes) {
    UseTwoLocations();
    DispatchClient& control = *m_control;
    struct Case {
        const char* name;
        // Held as a function so that it runs when the loop reaches it, not while the table is
        // being built.
        std::function<std::string()> act;
        const char* expected;
    };
    // The cases share one store and run from top to bottom, each on what the earlier ones left.
    // Moving one changes the results: the current profile is empty only until SetCurrent, and the
    // rename needs Alpha to be there still.
    const Case cases[] = {
        {"a new control's key in the XML form", [&] { return control.Get("Key").ToAnsi(); }, "ORVANE"},
        {"its streaming type", [&] { return std::to_string(control.Get("StreamingType").ToI4()); }, "0"},
        {"names of both locations, ids cut", [&] {
             DispatchClient strings(control.Get("Items", {Variant("Connections")}).Dispatch());
             std::string all;
             for (const auto& name : ItemsOf(strings)) all += name + ";";
             return all;
         }, "Alpha;Dup;Mine;Dup (1);Beta;"},
        {"no current profile yet", [&] { return control.Call("GetCurrent", {Variant("Connections")}).ToAnsi(); }, ""},
        {"a current profile", [&] {
             control.Call("SetCurrent", {Variant("Connections"), Variant("Alpha")});
             return control.Call("GetCurrent", {Variant("Connections")}).ToAnsi();
         }, "Alpha"},
        {"SetCurrent of an unknown name never fails", [&] {
             // Only the absence of an exception is checked; the case says nothing about which
             // profile is current afterwards.
             control.Call("SetCurrent", {Variant("Connections"), Variant("Nobody")});
             return std::string("ok");
         }, "ok"},
        {"rename", [&] {
             control.Call("Rename", {Variant("Connections"), Variant("Alpha"), Variant("Gamma")});
             // Alpha was the first name, and the renamed profile is expected in the same place.
             return Store().GetItems("Connections").front();
         }, "Gamma"},
        {"delete", [&] {
             control.Call("Delete", {Variant("Connections"), Variant("Beta")});
             // Five names less Beta leaves four; the rename before it did not change the count.
             return std::to_string(Store().GetItems("Connections").size());
         }, "4"},
        {"delete of an unknown name", [&] {
             try {
                 control.Call("Delete", {Variant("Connections"), Variant("Nobody")});
                 return std::string("no error");
             } catch (const DispatchError& error) {
                 // Text and source are joined into one string, so the table can check both with a
                 // single comparison.
                 return std::string(error.what()) + " / " + error.Source();
             }
         }, "Profile \"Nobody\" not found! / OrvLib.OrvXProfiles"},
        {"a writable file", [&] { return std::to_string(control.Get("ReadOnly").ToBool()); }, "0"},
        {"AsVariant is the control", [&] {
             // COM identity: two interface pointers belong to the same object exactly when their
             // IUnknown pointers are equal, so both sides are asked for IUnknown before they are
             // compared.
             return std::to_string(control.Call("AsVariant").Dispatch().As<IUnknown>() == control.Object().As<IUnknown>());
         }, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.act(), c.expected) << c.name;
}

TEST_F(ProfilesControlTest, PuttingTheKeySwitchesToTheCompoundFormUnlessItIsTheXmlKey) {
    DispatchClient& control = *m_control;
    control.Put("Key", Variant("ORVANE"));
    EXPECT_EQ(control.Get("StreamingType").ToI4(), 0) << "the XML key leaves the form";
    // Differs from the XML key only in case, yet it counts as another key and moves the control
    // from form 0 to form 1.
    control.Put("Key", Variant("orvane"));
    EXPECT_EQ(control.Get("StreamingType").ToI4(), 1) << "compared exactly";
    EXPECT_EQ(control.Get("Key").ToAnsi(), "orvane");
    control.Put("Key", Variant("Default"));
    EXPECT_EQ(control.Get("StreamingType").ToI4(), 1);
    EXPECT_EQ(control.Get("Key").ToAnsi(), "Default");
    // Going back to form 0 hides the stored "Default": in this form the key reads the same
    // whatever was put before.
    control.Put("StreamingType", Variant(std::int32_t{0}));
    EXPECT_EQ(control.Get("Key").ToAnsi(), "ORVANE") << "the XML form reads ORVANE whatever was stored";
    // Together with the first put, these lines show that putting ORVANE never switches the form,
    // whether the control is in 0 or in 1.
    control.Put("Key", Variant("ORVANE"));
    control.Put("StreamingType", Variant(std::int32_t{1}));
    control.Put("Key", Variant("ORVANE"));
    EXPECT_EQ(control.Get("StreamingType").ToI4(), 1) << "ORVANE leaves the compound form as well";
}

TEST_F(ProfilesControlTest, ItemsIsOneCollectionShowingTheLatestNames) {
    UseTwoLocations();
    DispatchClient first(m_control->Get("Items", {Variant("Connections")}).Dispatch());
    // No names exist under "Nothing", so this call empties the one shared collection, and the
    // client that asked for "Connections" sees it empty too. A caller that needs a list to last
    // must copy the names.
    DispatchClient second(m_control->Get("Items", {Variant("Nothing")}).Dispatch());
    EXPECT_EQ(first.Object(), second.Object());
    EXPECT_EQ(first.Call("Count").ToI4(), 0) << "the earlier collection shows the latest call";

    // Add answers with the index of the new item, 0 and then 1. The number 2 is accepted as well
    // as a string.
    EXPECT_EQ(first.Call("Add", {Variant("one")}).ToI4(), 0);
    EXPECT_EQ(first.Call("Add", {Variant(std::int32_t{2})}).ToI4(), 1);
    // The value comes first and the index follows in the argument list. ControlDefault then reads
    // the same item as Item does.
    first.Put("Item", Variant("zwei"), {Variant(std::int32_t{1})});
    EXPECT_EQ(first.Get("ControlDefault", {Variant(std::int32_t{1})}).ToAnsi(), "zwei");
    // Removing index 0 moves "zwei" down from 1 to 0.
    first.Call("Remove", {Variant(std::int32_t{0})});
    EXPECT_EQ(ItemsOf(first), Names{"zwei"});
    first.Call("Clear");
    EXPECT_EQ(first.Call("Count").ToI4(), 0);

    // The list is empty after Clear, so even 0 is out of bounds. The message carries the index
    // that was asked for.
    for (const std::int32_t bad : {-1, 0, 5}) {
        for (const char* member : {"Item", "ControlDefault"}) {
            try {
                first.Get(member, {Variant(bad)});
                ADD_FAILURE() << member << " " << bad;
            } catch (const DispatchError& error) {
                EXPECT_EQ(std::string(error.what()), "List index out of bounds (" + std::to_string(bad) + ")");
            }
        }
        EXPECT_THROW(first.Call("Remove", {Variant(bad)}), DispatchError);
    }
}

TEST_F(ProfilesControlTest, ForEachWalksEveryNameOnceAndTheEnumeratorsEndWithSFalse) {
    UseTwoLocations();
    DispatchClient strings(m_control->Get("Items", {Variant("Connections")}).Dispatch());
    // Each call asks for a new enumerator, so a second walk has to start at the first name again.
    auto walk = [&] {
        ComPtr<IEnumVARIANT> items = strings.Get("_NewEnum").Unknown().As<IEnumVARIANT>();
        Names names;
        Variant item;
        while (items->Next(1, item.Out(), nullptr) == S_OK) names.push_back(item.ToAnsi());
        return names;
    };
    const Names all{"Alpha", "Dup", "Mine", "Dup (1)", "Beta"};
    EXPECT_EQ(walk(), all);
    EXPECT_EQ(walk(), all) << "a second enumerator starts again";

    ComPtr<IEnumVARIANT> items = strings.Get("_NewEnum").Unknown().As<IEnumVARIANT>();
    ASSERT_EQ(items->Skip(3), S_OK);
    VARIANT three[3] = {};
    // Starts at a value the enumerator cannot return here, so a count that was never written would
    // be noticed.
    std::uint32_t fetched = 99;
    // Three of the five names are skipped and two remain. Asking for three gives those two with
    // S_FALSE and a count of 2, so a caller must look at the count and not drop the items because
    // of the result; three[2] is not read.
    EXPECT_EQ(items->Next(3, three, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(Variant::Adopt(three[0]).ToAnsi(), "Dup (1)");
    EXPECT_EQ(Variant::Adopt(three[1]).ToAnsi(), "Beta");
    EXPECT_EQ(items->Next(1, three, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    ASSERT_EQ(items->Reset(), S_OK);
    // After Reset the position is 0, and skipping 9 of 5 names stops at the end.
    EXPECT_EQ(items->Skip(9), S_FALSE) << "past the end";
    EXPECT_EQ(items->Next(1, three, &fetched), S_FALSE) << "the position stayed at the end";
    ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(items->Clone(clone.Out()), S_OK);
    // The source stands at the end, yet its clone begins with Alpha, so Clone cannot be used to
    // remember a position.
    EXPECT_EQ(clone->Next(1, three, &fetched), S_OK) << "a clone starts at the first name";
    EXPECT_EQ(Variant::Adopt(three[0]).ToAnsi(), "Alpha");
}

TEST_F(ProfilesControlTest, ACollectionKeptAfterTheControlWentServesNoList) {
    UseTwoLocations();
    DispatchClient strings(m_control->Get("Items", {Variant("Connections")}).Dispatch());
    ComPtr<IEnumVARIANT> items = strings.Get("_NewEnum").Unknown().As<IEnumVARIANT>();
    // The collection and the enumerator keep their own references and outlive the control, but the
    // names they showed went with it.
    m_control.reset();
    EXPECT_EQ(strings.Call("Count").ToI4(), 0);
    // Null and not the "out of bounds" error that a live but empty list raises. Add likewise
    // answers -1 in place of an index, and Remove and Clear pass quietly, since an exception from
    // either would fail the test.
    EXPECT_EQ(strings.Get("Item", {Variant(std::int32_t{0})}).Type(), VT_NULL);
    EXPECT_EQ(strings.Call("Add", {Variant("late")}).ToI4(), -1);
    strings.Call("Remove", {Variant(std::int32_t{0})});
    strings.Call("Clear");
    VARIANT item{};
    EXPECT_EQ(items->Next(1, &item, nullptr), S_FALSE);
}

TEST_F(ProfilesControlTest, ItemsNeedsTheRegisteredTypeLibrary) {
    // The control was made in SetUp and stays usable without the registration. Items is the member
    // that needs the registered type library, so the error appears at that call.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    try {
        m_control->Get("Items", {Variant("Connections")});
        ADD_FAILURE() << "Items without the registered library";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), TYPE_E_LIBNOTREGISTERED);
        EXPECT_STREQ(error.what(), "Library not registered");
    }
}

}  // namespace
