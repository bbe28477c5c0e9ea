#pragma once
// TOrvIndFile: moves one file between the PC and a mainframe through a bound 3270 session by
// typing the host's IND$FILE command and serving the exchange the host then chooses: DFT
// requests (structured fields of function 0xD0) or CUT frames painted on the screen, read at
// every keyboard unlock and answered through the input field and an AID key.
//
// Run types the command and waits until the transfer ends: completed (the host's "TRANS03"
// message), failed (the host's or our own message, raised as EOrvException), or gone with the
// session. A receive writes a temporary file beside LocalFilename and renames it over the
// local file only when the transfer completed; otherwise the old file stays as it was.
//
// Threads: settings, Run, Send, Receive, Abort and the session link belong to the thread that
// owns the components (the main thread). DftData runs in the session's socket reader thread;
// the four notification handlers run where the session dispatches them (the main thread once
// they subscribed, since they are synchronous). The events (OnRunning ... OnAfterRun) run on
// the main thread through the dispatcher while the hand-off is on and a main thread serves,
// else in the raising thread. Locks: m_orvComCheck may be held while m_streamCs is taken,
// never the reverse; both wait with the dispatcher pumped on the main thread.
#include "automation/transfer/CutCodec.h"
#include "automation/transfer/IndFileForms.h"
#include "automation/transfer/OrvIndfileXml.h"
#include "engine/codepage/OrvCodePageData.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"
#include "platform/Event.h"
#include "platform/RecursiveLock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv {

class TOrvComApi;
class TOrvProfiles;
class FilerReader;
class FilerWriter;

enum TFtState : std::uint8_t { stNone = 0, stAwaitAck = 1, stRunning = 2, stAbortWait = 3, stAbortSent = 4, stCompleted = 5 };
enum TFtDirection : std::uint8_t { ftSend = 0, ftReceive = 1 };
enum THostKind : std::uint8_t { hVM = 0, hTSO = 1, hCics = 2 };
enum TRecordFmt : std::uint8_t { rfDefault = 0, rfFixed = 1, rfVariable = 2, rfUndefined = 3 };
enum TUnits : std::uint8_t { uDefault = 0, uTracks = 1, uCylinders = 2, uAvBlock = 3 };

class TOrvIndFile : public Component {
public:
    using IndFileEvent = std::function<void(TOrvIndFile& sender)>;

    static constexpr int kMinBufSize = 1024;
    static constexpr int kMaxBufSize = 16384;
    static constexpr std::size_t kMaxDataBytes = 16384;  // a data request declaring more is refused
    static constexpr std::size_t kBlockHeader = 17;      // AID, length and header of a data block
    static constexpr int kAwaitAckSeconds = 9;           // keep-alive: a host that never starts

    explicit TOrvIndFile(Component* owner = nullptr);
    ~TOrvIndFile() override;

