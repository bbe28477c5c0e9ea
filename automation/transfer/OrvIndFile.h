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
// Parts: the settings (TransferSettings), the stored definitions (TransferDefinitions), the
// DFT exchange (DftExchange) and the CUT exchange (CutExchange, with CutCodec). The component
// binds the session, runs the transfer, owns its stream and fires the events; the exchanges
// report to it through ITransferHost.
//
// Threads: settings, Run, Send, Receive, Abort and the session link belong to the thread that
// owns the components (the main thread). DftData runs in the session's socket reader thread;
// the four notification handlers run where the session dispatches them (the main thread once
// they subscribed, since they are synchronous). The events (OnRunning ... OnAfterRun) run on
// the main thread through the dispatcher while the hand-off is on and a main thread serves,
// else in the raising thread. Locks: m_orvComCheck may be held while m_streamCs is taken,
// never the reverse; both wait with the dispatcher pumped on the main thread.
#include "automation/transfer/CutCodec.h"
#include "automation/transfer/CutExchange.h"
#include "automation/transfer/DftExchange.h"
#include "automation/transfer/IndFileForms.h"
#include "automation/transfer/OrvIndfileXml.h"
#include "automation/transfer/TransferDefinitions.h"
#include "automation/transfer/TransferRun.h"
#include "automation/transfer/TransferSettings.h"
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

class TOrvIndFile : public Component, private ITransferHost {
public:
    using IndFileEvent = std::function<void(TOrvIndFile& sender)>;

    static constexpr int kMinBufSize = TransferSettings::kMinBufSize;
    static constexpr int kMaxBufSize = TransferSettings::kMaxBufSize;
    static constexpr std::size_t kMaxDataBytes = DftExchange::kMaxDataBytes;  // a data request declaring more is refused
    static constexpr std::size_t kBlockHeader = DftExchange::kBlockHeader;    // AID, length and header of a data block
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
    const std::string& SubKey() const { return m_definitions.SubKey(); }
    void SetSubKey(std::string value) { m_definitions.SetSubKey(std::move(value)); }
    const std::string& FtCommand() const { return m_settings.FtCommand; }
    void SetFtCommand(std::string value) { m_settings.FtCommand = std::move(value); }
    TFtDirection Direction() const { return m_settings.Direction; }
    void SetDirection(TFtDirection value) { m_settings.Direction = value; }
    const std::string& HostFileName() const { return m_settings.HostFileName; }
    void SetHostFileName(std::string value) { m_settings.HostFileName = std::move(value); }
    const std::string& LocalFilename() const { return m_settings.LocalFilename; }
    void SetLocalFilename(std::string value) { m_settings.LocalFilename = std::move(value); }
    THostKind HostKind() const { return m_settings.HostKind; }
    void SetHostKind(THostKind value) { m_settings.HostKind = value; }
    bool Ascii() const { return m_settings.Ascii; }
    void SetAscii(bool value);
    bool Binary() const { return m_settings.Binary; }
    void SetBinary(bool value);
    bool CrLf() const { return m_settings.CrLf; }
    void SetCrLf(bool value) { m_settings.CrLf = value; }
    bool Append() const { return m_settings.Append; }
    void SetAppend(bool value) { m_settings.Append = value; }
    TRecordFmt Recfm() const { return m_settings.Recfm; }
    void SetRecfm(TRecordFmt value) { m_settings.Recfm = value; }
    int LRecl() const { return m_settings.LRecl; }
    void SetLRecl(int value) { m_settings.LRecl = value; }
    int BlkSize() const { return m_settings.BlkSize; }
    void SetBlkSize(int value) { m_settings.BlkSize = value; }
    int PrimSpace() const { return m_settings.PrimSpace; }
    void SetPrimSpace(int value) { m_settings.PrimSpace = value; }
    int SecSpace() const { return m_settings.SecSpace; }
    void SetSecSpace(int value) { m_settings.SecSpace = value; }
    TUnits Units() const { return m_settings.Units; }
    void SetUnits(TUnits value) { m_settings.Units = value; }
    int TimeOut() const { return m_settings.TimeOut; }
    void SetTimeOut(int seconds) { m_settings.TimeOut = seconds; }
    int BufSize() const { return m_settings.BufSize.load(); }
    // Outside kMinBufSize..kMaxBufSize raises EOrvException "Value out of range".
    void SetBufSize(int value);
    bool RemapCharset() const { return m_settings.RemapCharset; }
    void SetRemapCharset(bool value) { m_settings.RemapCharset = value; }
    // Without the forms installed (IndFileForms.h) both act as off.
    bool ShowEditor() const { return m_settings.ShowEditor; }
    void SetShowEditor(bool value) { m_settings.ShowEditor = value; }
    bool ShowDialog() const { return m_settings.ShowDialog; }
    void SetShowDialog(bool value) { m_settings.ShowDialog = value; }
    bool IssueClear() const { return m_settings.IssueClear; }
    void SetIssueClear(bool value) { m_settings.IssueClear = value; }
    const std::string& HostCodePage() const { return m_settings.HostCodePage(); }
    void SetHostCodePage(std::string name) { m_settings.SetHostCodePage(std::move(name)); }
    const std::string& PcCodePage() const { return m_settings.PcCodePage; }
    void SetPcCodePage(std::string name) { m_settings.PcCodePage = std::move(name); }
    const std::string& Id() const { return m_definitions.Id(); }
    const std::string& FtName() const { return m_definitions.Name(); }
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
    // The lock under which a transfer moves the bytes of its stream: a caller's stream read
    // or changed under it is never half-moved. Any thread; see the lock order above.
    RecursiveLock& StreamLock() const { return m_streamCs; }
    void SetFtState(TFtState state) { m_run.state = state; }
    TFtState FtState() const { return m_run.state.load(); }
    std::int64_t Bytes() const { return m_run.bytes.load(); }
    void SetBytes(std::int64_t value) { m_run.bytes = value; }
    // The message of the last transfer; empty when it completed cleanly.
    std::string AbortString() const;
    int FtMode() const { return m_run.mode.load(); }  // 1 DFT, 0 CUT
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
    static constexpr int kDefinitionVersion = TransferDefinitions::kVersion;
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
    static constexpr std::size_t kMaxFrameCells = CutExchange::kMaxFrameCells;
    static constexpr std::size_t kCutAbortAt = CutExchange::kAbortAt;

