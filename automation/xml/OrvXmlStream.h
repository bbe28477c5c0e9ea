#pragma once
// TOrvXmlStream: a field list and a handful of status texts to and from an XML screen
// document (root ORVANE; status, then screen). Its two parts write and read one element
// each: TOrvXMLStatus the status, TOrvXMLScreen the screen.
//
// Reading: the status first (direction, transaction, key, session, screen name, state and
// the cursor, which goes to the list at once); then the screen, in full when the document's
// direction is exactly the stream's own, else only the fields marked modified. A document
// without status has an empty direction and leaves the stream's status texts as they were.
//
// Text is the engine's 8-bit text: documents handed out carry no declaration, and one read
// without a declaration is taken as such bytes. Written values lose their trailing nulls and
// every other byte below 0x20 becomes a blank, so each document is well-formed XML 1.0.
//
// Threads: a stream is used by one thread at a time. It reads and writes the field objects of
// its list: callers hold the session's screen lock around it.
#include "automation/xml/OrvXMLScreen.h"
#include "automation/xml/OrvXMLStatus.h"
#include "automation/xml/OrvXmlScreenXml.h"
#include "engine/fields/HostFields.h"

#include <memory>
#include <string>
#include <string_view>

namespace orv {

inline constexpr char kOutputDirection[] = "OUTPUT";
inline constexpr char kInputDirection[] = "INPUT";

class TOrvXmlStream {
public:
    TOrvXmlStream();
    virtual ~TOrvXmlStream() = default;
    TOrvXmlStream(const TOrvXmlStream&) = delete;
    TOrvXmlStream& operator=(const TOrvXmlStream&) = delete;

    virtual void LoadFromDoc(const TXMLORVANEType& root);
    // A new document of the list and the status texts.
    virtual TXMLORVANEType CreateDoc();
    // EXmlBindingError for text that does not parse; the conversion errors of a full load.
    virtual void LoadFromXml(std::string_view text);
    // CreateDoc as text, indented, without declaration.
    virtual std::string GetXml();
    // GetXml written to the file (replaced whole, never half written). std::runtime_error
    // when it cannot be written.
    void SaveToFile(const std::string& fileName);

    // "%s-%.4d" of TransactionId and the list's screen number; empty without a list.
    std::string GetTransaction() const;

    const std::shared_ptr<THostFields>& Fields() const { return m_fields; }
    void SetFields(std::shared_ptr<THostFields> fields) { m_fields = std::move(fields); }
    const std::string& Transaction() const { return m_transaction; }
    void SetTransaction(std::string value) { m_transaction = std::move(value); }
    const std::string& TerminalType() const { return m_terminalType; }
    void SetTerminalType(std::string value) { m_terminalType = std::move(value); }
    const std::string& Model() const { return m_model; }
    void SetModel(std::string value) { m_model = std::move(value); }
    const std::string& Session() const { return m_session; }
    void SetSession(std::string value) { m_session = std::move(value); }
    const std::string& State() const { return m_state; }
    void SetState(std::string value) { m_state = std::move(value); }
    const std::string& XmlScreenName() const { return m_xmlScreenName; }
    void SetXmlScreenName(std::string value) { m_xmlScreenName = std::move(value); }
    const std::string& Direction() const { return m_direction; }
    void SetDirection(std::string value) { m_direction = std::move(value); }
    const std::string& Key() const { return m_key; }
    void SetKey(std::string value) { m_key = std::move(value); }
    const std::string& TransactionId() const { return m_transactionId; }
    void SetTransactionId(std::string value) { m_transactionId = std::move(value); }
    bool IncludeStatus() const { return m_includeStatus; }
    void SetIncludeStatus(bool value) { m_includeStatus = value; }
    // The direction of the document last read (or written); empty for one without status.
    const std::string& LastDirection() const { return m_statusPart.LastDirection(); }

private:
    std::shared_ptr<THostFields> m_fields;
    std::string m_transaction;
    std::string m_terminalType;
    std::string m_model;
    std::string m_session;
    std::string m_state;
    std::string m_xmlScreenName;
    std::string m_direction;
    std::string m_key;
    std::string m_transactionId;
    bool m_includeStatus = true;
    TOrvXMLScreen m_screenPart;
    TOrvXMLStatus m_statusPart;
};

// The texts of a session's state for the document: "NONE", "SSCP-LU", "LU-LU" by state, and
// "LOCKED" or "UNLOCKED"; the terminal type of a session type (a leading "TN" of any case off).
std::string SessionStateText(int state);
std::string KeyboardStateText(bool locked);
std::string TerminalTypeOf(std::string_view sessionType);

// The whole content of a file as bytes; std::runtime_error when it cannot be read.
std::string ReadDocumentFile(const std::string& fileName);
// Bytes as the whole content of a file, replaced whole; std::runtime_error when it fails.
void WriteDocumentFile(const std::string& fileName, std::string_view bytes);

}  // namespace orv
