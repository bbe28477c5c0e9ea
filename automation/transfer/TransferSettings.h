#pragma once
// The settings of one transfer, as TOrvIndFile's properties show them, and the command they
// make. Fields carry the property names, so the component and the stored definitions copy
// them one to one. The host code page sits behind a setter, because the translation tables
// the exchanges use are built from it.
//
// Threads: the owning thread changes the settings, and only while no transfer runs, except
// BufSize and RemapCharset, which the reader thread reads while one runs; those two are atomic.
#include "engine/codepage/OrvCodePageData.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace orv {

enum TFtState : std::uint8_t { stNone = 0, stAwaitAck = 1, stRunning = 2, stAbortWait = 3, stAbortSent = 4, stCompleted = 5 };
enum TFtDirection : std::uint8_t { ftSend = 0, ftReceive = 1 };
enum THostKind : std::uint8_t { hVM = 0, hTSO = 1, hCics = 2 };
enum TRecordFmt : std::uint8_t { rfDefault = 0, rfFixed = 1, rfVariable = 2, rfUndefined = 3 };
enum TUnits : std::uint8_t { uDefault = 0, uTracks = 1, uCylinders = 2, uAvBlock = 3 };

struct TransferSettings {
    static constexpr int kMinBufSize = 1024;
    static constexpr int kMaxBufSize = 16384;

    TransferSettings() { SetHostCodePage(HostCodePage()); }
    TransferSettings(const TransferSettings&) = delete;
    TransferSettings& operator=(const TransferSettings&) = delete;

    std::string FtCommand = "IND$FILE";
    TFtDirection Direction = ftSend;
    std::string HostFileName;
    std::string LocalFilename;
    THostKind HostKind = hVM;
    bool Ascii = true;  // Ascii and Binary exclude each other through the component's setters only
    bool Binary = false;
    bool CrLf = true;
    bool Append = false;
    TRecordFmt Recfm = rfFixed;
    int LRecl = 80;
    int BlkSize = 0;
    int PrimSpace = 0;
    int SecSpace = 0;
    TUnits Units = uDefault;
    int TimeOut = 30;  // seconds
    std::atomic<int> BufSize{kMaxBufSize};
    std::atomic<bool> RemapCharset{false};
    bool ShowEditor = true;
    bool ShowDialog = true;
    bool IssueClear = false;
    std::string PcCodePage = "United States [CP037/2]";

    const std::string& HostCodePage() const { return m_hostCodePage; }
    // Rebuilds both tables; a name no table knows leaves them as the identity.
    void SetHostCodePage(std::string name);
    const TranslationTable& DisplayToEbcdic() const { return m_displayToEbcdic; }
    const TranslationTable& EbcdicToDisplay() const { return m_ebcdicToDisplay; }

    // The options of the command (leading blank included), and the command for params
    // (empty: the options); see TOrvIndFile.
    std::string BuildParams() const;
    std::string CommandText(const std::string& params) const;

private:
    std::string m_hostCodePage = "United States [CP037/2]";
    TranslationTable m_displayToEbcdic{};
    TranslationTable m_ebcdicToDisplay{};
};

}  // namespace orv