    // ---- Settings (owning thread) ----
    TOrvComApi* OrvCom() const;
    // Rebinds: the old session's handler and subscriptions go, the new one gets DftData,
    // BufSize, and gives its input code page as HostCodePage.
    void SetOrvCom(TOrvComApi* session);
    // The store of the transfer definitions; the link clears itself when the store goes.
    TOrvProfiles* OrvProfiles() const;
    void SetOrvProfiles(TOrvProfiles* store);
    const std::string& SubKey() const { return m_subKey; }
    void SetSubKey(std::string value) { m_subKey = std::move(value); }
    const std::string& FtCommand() const { return m_ftCommand; }
    void SetFtCommand(std::string value) { m_ftCommand = std::move(value); }
    TFtDirection Direction() const { return m_direction; }
    void SetDirection(TFtDirection value) { m_direction = value; }
    const std::string& HostFileName() const { return m_hostFileName; }
    void SetHostFileName(std::string value) { m_hostFileName = std::move(value); }
    const std::string& LocalFilename() const { return m_localFilename; }
    void SetLocalFilename(std::string value) { m_localFilename = std::move(value); }
    THostKind HostKind() const { return m_hostKind; }
    void SetHostKind(THostKind value) { m_hostKind = value; }
    bool Ascii() const { return m_ascii; }
    void SetAscii(bool value);
    bool Binary() const { return m_binary; }
    void SetBinary(bool value);
    bool CrLf() const { return m_crLf; }
    void SetCrLf(bool value) { m_crLf = value; }
    bool Append() const { return m_append; }
    void SetAppend(bool value) { m_append = value; }
    TRecordFmt Recfm() const { return m_recfm; }
    void SetRecfm(TRecordFmt value) { m_recfm = value; }
    int LRecl() const { return m_lRecl; }
    void SetLRecl(int value) { m_lRecl = value; }
    int BlkSize() const { return m_blkSize; }
    void SetBlkSize(int value) { m_blkSize = value; }
    int PrimSpace() const { return m_primSpace; }
    void SetPrimSpace(int value) { m_primSpace = value; }
    int SecSpace() const { return m_secSpace; }
    void SetSecSpace(int value) { m_secSpace = value; }
    TUnits Units() const { return m_units; }
    void SetUnits(TUnits value) { m_units = value; }
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int seconds) { m_timeOut = seconds; }
    int BufSize() const { return m_bufSize.load(); }
    // Outside kMinBufSize..kMaxBufSize raises EOrvException "Value out of range".
    void SetBufSize(int value);
    bool RemapCharset() const { return m_remapCharset; }
    void SetRemapCharset(bool value) { m_remapCharset = value; }
    // Without the forms installed (IndFileForms.h) both act as off.
    bool ShowEditor() const { return m_showEditor; }
    void SetShowEditor(bool value) { m_showEditor = value; }
    bool ShowDialog() const { return m_showDialog; }
    void SetShowDialog(bool value) { m_showDialog = value; }
    bool IssueClear() const { return m_issueClear; }
    void SetIssueClear(bool value) { m_issueClear = value; }
    const std::string& HostCodePage() const { return m_hostCodePage; }
    void SetHostCodePage(std::string name);
    const std::string& PcCodePage() const { return m_pcCodePage; }
    void SetPcCodePage(std::string name) { m_pcCodePage = std::move(name); }
    const std::string& Id() const { return m_id; }
    const std::string& FtName() const { return m_ftName; }
    // Loads the named definition (LoadDefinition); FtName becomes name on success, any error
    // leaves it as it was.
    void SetFtName(const std::string& name);

    // Events; set them on the owning thread before a transfer runs.
    IndFileEvent OnBeforeRun, OnRunning, OnUpdateLength, OnComplete, OnAborting, OnAfterRun;

    // ---- The transfer ----
    // Performs one transfer and returns when it has ended; see the file comment. With
    // ShowEditor the settings dialog comes first, and its Cancel ends Run without a transfer
    // or an exception; with ShowDialog the progress box shows the transfer.
    void Run(const std::string& params = {});
    // Run with Direction set and locked in the settings dialog.
    void Send(const std::string& params = {});
    void Receive(const std::string& params = {});
    // Whether the transfer Run waits for has ended, or can no longer go on because the
    // session went: the progress box closes then even when no event said so.
    bool TransferEnded() const;
    // Any thread. Before the host started: "can't start."; a running transfer is aborted
    // towards the host at its next request.
    void Abort();
    // A caller's stream instead of the local file: read for a send, written for a receive,
    // rewound when the transfer starts; the caller keeps it alive until Run returned.
    // Null returns to the local file.
    void SetStream(std::iostream* stream);
    void SetFtState(TFtState state) { m_state = state; }
    TFtState FtState() const { return m_state.load(); }
    std::int64_t Bytes() const { return m_bytes.load(); }
    void SetBytes(std::int64_t value) { m_bytes = value; }
    // The message of the last transfer; empty when it completed cleanly.
    std::string AbortString() const;
    int FtMode() const { return m_ftMode.load(); }  // 1 DFT, 0 CUT
    // The options of the command, built from the settings (leading blank included).
    std::string BuildParams() const;
    // The command Run types for params (empty: BuildParams), before "@" is doubled.
    std::string CommandText(const std::string& params) const;
    // The editable field behind "==>" in rows 1 to 10, else in the rows from the row count
    // minus 6 to minus 2; the cursor goes there. False when there is none.
    bool FindTsoCommandField();
    // Waits for a host request (ms; -1 means TimeOut seconds): true when one came.
    bool WaitForComplete(int timeoutMs);

    // The file-transfer handler installed in the bound session: data from a D0 structured
    // field to the end of the record (empty when the stream asks for inbound data), length
    // the structured field's on entry, the reply's on return. Reader thread. Raises
    // EOrvException "Unsupported(0x%.4x)" for a request it does not know.
    void DftData(std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply);

    // ---- Transfer definitions (OrvIndFileDefinition.cpp), owning thread ----
    static constexpr int kDefinitionVersion = 259;
    static constexpr std::string_view kProfilesEmpty = "Property OrvProfiles is empty!";
    // The settings, Id and FtName from an INDFILE element; an element without Id gets a new
    // one, written into it. Both Ascii and Binary may end up set.
    virtual void LoadFromNode(const TXMLINDFILEType& node);
    // A new INDFILE document of the settings; a component without Id gets one.
    virtual TXMLINDFILEType SaveToDoc();
    virtual std::string GetXml();
    // EXmlBindingError for text that is no INDFILE element.
    virtual void SetXml(std::string_view xml);
    // The version-259 stream form. The reader raises EReadError for a stream shorter than
    // 16 values and loads what there is of the optional rest.
    void WriteToWriter(FilerWriter& writer) const;
    void ReadFromReader(FilerReader& reader);
    std::vector<std::uint8_t> WriteToStream() const;
    void ReadFromStream(std::span<const std::uint8_t> stream);
    // From or to OrvProfiles under SubKey: the stream form in a compound file, the INDFILE
    // element in an XML store (where an element with the same Id is replaced). Without a
    // store EOrvException "Property OrvProfiles is empty!"; the store's errors pass through.
    void LoadDefinition(const std::string& name);
    void SaveDefinition(const std::string& name);

    // CUT frames: the largest screen the frame image holds (the engine's largest), and the
    // address of the component's abort reply.
    static constexpr std::size_t kMaxFrameCells = 8712;
    static constexpr std::size_t kCutAbortAt = 1915;

    // The session's keyboard-unlock handler while a transfer may run in CUT mode: reads the
    // frame the host painted and answers it. The thread that dispatches the notification.
    void FtCutData(TOrvComApi& sender);

    // Tests only: the tables built from HostCodePage.
    const TranslationTable& DisplayToEbcdic() const { return m_displayToEbcdic; }
    const TranslationTable& EbcdicToDisplay() const { return m_ebcdicToDisplay; }

