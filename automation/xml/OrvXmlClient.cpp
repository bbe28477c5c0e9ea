/*
 * Applies documents to an application-fed session and builds the input document of a session.
 * Applying loads into a working copy of the joined list, takes the result over, then splits it
 * into the host and edit lists, all under one screen lock. The notification comes after the lock
 * is released and says whether session and keyboard state changed.
 */
#include "automation/xml/OrvXmlClient.h"

#include "automation/xml/OrvXmlStream.h"
#include "engine/base/TextCase.h"
#include "engine/fields/FieldLists.h"
#include "engine/terminal/TerminalFieldClass.h"

namespace orv {

namespace {

// Texts other than these two, the empty one included, mean LU-LU.
TSessionState SessionStateOfText(std::string_view text) {
    const std::string upper = UpperAscii(text);
    if (upper == "NONE") return ssNoSession;
    if (upper == "SSCP-LU") return ssSscpLu;
    return ssLuLu;
}

// A list holding the same fields, cursor, size and screen number as source.
std::shared_ptr<THostFields> WorkingCopy(const THostFields& source) {
    auto copy = THostFields::Create();
    copy->SetCursorAndSize(source.CursorPos(), source.Cols(), source.Rows());
    copy->SetScreenNumber(source.ScreenNumber());
    copy->AddRange(source.Snapshot());
    return copy;
}

// Refills the existing list object, so holders of a pointer to it see the new screen.
void TakeOver(THostFields& target, const THostFields& loaded) {
    target.RemoveAll();
    target.AddRange(loaded.Snapshot());
    target.SetCursorAndSize(loaded.CursorPos(), loaded.Cols(), loaded.Rows());
    target.SetScreenNumber(loaded.ScreenNumber());
}

}  // namespace

void TOrvCustomXmlClient::SetXml(std::string_view text) {
    if (!IsConnected()) return;
    // Both texts are taken before loading, to be compared later with what the document brought.
    const std::string lockText = KeyboardStateText(GetIsLocked());
    const std::string sessionText = SessionStateText(GetSessionState());
    const TXMLORVANEType root = ParseOrvaneDocument(text);
    TOrvXmlStream stream;
    stream.SetTerminalType(TerminalTypeOf(GetSessionType()));
    stream.SetDirection(kOutputDirection);
    bool sessionChanged = false;
    {
        ScreenLockGuard lock(*this);
        const auto joined = GetJoinedFields();
        stream.SetFields(WorkingCopy(*joined));
        stream.LoadFromDoc(root);
        // An error in LoadFromDoc leaves before this line, so the joined list still has its old
        // fields, cursor and size.
        TakeOver(*joined, *stream.Fields());
        SetSessionType(stream.TerminalType());
        sessionChanged = UpperAscii(stream.Session()) != UpperAscii(sessionText);
        if (sessionChanged) SetStoredSessionState(SessionStateOfText(stream.Session()));
        // Comes last because it needs the joined list already refilled and the terminal type the
        // document may have changed.
        orv::SplitFields(*joined, *GetHostFields(), *GetEditFields(), TerminalFieldClass(stream.TerminalType()));
    }
    NotifyScreen(sessionChanged, stream.State() != lockText);
}

void TOrvCustomXmlClient::LoadFromFile(const std::string& fileName) { SetXml(ReadDocumentFile(fileName)); }

std::string BuildInputXml(TOrvComApi& session) {
    TOrvXmlStream stream;
    stream.SetTerminalType(TerminalTypeOf(session.GetSessionType()));
    stream.SetDirection(kInputDirection);
    TOrvComApi::ScreenLockGuard lock(session);
    const auto editFields = session.GetEditFields();
    stream.SetFields(editFields);
    stream.SetKey(editFields->AidText());
    // The result is built before the local lock is destroyed, so the edit fields are still locked
    // while they are written.
    return stream.GetXml();
}

}  // namespace orv
