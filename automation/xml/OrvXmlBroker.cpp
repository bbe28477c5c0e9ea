/*
 * Connects a session to the broker's stream in both directions. Producing copies the session's
 * state texts into the stream, points it at the chosen field list and writes the document;
 * applying parses a document, loads it into that list and may then send a key. Each change of
 * session or producer also passes the current session to the producer.
 */
#include "automation/xml/OrvXmlBroker.h"

#include "automation/xml/ISessionBinding.h"
#include "engine/base/TextCase.h"

namespace orv {

TOrvXmlBroker::TOrvXmlBroker(Component* owner) : Component(owner), m_orvCom(*this) {
    // Set once here: TOrvXMLStatus records a loaded document's direction separately, as the last
    // direction.
    m_stream.SetDirection(kOutputDirection);
}

void TOrvXmlBroker::SetOrvCom(TOrvComApi* session) {
    m_orvCom.Set(session);
    HandSessionToProducer();
}

void TOrvXmlBroker::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation == Operation::Remove && m_orvCom.Forget(component)) HandSessionToProducer();
}

void TOrvXmlBroker::SetProducer(std::shared_ptr<IXmlProducer> producer) {
    m_producer = std::move(producer);
    HandSessionToProducer();
}

void TOrvXmlBroker::HandSessionToProducer() {
    // The cast gives null both without a producer and for one that does not bind sessions, so
    // either is passed over.
    if (auto* binding = dynamic_cast<ISessionBinding*>(m_producer.get())) binding->SetSession(OrvCom());
}

std::shared_ptr<THostFields> TOrvXmlBroker::ChosenFields(const TOrvComApi& session) const {
    return m_fieldsType == ftFields ? session.GetJoinedFields() : session.GetHostFields();
}

std::string TOrvXmlBroker::ProduceXml() {
    TOrvComApi* session = OrvCom();
    if (!session) return {};
    m_stream.SetSession(SessionStateText(session->GetSessionState()));
    m_stream.SetTransactionId(session->SessionId());
    m_stream.SetState(KeyboardStateText(session->GetIsLocked()));
    m_stream.SetTerminalType(TerminalTypeOf(session->GetSessionType()));
    m_stream.SetModel(session->GetModel());
    m_stream.SetXmlScreenName(m_screenName);
    // Held until GetXml has returned, because the stream reads the session's fields while it
    // writes.
    TOrvComApi::ScreenLockGuard lock(*session);
    m_stream.SetFields(ChosenFields(*session));
    return m_stream.GetXml();
}

void TOrvXmlBroker::ApplyXml(std::string_view text) {
    TOrvComApi* session = OrvCom();
    if (!session) return;
    // Parsed before the lock is taken, so broken XML raises its error with the stream and session
    // untouched.
    const TXMLORVANEType root = ParseOrvaneDocument(text);
    if (root.HasStatus() && root.Status().Direction().NodeValue() == kOutputDirection) {
        throw EOrvException("An OUTPUT document describes a whole screen and cannot be applied to a live session");
    }
    {
        TOrvComApi::ScreenLockGuard lock(*session);
        m_stream.SetFields(ChosenFields(*session));
        m_stream.LoadFromDoc(root);
    }
    if (UpperAscii(m_stream.LastDirection()) == kInputDirection) session->SendAid(m_stream.Key());
}

void TOrvXmlBroker::LoadFromFile(const std::string& fileName) { ApplyXml(ReadDocumentFile(fileName)); }

// The document is built before the write starts, so an error while producing it leaves the file as
// it was.
void TOrvXmlBroker::SaveToFile(const std::string& fileName) { WriteDocumentFile(fileName, ProduceXml()); }

}  // namespace orv