    // The session's keyboard-unlock handler while a transfer may run in CUT mode: reads the
    // frame the host painted and answers it. The thread that dispatches the notification.
    void FtCutData(TOrvComApi& sender);

    // Tests only: the tables built from HostCodePage.
    const TranslationTable& DisplayToEbcdic() const { return m_settings.DisplayToEbcdic(); }
    const TranslationTable& EbcdicToDisplay() const { return m_settings.EbcdicToDisplay(); }

protected:
    void Notification(Component& component, Operation operation) override;

    virtual void FtComplete(const std::string& message);
    virtual void FtRunning(bool isCut);
    virtual void FtUpdateLength();
    virtual void FtAborting();

private:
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

    // What the exchanges report; see TransferRun.h.
    TOrvComApi* TransferSession() const override { return OrvCom(); }
    void HostRequested() override;
    void SendingOwnAid() override;
    void DataTransferOpened() override;
    void TransferRunning(bool isCut) override { FtRunning(isCut); }
    void TransferProgressed() override { FtUpdateLength(); }
    void TransferFinished(const std::string& message) override { FtComplete(message); }
    void TransferAborted() override { FtAborting(); }
    void AbortTransfer() override { Abort(); }
    void LogTransferFault(const std::string& text) override;

    // Run's parts.
    bool PrepareStream(std::string& params);
    void WaitForTransfer();
    void WaitForScreenToMoveOn(std::optional<std::pair<int, int>> target);
    bool SessionConnected() const;
    void Touch();
    std::int64_t IdleSeconds() const;
    void ReleaseStream(bool completed);
    void Fire(const IndFileEvent& handler);

    SessionLink m_orvCom;
    TransferSettings m_settings;
    TransferDefinitions m_definitions{m_settings};

    // Guards the stream, the message and the DFT exchange.
    mutable RecursiveLock m_streamCs;
    RecursiveLock m_orvComCheck;
    RecursiveLock m_handlerLock;  // a DFT call, from its request to its last event
    Event m_doneEvent{ResetMode::Manual};

    TransferRun m_run;
    DftExchange m_dft{m_settings, m_run, *this};
    CutExchange m_cut{m_settings, m_run, m_streamCs, *this};

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_ownAid{false};
    std::atomic<bool> m_handOff{true};
    std::atomic<bool> m_disconnected{false};
    std::atomic<std::int64_t> m_lastActivity{0};  // ms since the epoch; 0: never

    std::iostream* m_callerStream = nullptr;  // SetStream's
    std::unique_ptr<std::iostream> m_ownedStream;  // the run's stream when no caller gave one
    std::string m_tempPath;  // the receive's file beside LocalFilename, until renamed over it
    std::vector<const IndFileEvent*> m_deferred;  // events of the DFT call under way
};

}  // namespace orv
