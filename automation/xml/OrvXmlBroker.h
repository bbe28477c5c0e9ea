#pragma once
// TOrvXmlBroker: a live session's screens as XML documents, and documents typed into it.
// Reading (GetXml) gives the OUTPUT document of the session's current screen; applying an
// INPUT document (SetXml, LoadFromFile) types its modified fields into the session's lists
// and sends its AID key. The broker keeps its stream for its whole life, so the status texts
// of the last document stay: an OUTPUT document carries the key of the last INPUT one.
//
// A document whose direction is exactly "OUTPUT" is refused: loading a whole screen into a
// live session's lists would make them disagree with its host. Any other document (no status,
// "INPUT", anything else) types only its fields marked modified; only "INPUT" (any case)
// sends its key.
//
// Threads: the owning thread, like every component. The session's field objects are read and
// written under its screen lock; the AID is sent after the lock is let go (the send takes the
// stream lock, which comes first).
#include "automation/xml/IXmlProducer.h"
#include "automation/xml/OrvXmlStream.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orv {

enum OrvFieldsType : std::uint8_t {
    ftHostFields = 0,  // the screen's field list
    ftFields = 1,      // the joined list: wrapped fields as one
};

class TOrvXmlBroker final : public Component {
public:
    explicit TOrvXmlBroker(Component* owner = nullptr);

    // The link clears itself when the session goes. Also handed to the attached producer
    // (null when the session goes).
    TOrvComApi* OrvCom() const { return m_orvCom.Get(); }
    void SetOrvCom(TOrvComApi* session);
    bool IncludeStatus() const { return m_stream.IncludeStatus(); }
    void SetIncludeStatus(bool value) { m_stream.SetIncludeStatus(value); }
    OrvFieldsType FieldsType() const { return m_fieldsType; }
    void SetFieldsType(OrvFieldsType value) { m_fieldsType = value; }
    const std::string& ScreenName() const { return m_screenName; }
    void SetScreenName(std::string value) { m_screenName = std::move(value); }

    // A producer of the session's XML kept beside the broker; it gets the broker's session
    // now and whenever it changes, when it binds sessions (ISessionBinding).
    const std::shared_ptr<IXmlProducer>& Producer() const { return m_producer; }
    void SetProducer(std::shared_ptr<IXmlProducer> producer);

    // ProduceXml; empty without a session.
    std::string GetXml() { return ProduceXml(); }
    // ApplyXml. EXmlBindingError for broken XML; EOrvException for an OUTPUT document.
    void SetXml(std::string_view text) { ApplyXml(text); }
    // The file's text applied; std::runtime_error when it cannot be read.
    void LoadFromFile(const std::string& fileName);
    // The current OUTPUT document (an empty file without a session), replacing the file whole.
    void SaveToFile(const std::string& fileName);

    std::string ProduceXml();
    void ApplyXml(std::string_view text);

protected:
    void Notification(Component& component, Operation operation) override;

private:
    std::shared_ptr<THostFields> ChosenFields(const TOrvComApi& session) const;
    void HandSessionToProducer();

    SessionLink m_orvCom;
    TOrvXmlStream m_stream;
    OrvFieldsType m_fieldsType = ftHostFields;
    std::string m_screenName;
    std::shared_ptr<IXmlProducer> m_producer;
};

}  // namespace orv
