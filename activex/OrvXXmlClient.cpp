#include "activex/OrvXXmlClient.h"

#include <array>

namespace orv::activex {
namespace {

// The session's own list that `fields` is, so that the collection can keep it alive; null
// for a list the session does not hold.
std::shared_ptr<THostFields> HeldList(const TOrvComApi& session, const THostFields& fields) {
    for (auto list : {session.GetHostFields(), session.GetEditFields()}) {
        if (list.get() == &fields) return list;
    }
    return nullptr;
}

}  // namespace

void TORVXXmlClient::BindEvents() {
    Base::BindEvents();
    TOrvXmlClient& session = Own();
    session.OnConnectRemote = RelayOf(kOnConnectRemote);
    session.OnDisconnectRemote = RelayOf(kOnDisconnectRemote);
    session.OnGetScreenFields = [relay = Relay(), &session](THostFields& fields) {
        const auto list = HeldList(session, fields);
        if (!list) return;
        com::Variant collection(static_cast<com::IDispatch*>(com::New<TORVXFields>(list, &session).Get()));
        relay->Fire(kOnGetScreenFields, std::span(&collection.Raw(), 1));
    };
    session.OnSendInputFields = [relay = Relay(), &session](const std::string& aid, THostFields& fields) {
        const auto list = HeldList(session, fields);
        if (!list) return;
        com::Variant collection(static_cast<com::IDispatch*>(com::New<TORVXFields>(list, &session).Get()));
        com::Variant aidText(aid);
        // The last argument first.
        std::array<com::VARIANT, 2> args{collection.Raw(), aidText.Raw()};
        relay->Fire(kOnSendInputFields, args);
    };
}

orvlib::ORVXAID TORVXXmlClient::GetAidKey() {
    return static_cast<orvlib::ORVXAID>(Current().LastAidKey() & kSevenBits);
}

}  // namespace orv::activex