protected:
    void Notification(Component& component, Operation operation) override;

    virtual void FtComplete(const std::string& message);
    virtual void FtRunning(bool isCut);
    virtual void FtUpdateLength();
    virtual void FtAborting();

private:
    class ReplyWriter;

    // Run, with the direction the settings dialog locks.
    void RunTransfer(const std::string& params, IndFileDialogMode dialogMode);

    // Session notifications (subscribed by Run).
    void FtIsAlive(TOrvComApi& sender);
    void FtSendAid(TOrvComApi& sender);
    void FtSessionDisconnected(TOrvComApi& sender);
    void Subscribe(TOrvComApi& session);
    void Unsubscribe(bool all);
    // all: the disconnect subscription with the others.
    void SetSubscriptions(TOrvComApi& session, bool add, bool all);

    // DFT requests, under m_streamCs; each writes its reply, if any, to out.
    void HandleRequest(std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply);
    void DftOpenRequest(std::span<const std::uint8_t> sf, ReplyWriter& out);
    void DftCloseRequest(ReplyWriter& out);
    void DftGetRequest(ReplyWriter& out);
    void DftDataInsert(std::span<const std::uint8_t> sf, ReplyWriter& out);
    void DftAbort(const std::string& message, std::uint16_t request, ReplyWriter& out);
    static void DftAbortReply(std::uint16_t request, ReplyWriter& out);
    // Answers a data request that cannot be written whole with the abort reply, ending the
    // transfer with why (one that already ended keeps its own end).
    void RefuseData(const std::string& why, ReplyWriter& out);
    void StartAgain(ReplyWriter& out);
    void LogFault(const std::string& text);

    // CUT mode (OrvIndFileCut.cpp), on the thread that runs the unlock notification.
    void CutData();
    void CutDataRequest();
    void CutControlCode();
    void CutRetransmit();
    void CutUnknownFrame();
    void CutAbort(const std::string& message, std::uint16_t code);
    void CutAck();
    void SendAid(const std::string& name);
    // Display characters from address (0-based into the frame), each field set once.
    void CtlrAddText(std::size_t address, std::string_view chars);
    void ReadFrame();
    // Whether the frame holds count positions from first.
    bool InFrame(std::size_t first, std::size_t count) const { return first + count <= m_frame.size(); }

    // Run's parts.
    bool PrepareStream(std::string& params);
    void WaitForTransfer();
    void WaitForScreenToMoveOn(std::optional<std::pair<int, int>> target);
    bool SessionConnected() const;
    void Touch();
    std::int64_t IdleSeconds() const;
    void ReleaseStream(bool completed);
    void Fire(const IndFileEvent& handler);
    void LoadTables();

    SessionLink m_orvCom;
    ComponentLink<TOrvProfiles> m_orvProfiles;
    std::string m_subKey = "OrvIndFile";
    std::string m_ftCommand = "IND$FILE";
    TFtDirection m_direction = ftSend;
    std::string m_hostFileName;
    std::string m_localFilename;
    THostKind m_hostKind = hVM;
    bool m_ascii = true;
    bool m_binary = false;
    bool m_crLf = true;
    bool m_append = false;
    TRecordFmt m_recfm = rfFixed;
    int m_lRecl = 80;
    int m_blkSize = 0;
    int m_primSpace = 0;
    int m_secSpace = 0;
    TUnits m_units = uDefault;
    int m_timeOut = 30;
    std::atomic<int> m_bufSize{16384};
    std::atomic<bool> m_remapCharset{false};
    bool m_showEditor = true;
    bool m_showDialog = true;
    bool m_issueClear = false;
    std::string m_hostCodePage = "United States [CP037/2]";
    std::string m_pcCodePage = "United States [CP037/2]";
    std::string m_id;
    std::string m_ftName;
    TranslationTable m_displayToEbcdic{};
    TranslationTable m_ebcdicToDisplay{};
    CutCodec m_cut{m_displayToEbcdic, m_ebcdicToDisplay};
    std::string m_frame;  // the screen as the last CUT frame showed it

    std::atomic<TFtState> m_state{stNone};
    std::atomic<std::int64_t> m_bytes{0};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_ftMode{1};
    std::atomic<bool> m_ownAid{false};
    std::atomic<bool> m_handOff{true};
    std::atomic<bool> m_disconnected{false};
    std::atomic<std::int64_t> m_lastActivity{0};  // ms since the epoch; 0: never

    // Guards the stream, the message and the DFT state below.
    mutable RecursiveLock m_streamCs;
    RecursiveLock m_orvComCheck;
    RecursiveLock m_handlerLock;  // a DFT call, from its request to its last event
    Event m_doneEvent{ResetMode::Manual};

    std::iostream* m_stream = nullptr;        // the transfer's data; m_ownedStream's or the caller's
    std::iostream* m_callerStream = nullptr;  // SetStream's
    std::unique_ptr<std::iostream> m_ownedStream;
    std::string m_tempPath;  // the receive's file beside LocalFilename, until renamed over it
    std::string m_message;
    bool m_dftOpen = false;
    bool m_msgMode = false;
    bool m_eof = false;
    bool m_taken = false;  // the host opened a data transfer in this run
    std::uint32_t m_recordNumber = 1;
    std::array<std::uint8_t, 10> m_pendingReply{};  // the keep-alive's abort, for the next call
    std::size_t m_pendingLength = 0;
    std::vector<const IndFileEvent*> m_deferred;  // events of the DFT call under way
};

}  // namespace orv
