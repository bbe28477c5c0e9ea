#pragma once
// The IND$FILE control: moves a file between the PC and the host through a linked 3270
// session control (TOrvIndFile). With UseStream on, transfers send from and receive into the
// control's memory instead of LocalFilename; a client fills or reads it as Text or as an
// IStream (Stream). ProfilesControl links the store of named transfer definitions (FtName).
//
// The memory is shared: an IStream handed out keeps reading and writing the same bytes after
// the control is gone. A transfer moves each block of bytes whole, under the component's
// stream lock, on the session's reader thread; Text and UseStream take that lock, and an
// IStream call is whole on its own, so no client sees a block half-moved.
//
// A transfer failure is no call failure: Run, Send and Receive end with AbortString and
// OnAborting. Only what stops a transfer from being tried (a local file that cannot be opened)
// fails the call. Events go to every sink, newest first, on the apartment's thread.
//
// Threads: members on the apartment thread.
#include <memory>
#include <string>

#include "OrvLib.h"
#include "activex/EventRelay.h"
#include "activex/OrvXControl.h"
#include "automation/transfer/OrvIndFile.h"
#include "platform/com/MemoryStream.h"

namespace orv::activex {

// DISPIDs of the transfer events (IOrvXIndFileEvents).
enum IndFileEventId : com::DISPID {
    kOnUpdateLength = 1,
    kOnRunning = 2,
    kOnComplete = 3,
    kOnAborting = 4,
};

class TOrvXIndFile final : public OrvXControl<TOrvXIndFile, orvlib::IOrvXIndFile, TOrvIndFile> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXIndFileCoclass(); }

    void BindEvents();
    ~TOrvXIndFile() override;

    // No kAboutLine: the about box shows the product line shown last.
    std::string GetFtName() override { return Current().FtName(); }
    // Errors of the load are ignored and leave the name as it was.
    void SetFtName(const std::string& value) override { Current().SetFtName(value); }
    std::int32_t GetBytes() override { return static_cast<std::int32_t>(Current().Bytes()); }
    void SetBytes(std::int32_t value) override { Current().SetBytes(value); }
    std::string GetAbortString() override { return Current().AbortString(); }
    std::string GetSubKey() override { return Current().SubKey(); }
    void SetSubKey(const std::string& value) override { Current().SetSubKey(value); }
    // Without a display the dialogs are not plugged and both act as off.
    bool GetShowEditor() override { return Current().ShowEditor(); }
    void SetShowEditor(bool value) override { Current().SetShowEditor(value); }
    bool GetShowDialog() override { return Current().ShowDialog(); }
    void SetShowDialog(bool value) override { Current().SetShowDialog(value); }
    orvlib::TxHostKind GetHostKind() override { return static_cast<orvlib::TxHostKind>(Current().HostKind()); }
    void SetHostKind(orvlib::TxHostKind value) override;
    orvlib::TxRecordFmt GetRecfm() override { return static_cast<orvlib::TxRecordFmt>(Current().Recfm()); }
    void SetRecfm(orvlib::TxRecordFmt value) override;
    bool GetAscii() override { return Current().Ascii(); }
    void SetAscii(bool value) override { Current().SetAscii(value); }
    std::int32_t GetBufSize() override { return Current().BufSize(); }
    // Outside 1024 to 16384: "Value out of range".
    void SetBufSize(std::int32_t value) override { Current().SetBufSize(value); }
    bool GetCrLf() override { return Current().CrLf(); }
    void SetCrLf(bool value) override { Current().SetCrLf(value); }
    bool GetAppend() override { return Current().Append(); }
    void SetAppend(bool value) override { Current().SetAppend(value); }
    std::int32_t GetLRecl() override { return Current().LRecl(); }
    void SetLRecl(std::int32_t value) override { Current().SetLRecl(value); }
    std::int32_t GetBlkSize() override { return Current().BlkSize(); }
    void SetBlkSize(std::int32_t value) override { Current().SetBlkSize(value); }
    orvlib::TxUnits GetUnits() override { return static_cast<orvlib::TxUnits>(Current().Units()); }
    void SetUnits(orvlib::TxUnits value) override;
    std::int32_t GetPrimSpace() override { return Current().PrimSpace(); }
    void SetPrimSpace(std::int32_t value) override { Current().SetPrimSpace(value); }
    std::int32_t GetSecSpace() override { return Current().SecSpace(); }
    void SetSecSpace(std::int32_t value) override { Current().SetSecSpace(value); }
    orvlib::TxFtDirection GetDirection() override { return static_cast<orvlib::TxFtDirection>(Current().Direction()); }
    void SetDirection(orvlib::TxFtDirection value) override;
    std::string GetFtCommand() override { return Current().FtCommand(); }
    void SetFtCommand(const std::string& value) override { Current().SetFtCommand(value); }
    std::string GetHostFileName() override { return Current().HostFileName(); }
    void SetHostFileName(const std::string& value) override { Current().SetHostFileName(value); }
    std::string GetLocalFilename() override { return Current().LocalFilename(); }
    void SetLocalFilename(const std::string& value) override { Current().SetLocalFilename(value); }
    std::int32_t GetTimeOut() override { return Current().TimeOut(); }
    void SetTimeOut(std::int32_t value) override { Current().SetTimeOut(value); }

    void Run() override;
    void Receive() override;
    void Send() override;
    void SetTelnetControl(const com::Variant& value) override;
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    orvlib::TxFtMode GetFtMode() override { return static_cast<orvlib::TxFtMode>(Current().FtMode()); }
    // Before the host took the command: "can't start." and OnAborting; a running transfer is
    // aborted towards the host at its next request.
    void Abort() override { Current().Abort(); }
    void SetProfilesControl(const com::Variant& value) override;

    // A new IStream at the start of the control's memory, whether UseStream is on or not.
    com::ComPtr<com::IUnknown> GetStream() override;
    // Accepted and ignored: the control keeps its own memory.
    void SetStream(const com::ComPtr<com::IUnknown>&) override {}
    bool GetUseStream() override { return m_useStream; }
    // Empties the memory; on: transfers use it, off: LocalFilename again.
    void SetUseStream(bool value) override;
    // The whole memory, each byte one character; empty while UseStream is off.
    std::string GetText() override;
    // The memory becomes exactly these bytes; ignored while UseStream is off.
    void SetText(const std::string& value) override;
    bool GetBinary() override { return Current().Binary(); }
    void SetBinary(bool value) override { Current().SetBinary(value); }

private:
    // The engine's Run; a transfer that ended with a message is no failure of the call.
    void RunOne(void (TOrvIndFile::*run)(const std::string&));

    std::shared_ptr<EventRelay> m_relay;
    std::shared_ptr<com::MemoryBuffer> m_memory = std::make_shared<com::MemoryBuffer>();
    std::unique_ptr<com::MemoryBufferStream> m_memoryStream = std::make_unique<com::MemoryBufferStream>(m_memory);
    bool m_useStream = false;
};

}  // namespace orv::activex
