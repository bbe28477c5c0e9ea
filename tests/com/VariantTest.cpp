#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ComTestBase.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/com/VariantConvert.h"

using namespace orv::com;
using namespace orv;
using orv::HRESULT;

namespace {

class VariantTest : public ComTest {};

struct ConversionCase {
    const char* name;
    Variant source;
    VARTYPE target;
    HRESULT code;
    const char* text;  // the converted value, read back as text (when code is S_OK)
};

std::string AsText(const Variant& value) {
    Variant copy(value);
    EXPECT_EQ(copy.ChangeType(VT_BSTR, VARIANT_ALPHABOOL), S_OK);
    return copy.Ansi();
}

TEST_F(VariantTest, ConversionsFollowTheAutomationRules) {
    const ConversionCase cases[] = {
        {"digits", Variant("273"), VT_I4, S_OK, "273"},
        {"blanks and sign", Variant("  -42 "), VT_I4, S_OK, "-42"},
        {"leading zero", Variant("037"), VT_I2, S_OK, "37"},
        {"slash", Variant("037/2"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"letters", Variant("12ab"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"empty text", Variant(""), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"half to even down", Variant("2.5"), VT_I4, S_OK, "2"},
        {"half to even up", Variant(3.5), VT_I4, S_OK, "4"},
        {"exponent", Variant("1.5E3"), VT_I4, S_OK, "1500"},
        {"I2 overflow", Variant("40000"), VT_I2, DISP_E_OVERFLOW, nullptr},
        {"UI1 negative", Variant(std::int32_t{-1}), VT_UI1, DISP_E_OVERFLOW, nullptr},
        {"I4 overflow", Variant(3e9), VT_I4, DISP_E_OVERFLOW, nullptr},
        {"real to text", Variant(2.5), VT_BSTR, S_OK, "2.5"},
        {"large real to text", Variant(1e20), VT_BSTR, S_OK, "1E+20"},
        {"text to real", Variant("0.125"), VT_R8, S_OK, "0.125"},
        {"true is -1", Variant(true), VT_I4, S_OK, "-1"},
        {"false is 0", Variant(false), VT_I2, S_OK, "0"},
        {"nonzero is true", Variant(std::int32_t{5}), VT_BOOL, S_OK, "True"},
        {"text True", Variant("true"), VT_BOOL, S_OK, "True"},
        {"text -1", Variant("-1"), VT_BOOL, S_OK, "True"},
        {"text 0", Variant("0"), VT_BOOL, S_OK, "False"},
        {"text yes", Variant("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, nullptr},
        {"empty is zero", Variant(), VT_I4, S_OK, "0"},
        {"empty is no text", Variant(), VT_BSTR, S_OK, ""},
        {"null is no number", Variant::Null(), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"missing is no number", Variant::Missing(), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"bytes are no number", Variant(std::span<const std::uint8_t>(), 0), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"Currency keeps four decimals", Variant("1.23456"), VT_CY, S_OK, "1.2346"},
        {"Currency rounds half to even", Variant(0.00125), VT_CY, S_OK, "0.0012"},
        {"Currency's smallest text", Variant::FromCurrency(INT64_MIN), VT_BSTR, S_OK, "-922337203685477.5808"},
        {"Currency past its range", Variant(1e15), VT_CY, DISP_E_OVERFLOW, nullptr},
        {"Currency to an Integer, half to even", Variant::FromCurrency(25000), VT_I2, S_OK, "2"},
        {"Single shows 7 digits", Variant(1.1), VT_R4, S_OK, "1.1"},
        {"Single of a large number", Variant(16777217.0), VT_R4, S_OK, "1.677722E+07"},
        {"Single past its range", Variant(1e39), VT_R4, DISP_E_OVERFLOW, nullptr},
        {"Single to a Double", Variant::FromSingle(0.5f), VT_R8, S_OK, "0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant value(c.source);
        ASSERT_EQ(value.ChangeType(c.target), c.code);
        if (c.code != S_OK) {
            EXPECT_EQ(value.Type(), c.source.Type()) << "a failed conversion keeps the value";
            continue;
        }
        EXPECT_EQ(value.Type(), c.target);
        EXPECT_EQ(AsText(value), c.text);
    }
}

TEST_F(VariantTest, BooleansBecomeMinusOneAndZeroAsTextUnlessAskedForWords) {
    Variant yes(true);
    ASSERT_EQ(yes.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(yes.Ansi(), "-1");
    Variant no(false);
    ASSERT_EQ(no.ChangeType(VT_BSTR, VARIANT_ALPHABOOL), S_OK);
    EXPECT_EQ(no.Ansi(), "False");
}

TEST_F(VariantTest, EveryByteSurvivesTheTripThroughRuntimeText) {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    const Bstr text(all);
    ASSERT_EQ(SysStringLen(text.Get()), 256u);
    EXPECT_EQ(text.View()[0x80], u'\u20AC') << "bytes are Windows-1252 characters";
    EXPECT_EQ(text.View()[0xE9], u'\u00E9');
    EXPECT_EQ(text.ToAnsi(), all);
    EXPECT_EQ(Variant(all).ToAnsi(), all);
    EXPECT_EQ(Bstr::FromUtf16(u"\u4E2D").ToAnsi(), "?") << "a character the page lacks";
    EXPECT_EQ(Bstr::FromUtf16(u"a\U0001F600b").ToAnsi(), "a?b") << "a surrogate pair is one character";
}

TEST_F(VariantTest, AppendsGrowTheTextInPlaceAndACopyIsItsOwn) {
    Variant text("ab");
    BSTR& units = text.Raw().bstrVal;
    ASSERT_TRUE(AppendToBstr(units, u"c"));
    const Variant copy(text);
    std::u16string expected = u"abc";
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(AppendToBstr(units, u"xy"));
        expected += u"xy";
    }
    EXPECT_EQ(text.Raw().bstrVal[expected.size()], u'\0') << "the terminator follows";
    EXPECT_EQ(BstrView(units), expected);
    EXPECT_EQ(copy.Ansi(), "abc") << "the copy did not grow";
    // A piece of the text itself, appended while its block may move.
    ASSERT_TRUE(AppendToBstr(units, BstrView(units).substr(0, 3)));
    EXPECT_EQ(BstrView(units).substr(expected.size()), u"abc");
    // Nothing appended leaves it as it was.
    const std::size_t before = BstrView(units).size();
    ASSERT_TRUE(AppendToBstr(units, std::u16string_view()));
    EXPECT_EQ(BstrView(units).size(), before);
    // An empty (null) text becomes a string of its own.
    BSTR none = nullptr;
    ASSERT_TRUE(AppendToBstr(none, u"z"));
    EXPECT_EQ(BstrView(none), u"z");
    SysFreeString(none);
}

TEST_F(VariantTest, ByteArraysKeepTheirLowerBoundAndAllElements) {
    const std::uint8_t bytes[] = {0, 7, 255};
    for (const std::int32_t lower : {0, 1, -5}) {
        SCOPED_TRACE(lower);
        const Variant value(bytes, lower);
        std::int32_t low = 99;
        std::int32_t high = 99;
        ASSERT_EQ(SafeArrayGetLBound(value.Raw().parray, 1, &low), S_OK);
        ASSERT_EQ(SafeArrayGetUBound(value.Raw().parray, 1, &high), S_OK);
        EXPECT_EQ(low, lower);
        EXPECT_EQ(high, lower + 2);
        EXPECT_EQ(value.Bytes(), std::vector<std::uint8_t>({0, 7, 255}));
        const Variant copy(value);
        EXPECT_EQ(copy.Bytes(), value.Bytes());
        EXPECT_NE(copy.Raw().parray, value.Raw().parray) << "a copy owns its array";
    }
}

TEST_F(VariantTest, MalformedArraysFromCallersAreRefused) {
    std::uint8_t data[4] = {};
    struct Case {
        const char* name;
        SAFEARRAY array;
        HRESULT code;
    };
    const Case cases[] = {
        {"two dimensions", {2, 0, 1, 0, data, {{4, 0}}}, E_INVALIDARG},
        {"words, not bytes", {1, 0, 2, 0, data, {{2, 0}}}, DISP_E_TYPEMISMATCH},
        {"no data", {1, 0, 1, 0, nullptr, {{4, 0}}}, E_INVALIDARG},
        {"upper bound past 32 bits", {1, 0, 1, 0, data, {{4, 0x7FFFFFFE}}}, E_INVALIDARG},
        {"sound", {1, 0, 1, 0, data, {{4, -2}}}, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckByteArray(&c.array), c.code);
        SAFEARRAY* copy = nullptr;
        EXPECT_EQ(SafeArrayCopy(&c.array, &copy), c.code);
        SafeArrayDestroy(copy);
    }
    SAFEARRAY foreign{1, 0, 1, 0, data, {{4, 0}}};
    EXPECT_EQ(SafeArrayDestroy(&foreign), E_INVALIDARG) << "memory the runtime did not allocate";
    EXPECT_EQ(CheckByteArray(nullptr), E_POINTER);
}

TEST_F(VariantTest, ReferencesAreReadThroughAndCheckedFirst) {
    std::int32_t number = 12;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &number;
    Variant text;
    ASSERT_EQ(VariantChangeType(text.Out(), &byRef, 0, VT_BSTR), S_OK);
    EXPECT_EQ(text.Ansi(), "12");

    byRef.plVal = nullptr;
    EXPECT_EQ(VariantChangeType(text.Out(), &byRef, 0, VT_BSTR), E_POINTER);
    VARIANT unknownTag;
    VariantInit(&unknownTag);
    unknownTag.vt = 0x0FFF;
    EXPECT_EQ(VariantChangeType(text.Out(), &unknownTag, 0, VT_BSTR), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&unknownTag), DISP_E_BADVARTYPE);
}

TEST_F(VariantTest, ConversionInPlaceFreesTheOldValueOnce) {
    Variant value("  17 ");
    ASSERT_EQ(VariantChangeType(&value.Raw(), &value.Raw(), 0, VT_I4), S_OK);
    EXPECT_EQ(value.I4(), 17);
    ASSERT_EQ(value.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(value.Ansi(), "17");
}

VARIANT DateValue(double days) {
    VARIANT raw{};
    raw.vt = VT_DATE;
    raw.date = days;
    return raw;
}

TEST_F(VariantTest, DatesConvertToAndFromTextAndNumbers) {
    struct Case {
        const char* name;
        Variant source;
        VARTYPE target;
        HRESULT code;
        const char* text;  // the converted value as text, or as a number for VT_R8
    };
    const Case cases[] = {
        {"date and time", Variant::Adopt(DateValue(46372.75)), VT_BSTR, S_OK, "12/16/26 18:00:00"},
        {"date only", Variant::Adopt(DateValue(46372)), VT_BSTR, S_OK, "12/16/26"},
        {"time only", Variant::Adopt(DateValue(0.5)), VT_BSTR, S_OK, "12:00:00"},
        {"day zero", Variant::Adopt(DateValue(0)), VT_BSTR, S_OK, "00:00:00"},
        {"before day zero", Variant::Adopt(DateValue(-1.25)), VT_BSTR, S_OK, "12/29/99 06:00:00"},
        {"as a number", Variant::Adopt(DateValue(37623.5)), VT_R8, S_OK, "37623.5"},
        {"four-digit year", Variant("1/2/2003"), VT_DATE, S_OK, "37623"},
        {"two-digit year and time", Variant("01/02/03 12:00"), VT_DATE, S_OK, "37623.5"},
        {"a time", Variant(" 6:00:00 "), VT_DATE, S_OK, "0.25"},
        {"no such month", Variant("13/1/2000"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {"no such day", Variant("2/30/2000"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {"words", Variant("today"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {"year first", Variant("2026-01-31 10:00"), VT_DATE, S_OK, "46053.4166666667"},
        {"month by name", Variant("January 31, 2026"), VT_DATE, S_OK, "46053"},
        {"month abbreviated, day first", Variant("31-Jan-26"), VT_DATE, S_OK, "46053"},
        {"a time after noon", Variant("10:30 PM"), VT_DATE, S_OK, "0.9375"},
        {"midnight as 12 AM", Variant("12:00 AM"), VT_DATE, S_OK, "0"},
        {"no such hour with PM", Variant("13:00 PM"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {"no month of that name", Variant("31 Foo 2026"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {"two dates", Variant("1/2/2003 1/2/2003"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {"before the year 100", Variant("1/1/0099"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
        {"a time that rounds to the next day", Variant::Adopt(DateValue(0.99999999)), VT_BSTR, S_OK, "12/31/99"},
        {"a date past the range as text", Variant::Adopt(DateValue(1e300)), VT_BSTR, DISP_E_OVERFLOW, nullptr},
        {"a number", Variant(2.0), VT_DATE, S_OK, "2"},
        {"past the last day", Variant(3e6), VT_DATE, DISP_E_OVERFLOW, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant out;
        ASSERT_EQ(VariantChangeType(out.Out(), &c.source.Raw(), 0, c.target), c.code);
        if (c.code != S_OK) continue;
        EXPECT_EQ(out.Type(), c.target);
        const std::string text = c.target == VT_BSTR ? out.Ansi() : FormatReal(out.Raw().dblVal);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(VariantTest, VariantArraysOfSeveralDimensionsOwnTheirElements) {
    const SAFEARRAYBOUND bounds[] = {{2, 0}, {3, 1}};  // (0 To 1, 1 To 3)
    Variant array;
    array.Raw().parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    ASSERT_NE(array.Raw().parray, nullptr);
    array.Raw().vt = VT_ARRAY | VT_VARIANT;
    SAFEARRAY* made = array.Raw().parray;
    EXPECT_EQ(SafeArrayGetDim(made), 2u);
    std::int32_t bound = 0;
    EXPECT_EQ(SafeArrayGetLBound(made, 2, &bound), S_OK);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(SafeArrayGetUBound(made, 1, &bound), S_OK);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(SafeArrayGetUBound(made, 3, &bound), DISP_E_BADINDEX);

    void* element = nullptr;
    const std::int32_t last[] = {1, 3};
    ASSERT_EQ(SafeArrayPtrOfIndex(made, last, &element), S_OK);
    *static_cast<VARIANT*>(element) = Variant("kept").Detach();
    const std::int32_t outside[] = {2, 1};
    EXPECT_EQ(SafeArrayPtrOfIndex(made, outside, &element), DISP_E_BADINDEX);

    // A copy owns copies of the elements.
    Variant copy(array);
    ASSERT_NE(copy.Raw().parray, made);
    ASSERT_EQ(SafeArrayPtrOfIndex(copy.Raw().parray, last, &element), S_OK);
    EXPECT_EQ(Variant::CopyOf(*static_cast<VARIANT*>(element)).Ansi(), "kept");

    // The last dimension grows with every element in place, and shrinks clearing those past it.
    SAFEARRAYBOUND grown{5, 1};
    ASSERT_EQ(SafeArrayRedim(made, &grown), S_OK);
    ASSERT_EQ(SafeArrayPtrOfIndex(made, last, &element), S_OK);
    EXPECT_EQ(Variant::CopyOf(*static_cast<VARIANT*>(element)).Ansi(), "kept");
    const std::int32_t added[] = {1, 5};
    ASSERT_EQ(SafeArrayPtrOfIndex(made, added, &element), S_OK);
    EXPECT_EQ(static_cast<VARIANT*>(element)->vt, VT_EMPTY);
    SAFEARRAYBOUND shrunk{1, 1};
    ASSERT_EQ(SafeArrayRedim(made, &shrunk), S_OK);
    EXPECT_EQ(SafeArrayPtrOfIndex(made, last, &element), DISP_E_BADINDEX);

    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(made, &data), S_OK);
    EXPECT_EQ(SafeArrayRedim(made, &grown), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroy(made), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(made), S_OK);

    const SAFEARRAYBOUND tooMany[kMaxArrayDims + 1] = {};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, kMaxArrayDims + 1, tooMany), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_BSTR, 1, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, bounds), nullptr) << "byte arrays have one dimension";
}

}  // namespace
