// The test module: a shared library of the object runtime serving a counter, which raises
// events (also from a worker thread), and a greeter the counter hands out.
#include <array>
#include <stdexcept>
#include <string>
#include <thread>

#include "CounterLib.h"
#include "platform/Event.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/DispatchObject.h"

namespace {

using namespace orv::com;

orv::com::ComModule& TheModule();

class Greeter final : public DispatchObject<Greeter, counter::IGreeter> {
public:
    static const CoclassDesc& Coclass() { return counter::GreeterCoclass(); }

    std::string Greet(const std::string& name) override { return "Hello, " + name; }
    std::string GetItem(const std::string& key) override { return "item " + key; }

private:
    ModuleReference m_hold{TheModule()};
};

class Counter final : public DispatchObject<Counter, counter::ICounter, IConnectionPointContainer> {
public:
    static const CoclassDesc& Coclass() { return counter::CounterCoclass(); }

    std::int32_t GetValue() override { return m_value; }
    void SetValue(std::int32_t value) override { m_value = value; }

    std::int32_t Add(std::int32_t step) override {
        m_value += step;
        FireChanged(m_value);
        return m_value;
    }

    // Every sink votes in turn on the one variable; what the last one left is the answer.
    std::int32_t Ask(const std::string& question) override {
        std::int32_t vote = 0;
        Variant text(question);
        std::array<VARIANT, 2> args{};
        args[0].vt = VT_I4 | VT_BYREF;
        args[0].plVal = &vote;
        args[1] = text.Raw();
        m_events.Fire(2, args);
        return vote;
    }

    // The event comes from a worker while this thread waits for it, as a session's reader
    // raises events while its client waits.
    std::int32_t AddFromThread(std::int32_t step) override {
        orv::Event done(orv::ResetMode::Manual);
        const std::int32_t value = m_value + step;
        std::thread worker([&] {
            FireChanged(value);
            done.Set();
        });
        done.Wait(orv::kInfinite);
        worker.join();
        m_value = value;
        return m_value;
    }

    ComPtr<IDispatch> GetGreeter() override { return New<Greeter>(); }

    void Fail(const std::string& message) override { throw std::runtime_error(message); }

    // Another counter, reached by name as a script client would.
    std::int32_t AddCounter(const ComPtr<IDispatch>& other) override {
        if (!other) throw std::invalid_argument("AddCounter needs a counter");
        return Add(DispatchClient(other).Get("Value").ToI4());
    }

    std::vector<std::uint8_t> Bytes(const std::string& text) override { return {text.begin(), text.end()}; }

    std::string Join(const std::string& first, const std::string& second) override {
        return first + '\0' + second;
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        return m_points.EnumConnectionPoints(points);
    }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        return m_points.FindConnectionPoint(iid, point);
    }

private:
    void FireChanged(std::int32_t value) {
        VARIANT arg{};
        arg.vt = VT_I4;
        arg.lVal = value;
        m_events.Fire(1, std::span(&arg, 1));
    }

    ModuleReference m_hold{TheModule()};
    std::int32_t m_value = 0;
    ConnectionPoints m_points{static_cast<IConnectionPointContainer*>(this)};
    ConnectionPoint& m_events = m_points.Add(counter::ICounterEventsDesc().iid, SinkPolicy::Many);
};

const ModuleClass kClasses[] = {
    {ClassKind::Object, counter::CounterCoclass().clsid, "TCounter", &counter::CounterCoclass(), Instancing::Multi, 0,
     0, &Instantiate<Counter>},
    {ClassKind::Object, counter::GreeterCoclass().clsid, "TGreeter", &counter::GreeterCoclass(), Instancing::Multi, 0,
     0, &Instantiate<Greeter>},
};

orv::com::ComModule& TheModule() {
    static ComModule module(counter::CounterLibLibrary(), kClasses);
    return module;
}

}  // namespace

ORV_COM_MODULE_EXPORTS(TheModule)
