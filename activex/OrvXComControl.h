#pragma once
// The session surface every session control shares (IOrvXCom): the 3270 and 5250 controls,
// the XML client and the XML virtual host derive from it with their own interface and session
// class. It binds the session's published events 1 to 8 to the control's sinks and, for the
// controls the wrapping table marks so, stops its own session's events before the session
// goes.
//
// Threads: members on the apartment thread; events reach the sinks there too (EventRelay).
#include <cstdint>
#include <memory>
#include <string>

#include "activex/ControlVariants.h"
#include "activex/EventRelay.h"
#include "activex/OrvXControl.h"
#include "activex/OrvXFields.h"
#include "activex/OrvXSessionMembers.h"
#include "activex/SessionControlRules.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/session/OrvComApi.h"

namespace orv::activex {

// DISPIDs of the session events (IORVXEvents).
enum SessionEventId : com::DISPID {
    kOnConnect = 1,
    kOnConnectionFail = 2,
    kOnDisconnect = 3,
    kOnSessionState = 4,
    kOnScreenChange = 5,
    kOnSystemLock = 6,
    kOnSystemUnLock = 7,
    kOnSendAid = 8,
};

inline constexpr std::int32_t kLastAidValue = 39;  // akRecordBackSpace
inline constexpr std::uint8_t kSevenBits = 0x7F;

inline constexpr const char* kReturnedToPoolText =
    "The session of this control went back to its pool; acquire another one from the pool";

// What the session pool object tells a session control whose session it took back.
class PoolReturnable {
public:
    // The control stops acting on that session: it may be given to another client or freed.
    // A control working on its own session (one no pool gave it) is left as it is.
    virtual void ReturnedToPool() = 0;

protected:
    ~PoolReturnable() = default;
};

template <class Derived, class Primary, class Engine>
class OrvXComControl : public OrvXConnectMembers<OrvXControl<Derived, Primary, Engine>>, public PoolReturnable {

public:
    void BindEvents() {
        m_relay = std::make_shared<EventRelay>(this->EventPoint());
        TOrvComApi& session = this->Own();
        auto relayOf = [this](com::DISPID id) { return RelayOf(id); };
        session.OnConnect = relayOf(kOnConnect);
        session.OnConnectionFail = relayOf(kOnConnectionFail);
        session.OnDisconnect = relayOf(kOnDisconnect);
        session.OnSessionState = relayOf(kOnSessionState);
        session.OnScreenChange = relayOf(kOnScreenChange);
        session.OnSystemLock = relayOf(kOnSystemLock);
        session.OnSystemUnLock = relayOf(kOnSystemUnLock);
        session.OnSendAid = relayOf(kOnSendAid);
    }

    com::ComPtr<com::IDispatch> GetHostFields() override {
        return com::New<TORVXFields>(Session().GetHostFields(), &Session());
    }
    com::ComPtr<com::IDispatch> GetEditFields() override {
        return com::New<TORVXFields>(Session().GetEditFields(), &Session());
    }
    void SendKeys(const std::string& dataString) override { Session().SendKeys(dataString); }
    std::int32_t GetCols() override { return Session().GetCols(); }
    std::int32_t GetRows() override { return Session().GetRows(); }
    std::string GetConnectionName() override { return Session().GetConnectionName(); }
    // The engine's setter swallows a missing store; a client must hear of it.
    void SetConnectionName(const std::string& value) override {
        TOrvComApi& session = Session();
        if (!session.OrvProfiles()) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
        session.SetConnectionName(value);
    }
    void SendAid(const std::string& value) override { Session().SendAid(value); }
    orvlib::ORVXAID GetAidKey() override { return static_cast<orvlib::ORVXAID>(Session().GetAidKey() & kSevenBits); }
    void SetAidKey(orvlib::ORVXAID value) override {
        CheckEnumValue(value, 0, kLastAidValue);
        Session().SetAidKey(static_cast<std::uint8_t>(value & 0xFF));
    }
    std::int32_t GetScreenId() override { return Session().ScreenCounter(); }
    orvlib::ORVXSS GetSessionState() override {
        return static_cast<orvlib::ORVXSS>(static_cast<std::int32_t>(Session().GetSessionState()) & kSevenBits);
    }
    // Any failure is the index error 0x800A017D.
    std::string GetScreenRow(std::int32_t index) override {
        try {
            return Session().GetScreenRow(index);
        } catch (const std::exception& error) {
            throw com::OleError(CTL_E_INVALIDPROPERTYARRAYINDEX, error.what());
        }
    }
    bool GetIsLocked() override { return Session().GetIsLocked(); }
    bool WaitForNewUnlock(std::int32_t timeOut) override { return Session().WaitForNewUnlock(timeOut); }
    bool WaitForNewScreen(std::int32_t timeOut) override { return Session().WaitForNewScreen(timeOut); }
    bool WaitForScreen(std::int32_t timeOut) override { return Session().WaitForScreen(timeOut); }
    bool WaitForUnlock(std::int32_t timeOut) override { return Session().WaitForUnlock(timeOut); }
    bool WaitForConnect(std::int32_t timeOut) override { return Session().WaitForConnect(timeOut); }
    bool WaitFor(const std::string& value, std::int32_t timeOut) override {
        return Session().WaitFor(value, timeOut, false, 0);
    }
    std::int32_t WaitForEx(const std::string& values, std::int32_t timeOut) override {
        return Session().WaitForEx(SplitWaitTexts(values), timeOut, false);
    }
    void Type(const std::string& keys) override { Session().TypeKeys(keys); }
    void Press(const std::string& aidKey) override { Session().Press(aidKey); }
    bool PressAndWait(const std::string& aidKey, std::int32_t timeOut) override {
        return Session().PressAndWait(aidKey, timeOut);
    }
    std::string GetText(std::int32_t from, std::int32_t to, bool attr, bool eab) override {
        return Session().GetText(from, to, attr, eab);
    }
    void SetText(std::int32_t to, const std::string& text) override { Session().SetText(to, text); }
    std::string GetText() override { return Session().GetText(1, 0, false, false); }
    std::string GetAidString() override { return Session().GetAidString(); }
    std::string GetSessionId() override { return Session().SessionId(); }
    bool GetSynchronizeEvents() override { return Session().SynchronizeEvents(); }
    void SetSynchronizeEvents(bool value) override { Session().SetSynchronizeEvents(value); }

    void ReturnedToPool() override {
        if (&Session() != &this->Own()) this->LetGo(kReturnedToPoolText);
    }

protected:
    OrvXComControl() = default;
    ~OrvXComControl() override {
        // Nothing is relayed while the own session goes; a session another control pointed
        // this one at keeps its events.
        if (ControlVariantOf(Derived::Coclass().name).disableEventsWhenGoing) this->Own().DisableEvents();
        if (m_relay) m_relay->Detach();
    }

    TOrvComApi& Session() const { return this->Current(); }

    // The relay BindEvents made, for handlers that fire events with arguments.
    const std::shared_ptr<EventRelay>& Relay() const { return m_relay; }

    // A session handler that fires event `id` on the control's sinks; BindEvents made the relay.
    OrvNotifyEvent RelayOf(com::DISPID id) const {
        return FireOf<TOrvComApi>(m_relay, id);
    }

private:
    std::shared_ptr<EventRelay> m_relay;
};

}  // namespace orv::activex
