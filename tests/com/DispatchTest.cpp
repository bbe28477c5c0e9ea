/*
 * Exercises late-bound calls on one toy object by two routes: the fixture's Raw fills DISPPARAMS
 * by hand and calls Invoke directly, while DispatchClient takes names and arguments in natural
 * order and throws DispatchError on failure. Raw calls show the exact code, the argument index and
 * the exception record; client calls show what a caller by name gets. Both routes reach the same
 * object, so a value put by one can be read by the other. Strings detached into plain VARIANTs
 * belong to the test, which has to clear them after the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComTestBase.h"
#include "ToyObject.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/ErrorInfo.h"

using namespace orv;
using namespace orv::com;
using toy::IToy;

namespace {

class DispatchTest : public ComTest {
protected:
    // A raw call: arguments already in the standard order (last first).
    HRESULT Raw(DISPID id, std::uint16_t flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
                bool put = false) {
        // params points at this local, so it has to live until Invoke returns.
        DISPID putId = DISPID_PROPERTYPUT;
        // A property put names its new value DISPID_PROPERTYPUT, giving one named argument; any
        // other call here passes a null name array and a count of 0.
        DISPPARAMS params{args.data(), put ? &putId : nullptr, static_cast<std::uint32_t>(args.size()), put ? 1u : 0u};
        // 99 matches no argument index the tests expect, so a later 0 or 1 must have been written
        // by Invoke itself.
        m_argumentError = 99;
        // One record serves all calls of a test, so what an earlier failure left there is cleared
        // before Invoke may fill it again.
        ClearExcepInfo(m_exception);
        return m_toy->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &m_exception, &m_argumentError);
    }

    // An integer VARIANT owns no memory, so these can be passed inline without a VariantClear,
    // unlike detached strings.
    static VARIANT I4(std::int32_t value) { return Variant(value).Detach(); }

    // The fixture's members are destroyed only after TearDown has run, so both references to the
    // toy are dropped here, before the base class does its own part.
    void TearDown() override {
        ClearExcepInfo(m_exception);
        m_client = DispatchClient(nullptr);
        m_toy.Reset();
        ComTest::TearDown();
    }

    // Has to stay declared before m_client, whose initializer reads it; members are built in order
    // of declaration.
    ComPtr<IToy> m_toy = New<toy::Toy>();
    DispatchClient m_client{ComPtr<IDispatch>(m_toy.Get())};
    EXCEPINFO m_exception{};
    std::uint32_t m_argumentError = 0;
};

TEST_F(DispatchTest, NamesResolveInAnyLetterCase) {
    for (const char* name : {"Greet", "GREET", "greet", "gReEt"}) {
        EXPECT_EQ(m_client.IdOf(name), 1) << name;
    }
    EXPECT_EQ(m_client.IdOf("ping"), 20) << "a member of the base interface";
    EXPECT_EQ(m_client.IdOf("_newenum"), DISPID_NEWENUM);

    const Bstr member("add");
    const Bstr second("b");
    const Bstr first("A");
    // The member's name comes first, then parameter names in any order. B is asked before A, so
    // the ids 1 and 0 show that each is the parameter's position in Add(A, B) and not its place in
    // this array.
    const OLECHAR* names[] = {member.Get(), second.Get(), first.Get()};
    DISPID ids[3] = {};
    ASSERT_EQ(m_toy->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 1) << "parameters are named by position";
    EXPECT_EQ(ids[2], 0);
}

TEST_F(DispatchTest, UnknownNamesAndWrongKindsAreRefused) {
    const Bstr nothing("Nothing");
    const OLECHAR* names[] = {nothing.Get()};
    DISPID id = 0;
    EXPECT_EQ(m_toy->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    try {
        m_client.Get("Nothing");
        // FAIL records the failure and returns from the test; it is reached only when the call
        // above did not throw.
        FAIL() << "an unknown name resolved";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), DISP_E_UNKNOWNNAME);
    }
    VARIANT value = I4(4);
    EXPECT_EQ(Raw(3, DISPATCH_PROPERTYPUT, {value}, nullptr, true), DISP_E_MEMBERNOTFOUND) << "Count is read-only";
    // Same integer as the line above, but with no DISPID_PROPERTYPUT name, so Invoke cannot tell
    // which argument is the new value.
    EXPECT_EQ(Raw(5, DISPATCH_PROPERTYPUT, {value}, nullptr, false), DISP_E_PARAMNOTFOUND)
        << "a put without its named value";
    EXPECT_EQ(Raw(77, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Raw(6, DISPATCH_PROPERTYGET, {}), DISP_E_MEMBERNOTFOUND) << "Fail is a method, not a property";
}

TEST_F(DispatchTest, DefaultsFillArgumentsLeftOutOrMarkedMissing) {
    // Only Name is given: the count defaults to 2 and the ending to "!", hence "Al Al!".
    EXPECT_EQ(m_client.Call("Greet", {Variant("Al")}).Ansi(), "Al Al!");
    // The missing marker holds the second place so that "?" lands on the third parameter, while
    // the count still takes its default of 2.
    EXPECT_EQ(m_client.Call("Greet", {Variant("Al"), Variant::Missing(), Variant("?")}).Ansi(), "Al Al?");
    EXPECT_EQ(m_client.Call("Greet", {Variant("Al"), Variant(std::int32_t{3})}).Ansi(), "Al Al Al!");
    EXPECT_EQ(m_client.Call("Flag").Ansi(), "on 2.5 t");
    // The text "4" is converted to the number the second parameter wants, and the third keeps its
    // default.
    EXPECT_EQ(m_client.Call("Flag", {Variant(false), Variant("4")}).Ansi(), "off 4 t");

    Variant result;
    // Leaving out a required argument and marking it as missing give different codes: a wrong
    // count here, a parameter that is not optional on the next call, which also reports the index.
    EXPECT_EQ(Raw(1, DISPATCH_METHOD, {}, result.Out()), DISP_E_BADPARAMCOUNT) << "Name is required";
    EXPECT_EQ(Raw(1, DISPATCH_METHOD, {Variant::Missing().Detach()}, result.Out()), DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(m_argumentError, 0u);
}

TEST_F(DispatchTest, ArgumentCountsAndTypesAreChecked) {
    Variant result;
    EXPECT_EQ(Raw(2, DISPATCH_METHOD, {I4(1), I4(2), I4(3)}, result.Out()), DISP_E_BADPARAMCOUNT);

    // Add(A, B) with B = "x": B is the first in the standard order.
    VARIANT badB = Variant("x").Detach();
    // The index counts in the order of the passed array, so B, the last parameter, is argument 0.
    EXPECT_EQ(Raw(2, DISPATCH_METHOD, {badB, I4(1)}, result.Out()), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(m_argumentError, 0u);
    // Invoke leaves the arguments to the caller, so the detached string is freed here.
    VariantClear(&badB);
    VARIANT badA = Variant("037/2").Detach();
    EXPECT_EQ(Raw(2, DISPATCH_METHOD, {I4(1), badA}, result.Out()), DISP_E_TYPEMISMATCH);
    // A is the first parameter and therefore last of the two in the array, at index 1.
    EXPECT_EQ(m_argumentError, 1u);
    VariantClear(&badA);

    try {
        m_client.Call("Add", {Variant(std::int32_t{1}), Variant("x")});
        FAIL() << "a text that is no number passed";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), DISP_E_TYPEMISMATCH);
        // Add has A at 0 and B at 1 for the client. The same bad B is index 0 in a raw call, so
        // the client has turned the index round: 2 - 1 - 0 = 1.
        EXPECT_EQ(error.Argument(), 1) << "the client counts in natural order";
    }
    // "40" becomes 40 and 2.4 rounds to 2, which makes 42.
    EXPECT_EQ(m_client.Call("Add", {Variant("40"), Variant(2.4)}).I4(), 42) << "texts and reals convert";
}

TEST_F(DispatchTest, ByReferenceArgumentsAreWrittenBack) {
    std::int32_t number = 21;
    // The member replaces the string behind the reference, so text must be a BSTR the test owns;
    // whichever string it holds after the call is freed once below.
    BSTR text = Bstr("ab").Detach();
    VARIANT numberRef;
    VariantInit(&numberRef);
    numberRef.vt = VT_I4 | VT_BYREF;
    numberRef.plVal = &number;
    VARIANT textRef;
    VariantInit(&textRef);
    textRef.vt = VT_BSTR | VT_BYREF;
    textRef.pbstrVal = &text;
    // The number is the first parameter and the text the second, so the text leads the array. The
    // member doubles both: 21 becomes 42 and "ab" becomes "abab".
    ASSERT_EQ(Raw(4, DISPATCH_METHOD, {textRef, numberRef}), S_OK);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(AnsiFromBstr(text), "abab");
    SysFreeString(text);

    // A variable of another type behind a VARIANT reference receives the member's type.
    Variant holder("7");
    VARIANT holderRef;
    VariantInit(&holderRef);
    holderRef.vt = VT_VARIANT | VT_BYREF;
    // Points at the holder's own VARIANT, so the written value shows up in holder and is released
    // by it. The text "7" is converted to 7, doubled to 14 and stored as VT_I4.
    holderRef.pvarVal = &holder.Raw();
    // A plain value is accepted where the member takes a reference; there is simply no variable to
    // write back to.
    VARIANT plainText = Variant("x").Detach();
    ASSERT_EQ(Raw(4, DISPATCH_METHOD, {plainText, holderRef}), S_OK);
    EXPECT_EQ(holder.Type(), VT_I4);
    EXPECT_EQ(holder.I4(), 14);
    VariantClear(&plainText);

    VARIANT nullRef;
    VariantInit(&nullRef);
    nullRef.vt = VT_I4 | VT_BYREF;
    const Variant someText("x");
    EXPECT_EQ(Raw(4, DISPATCH_METHOD, {someText.Raw(), nullRef}), E_POINTER);
    // The number comes second in the standard order, so the refused reference is argument 1.
    EXPECT_EQ(m_argumentError, 1u);
}

TEST_F(DispatchTest, IndexedPropertiesAndTheDefaultMember) {
    EXPECT_EQ(m_client.Get("Item", {Variant(std::int32_t{2})}).Ansi(), "green");
    // The client takes the new value apart from the index list; the index here is 2, the same item
    // as read above.
    m_client.Put("item", Variant("lime"), {Variant(std::int32_t{2})});
    EXPECT_EQ(m_client.Get("Item", {Variant(std::int32_t{2})}).Ansi(), "lime");

    Variant result;
    // DISPID_VALUE stands for the default member, which the result shows to be Item: indexes start
    // at 1, so 3 is "blue".
    ASSERT_EQ(Raw(DISPID_VALUE, DISPATCH_PROPERTYGET, {I4(3)}, result.Out()), S_OK);
    EXPECT_EQ(result.Ansi(), "blue");

    // An object put by reference comes back as the same object.
    auto buddy = New<toy::Toy>();
    m_client.PutRef("Buddy", Variant(static_cast<IDispatch*>(buddy.Get())));
    EXPECT_EQ(m_client.Get("Buddy").Dispatch().Get(), static_cast<IDispatch*>(buddy.Get()));
    EXPECT_EQ(m_client.Call("Ping").I4(), 1);
}

TEST_F(DispatchTest, AThrowingMemberGivesExceptionInformationAndTheErrorObject) {
    VARIANT message = Variant("boom").Detach();
    // Message precedes code in the array because Fail takes the code first. A code of 0 is no
    // failure, so the exception is reported as E_UNEXPECTED.
    ASSERT_EQ(Raw(6, DISPATCH_METHOD, {message, I4(0)}), DISP_E_EXCEPTION);
    VariantClear(&message);
    EXPECT_EQ(m_exception.scode, E_UNEXPECTED);
    EXPECT_EQ(AnsiFromBstr(m_exception.bstrSource), "ToyLib.Toy");
    EXPECT_EQ(AnsiFromBstr(m_exception.bstrDescription), "boom");

    ComPtr<IErrorInfo> error;
    // The same failure is also left in the thread's error slot, for callers that do not read
    // EXCEPINFO.
    ASSERT_EQ(GetErrorInfo(0, error.Out()), S_OK);
    Guid iid;
    error->GetGUID(&iid);
    EXPECT_EQ(iid, IToy::kIid);
    Bstr description;
    BSTR raw = nullptr;
    error->GetDescription(&raw);
    EXPECT_EQ(AnsiFromBstr(raw), "boom");
    // GetDescription hands over a string that the caller has to free.
    SysFreeString(raw);
    EXPECT_EQ(GetErrorInfo(0, error.Out()), S_FALSE) << "taking the error empties the slot";

    auto support = m_toy.As<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IToy::kIid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IEnumVARIANT), S_FALSE);
}

TEST_F(DispatchTest, AnOleErrorKeepsItsCodeAndHelpContext) {
    try {
        // The code, text and help context thrown inside the member have to survive the trip
        // through EXCEPINFO into the client's exception.
        m_client.Call("Fail", {Variant(static_cast<std::int32_t>(CTL_E_INVALIDPROPERTYARRAYINDEX)), Variant("no row")});
        FAIL() << "the member did not fail";
    } catch (const DispatchError& error) {
        EXPECT_EQ(static_cast<std::uint32_t>(error.Code()), 0x800A017Du);
        EXPECT_STREQ(error.what(), "no row");
        EXPECT_EQ(error.Source(), "ToyLib.Toy");
        EXPECT_EQ(error.HelpContext(), 4711u);
    }
    try {
        // The first item is 1, so 0 is just below the range, and the member's own code comes back
        // rather than a general one.
        m_client.Get("Item", {Variant(std::int32_t{0})});
        FAIL() << "index 0 resolved";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), CTL_E_INVALIDPROPERTYARRAYINDEX);
    }
    try {
        // 5 has the failure bit clear, so it would read as success if it were passed on;
        // E_UNEXPECTED replaces it.
        m_client.Call("Fail", {Variant(std::int32_t{5}), Variant("positive")});
        FAIL() << "the member did not fail";
    } catch (const DispatchError& error) {
        EXPECT_EQ(error.Code(), E_UNEXPECTED) << "only a failure code passes through";
    }
}

TEST_F(DispatchTest, ByteArraysGoInWithAnyBoundsAndComeOutFromOne) {
    const std::uint8_t bytes[] = {9, 8, 7, 6};
    // The lower bound is -3, so the four bytes sit at indexes -3 to 0. They come back in the same
    // order at 1 to 4.
    m_client.Put("Data", Variant(bytes, -3));
    const Variant back = m_client.Get("Data");
    EXPECT_EQ(back.Bytes(), std::vector<std::uint8_t>({9, 8, 7, 6}));
    std::int32_t low = 0;
    ASSERT_EQ(SafeArrayGetLBound(back.Raw().parray, 1, &low), S_OK);
    EXPECT_EQ(low, 1);
}

TEST_F(DispatchTest, EnumerationsAndTheOtherTypesConvert) {
    m_client.Put("Colour", Variant("7"));
    EXPECT_EQ(m_toy->GetColour(), toy::tcBlue);
    // Texts become the integer 3 and the real 0.5, 200 fits in a byte, and true prints as -1, the
    // value of VARIANT_TRUE.
    EXPECT_EQ(m_client.Call("Mix", {Variant("3"), Variant(std::int32_t{200}), Variant("0.5"), Variant(true),
                                    Variant(static_cast<IUnknown*>(m_toy.Get()))})
                  .Ansi(),
              "3/200/0.5/-1/object");
    EXPECT_THROW(m_client.Call("Mix", {Variant(std::int32_t{1}), Variant(std::int32_t{256}), Variant(0.0),
                                       Variant(), Variant()}),
                 DispatchError)
        << "256 is no byte";
}

TEST_F(DispatchTest, HostileParametersAreRefusedBeforeUse) {
    Variant result;
    EXPECT_EQ(m_toy->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, nullptr, result.Out(), nullptr, nullptr), E_INVALIDARG);
    // Claims two arguments but gives no array; reading even the first would go through a null
    // pointer.
    DISPPARAMS noArray{nullptr, nullptr, 2, 0};
    EXPECT_EQ(m_toy->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &noArray, result.Out(), nullptr, nullptr), E_INVALIDARG);
    VARIANT args[2] = {I4(1), I4(2)};
    // Three names for two arguments: the named ones are part of the total, so their count can
    // never exceed it.
    DISPPARAMS moreNamed{args, nullptr, 2, 3};
    EXPECT_EQ(m_toy->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &moreNamed, result.Out(), nullptr, nullptr), E_INVALIDARG);
    // The array really holds two elements, so the count has to be refused before any argument is
    // read.
    DISPPARAMS tooMany{args, nullptr, 100000, 0};
    EXPECT_EQ(m_toy->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &tooMany, result.Out(), nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    // Add has only the parameters 0 and 1, so a name of 7 matches neither.
    DISPID badName = 7;
    DISPPARAMS named{args, &badName, 2, 1};
    EXPECT_EQ(m_toy->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &named, result.Out(), nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    DISPPARAMS fine{args, nullptr, 2, 0};
    // The interface id is reserved in Invoke and has to be IID_NULL, even though IID_IDispatch is
    // a real interface of the object.
    EXPECT_EQ(m_toy->Invoke(2, IID_IDispatch, 0, DISPATCH_METHOD, &fine, result.Out(), nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(m_toy->Invoke(2, IID_NULL, 0, 0x100, &fine, result.Out(), nullptr, nullptr), E_INVALIDARG);
    // fine points at this array, so the changed type is seen without rebuilding it. Keep this case
    // last, as the array is no longer valid for the others.
    args[0].vt = 0x0FFF;
    EXPECT_EQ(m_toy->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &fine, result.Out(), nullptr, nullptr),
              DISP_E_BADVARTYPE);
}

TEST_F(DispatchTest, NamedArgumentsTakeTheirParameter) {
    VARIANT args[2] = {I4(1), Variant("Bo").Detach()};
    // Each name belongs to the argument at the same index, so the arguments may come in any order.
    // Times is 1 and the ending keeps its default, which gives "Bo!".
    DISPID names[2] = {1, 0};  // Times := 1, Name := "Bo"
    DISPPARAMS params{args, names, 2, 2};
    Variant result;
    ASSERT_EQ(m_toy->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, result.Out(), nullptr, nullptr), S_OK);
    EXPECT_EQ(result.Ansi(), "Bo!");
    VariantClear(&args[1]);
}

TEST_F(DispatchTest, TheEnumeratorWalksTheItemsWithTheFalseRules) {
    const Variant made = m_client.Call("_NewEnum");
    auto items = made.Unknown().As<IEnumVARIANT>();
    ASSERT_TRUE(items);
    VARIANT got[3];
    std::uint32_t fetched = 0;
    // Next returns S_OK only when it delivers as many items as asked; a shorter delivery is
    // S_FALSE, with the true number in fetched.
    ASSERT_EQ(items->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(AnsiFromBstr(got[0].bstrVal), "red");
    // Each delivered item belongs to the caller, so it is cleared before its slot in got is filled
    // again.
    VariantClear(&got[0]);
    VariantClear(&got[1]);
    EXPECT_EQ(items->Next(3, got, &fetched), S_FALSE) << "3 asked, 1 left";
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(AnsiFromBstr(got[0].bstrVal), "blue");
    VariantClear(&got[0]);
    EXPECT_EQ(items->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    ASSERT_EQ(items->Reset(), S_OK);
    // Exactly three items exist, so skipping all of them still succeeds and leaves the enumerator
    // at the end.
    EXPECT_EQ(items->Skip(3), S_OK);
    EXPECT_EQ(items->Skip(1), S_FALSE) << "past the end";
    ComPtr<IEnumVARIANT> copy;
    ASSERT_EQ(items->Clone(copy.Out()), S_OK);
    // The original stands at the end when it is cloned, so "red" shows that its position is not
    // carried over. The count pointer may be null when one item is asked.
    ASSERT_EQ(copy->Next(1, got, nullptr), S_OK) << "a clone starts at the first item";
    EXPECT_EQ(AnsiFromBstr(got[0].bstrVal), "red");
    VariantClear(&got[0]);
    EXPECT_EQ(items->Next(1, nullptr, nullptr), E_POINTER);
}

}  // namespace
