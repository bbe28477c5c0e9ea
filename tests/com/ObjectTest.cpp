/*
 * Checks the rules of COM identity and lifetime on the toy object: one IUnknown for all its
 * interfaces, exact reference counts, and aggregation, where an outer object lends its identity
 * and count to an inner one. The tests read the counts that AddRef and Release return and compare
 * them with the number of live objects. The last tests cover how a thrown exception becomes a
 * result code plus an error object kept for the thread, and the texts that belong to the codes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "ComTestBase.h"
#include "OuterObject.h"
#include "ToyObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OleError.h"

using namespace orv;
using namespace orv::com;

namespace {

class ObjectTest : public ComTest {};

TEST_F(ObjectTest, EveryInterfaceOfAnObjectGivesTheSameUnknown) {
    auto made = New<toy::Toy>();
    ComPtr<toy::IToy> asToy(made.Get());
    const auto asDispatch = asToy.As<IDispatch>();
    const auto asBase = asToy.As<toy::IToyBase>();
    const auto asSupport = asToy.As<ISupportErrorInfo>();
    ASSERT_TRUE(asDispatch && asBase && asSupport);
    // COM compares objects by their IUnknown pointer, so each route through the interfaces has to
    // end at this same address.
    const auto unknown = asToy.As<IUnknown>();
    EXPECT_EQ(asDispatch.As<IUnknown>(), unknown);
    EXPECT_EQ(asSupport.As<IUnknown>(), unknown) << "through a second interface as well";
    EXPECT_EQ(asBase.As<IUnknown>(), unknown);
    EXPECT_FALSE(asToy.As<IEnumVARIANT>()) << "an interface the object lacks";

    // Starts as a non-null value so that the check below proves a failed query sets it to null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(made->QueryInterface(IID_IEnumVARIANT, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(made->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
}

TEST_F(ObjectTest, CountsRiseAndFallAndTheLastReleaseFreesTheObject) {
    // A bare new starts at a count of 0, so the first AddRef returns 1. Nothing owns the object
    // until then.
    auto* object = new toy::Toy;
    EXPECT_EQ(OrvLiveObjectCount(), 1);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    {
        // The smart pointer takes a reference of its own: 2 becomes 3, and the AddRef below
        // returns 4.
        ComPtr<toy::Toy> held(object);
        EXPECT_EQ(object->AddRef(), 4u);
        EXPECT_EQ(object->Release(), 3u);
        // Moving hands the reference over and the count stays at 3; the copy below adds one for 4,
        // so the next AddRef returns 5.
        ComPtr<toy::Toy> moved = std::move(held);
        EXPECT_FALSE(held);
        ComPtr<toy::Toy> copied = moved;
        EXPECT_EQ(object->AddRef(), 5u);
        object->Release();
    }
    // The end of the block dropped the references of moved and copied, 4 to 2, and this release
    // leaves 1.
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(OrvLiveObjectCount(), 1);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(OrvLiveObjectCount(), 0);
}

TEST_F(ObjectTest, CountsHoldUnderReleasesFromManyThreads) {
    auto shared = New<toy::Toy>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The threads take the bare pointer without a reference. That holds because shared keeps
        // the object alive until all of them are joined.
        threads.emplace_back([object = shared.Get()] {
            for (int i = 0; i < 10000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Each AddRef was paired with a Release, so only shared's reference remains and this one makes
    // 2. A lost update in either direction would show here.
    EXPECT_EQ(shared->AddRef(), 2u);
    shared->Release();
}

TEST_F(ObjectTest, AnAggregatedObjectSharesItsOutersIdentityAndCount) {
    // The outer starts with one reference, which belongs to this test and is given back by the
    // Release at the end. It is not part of the live count, so the 1 below is the inner alone.
    auto* outer = new OuterObject;
    outer->SetInner(Aggregate<toy::Toy>(outer));
    EXPECT_EQ(OrvLiveObjectCount(), 1);

    ComPtr<toy::IToy> toy;
    ASSERT_EQ(outer->QueryInterface(toy::IToy::kIid, reinterpret_cast<void**>(toy.Out())), S_OK);
    EXPECT_EQ(outer->References(), 2u);
    EXPECT_EQ(toy.As<IUnknown>().Get(), static_cast<IUnknown*>(outer)) << "asked through the inner's interface";
    EXPECT_EQ(toy.As<IDispatch>().As<IUnknown>().Get(), static_cast<IUnknown*>(outer));
    // The outer had its first reference and the one behind toy; this call on the inner's interface
    // raises the outer's count to 3.
    EXPECT_EQ(toy->AddRef(), 3u) << "counts on the outer";
    toy->Release();
    EXPECT_EQ(toy->Ping(), 1);
    toy.Reset();
    EXPECT_EQ(outer->References(), 1u);

    // The inner's own IUnknown answers for the inner alone and keeps its own count.
    ComPtr<IUnknown> inner;
    ASSERT_EQ(outer->QueryInterface(toy::IToy::kIid, reinterpret_cast<void**>(toy.Out())), S_OK);
    ASSERT_EQ(toy->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(inner.Out())), S_OK);
    EXPECT_EQ(inner.Get(), static_cast<IUnknown*>(outer)) << "a client never sees the inner's own";
    inner.Reset();
    // The interface counts on the outer, so it has to be dropped before the last Release can bring
    // that count to 0.
    toy.Reset();
    EXPECT_EQ(outer->Release(), 0u);
    EXPECT_EQ(OrvLiveObjectCount(), 0) << "the outer's end freed the inner";
}

TEST_F(ObjectTest, TheInnersOwnUnknownFindsOnlyTheInnersInterfaces) {
    auto* outer = new OuterObject;
    // The outer is not given this pointer, so the test alone owns the inner and can end it while
    // the outer still lives.
    ComPtr<IUnknown> inner = Aggregate<toy::Toy>(outer);
    ComPtr<IUnknown> again;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(again.Out())), S_OK);
    EXPECT_EQ(again, inner) << "the inner's own, not the outer's";
    // inner and again hold two references, so this makes 3; the outer's count takes no part in it.
    EXPECT_EQ(inner->AddRef(), 3u) << "its own count";
    inner->Release();
    again.Reset();

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(inner->QueryInterface(IID_IEnumVARIANT, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(inner->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(inner->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Out())), S_OK);
    EXPECT_EQ(outer->References(), 2u) << "what the inner hands out counts on the outer";
    // dispatch keeps the outer alive but not the inner, so it must go before inner is reset, or it
    // would point into a freed object.
    dispatch.Reset();
    inner.Reset();
    EXPECT_EQ(OrvLiveObjectCount(), 0);
    EXPECT_EQ(outer->Release(), 0u);
}

TEST_F(ObjectTest, EachThreadHasItsOwnErrorSlot) {
    const ErrorSource source{toy::IToy::kIid, "ToyLib.Toy"};
    // CallGuarded turns the exception into a code and leaves its text in this thread's slot, where
    // it has to stay while the other thread works.
    EXPECT_EQ(CallGuarded(source, [] { throw std::runtime_error("first"); }), E_UNEXPECTED);
    std::thread other([&] {
        ComPtr<IErrorInfo> none;
        EXPECT_EQ(GetErrorInfo(0, none.Out()), S_FALSE) << "another thread's error is not seen here";
        EXPECT_EQ(CallGuarded(source, [] { throw OleError(CTL_E_SETNOTSUPPORTED, "wrong kind", 7); }),
                  CTL_E_SETNOTSUPPORTED);
    });
    // Joined before the slot is read, so the other thread's error has certainly been stored by
    // then and "first" proves the slots are separate.
    other.join();
    ComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, error.Out()), S_OK);
    BSTR text = nullptr;
    error->GetDescription(&text);
    EXPECT_EQ(AnsiFromBstr(text), "first");
    // The string is freed before the same variable receives the next one.
    SysFreeString(text);
    error->GetSource(&text);
    EXPECT_EQ(AnsiFromBstr(text), "ToyLib.Toy");
    SysFreeString(text);
    EXPECT_EQ(CallGuarded(source, [] {}), S_OK);
}

TEST_F(ObjectTest, CodesHaveTheSystemsTexts) {
    const std::pair<HRESULT, const char*> cases[] = {
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_NOINTERFACE, "No such interface supported"},
        {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CO_E_CLASSSTRING, "Invalid class string"},
        {CONNECT_E_NOCONNECTION, "There is no connection for this connection ID"},
        {DISP_E_EXCEPTION, "Exception occurred"},
        {DISP_E_TYPEMISMATCH, "Type mismatch"},
        {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread"},
        {MakeHResult(0x800A017D), "Invalid property array index"},
        {MakeHResult(0x800A017F), "Set not supported (read-only property)"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(HResultText(code), text) << std::hex << code;
    // With no text of its own, an OleError answers with the text of its code.
    EXPECT_STREQ(OleError(DISP_E_OVERFLOW).what(), "Out of present range");
}

}  // namespace
