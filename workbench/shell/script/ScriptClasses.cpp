#include "workbench/shell/script/ScriptClasses.h"

#include <mutex>

#include "automation/transfer/OrvIndFile.h"
#include "engine/fields/OrvField.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/OrvSync.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "workbench/shell/script/ActiveShell.h"

namespace orv::script {

namespace {

void RegisterSessions() {
    ScriptClassBuilder<TOrvSync>("TOrvSync", "TComponent")
        .Integer("WaitTimeout", [](TOrvSync& s) { return s.WaitTimeout(); },
                 [](TOrvSync& s, std::int32_t v) { s.SetWaitTimeout(v); })
        .Integer("EmptyScreenDelay", [](TOrvSync& s) { return s.EmptyScreenDelay(); },
                 [](TOrvSync& s, std::int32_t v) { s.SetEmptyScreenDelay(v); })
        .Object("OrvCom", [](TOrvSync& s) { return ScriptRef::Of(s.OrvCom()); })
        .Object("OrvTrace", [](TOrvSync& s) { return ScriptRef::Of(dynamic_cast<Component*>(s.OrvTrace())); })
        .Register();

    ScriptClassBuilder<TOrvComApi>("TOrvComApi", "TComponent")
        .String("SubKey", [](TOrvComApi& s) { return s.GetSubKey(); },
                [](TOrvComApi& s, const std::string& v) { s.SetSubKey(v); })
        .String("CodePage", [](TOrvComApi& s) { return s.CodePage(); },
                [](TOrvComApi& s, const std::string& v) { s.SetCodePage(v); })
        .Object("OrvProfiles", [](TOrvComApi& s) { return ScriptRef::Of(s.OrvProfiles()); })
        .Register();

    ScriptClassBuilder<TOrvTelnet>("TOrvTelnet", "TOrvComApi")
        .Boolean("KeepAlive", [](TOrvTelnet& s) { return s.KeepAlive(); },
                 [](TOrvTelnet& s, bool v) { s.SetKeepAlive(v); })
        .Boolean("Extended", [](TOrvTelnet& s) { return s.Extended(); }, [](TOrvTelnet& s, bool v) { s.SetExtended(v); })
        .Boolean("Debug", [](TOrvTelnet& s) { return s.Debug(); }, [](TOrvTelnet& s, bool v) { s.SetDebug(v); })
        .String("DebugDir", [](TOrvTelnet& s) { return s.DebugDir(); },
                [](TOrvTelnet& s, const std::string& v) { s.SetDebugDir(v); })
        .Integer("XLockDelay", [](TOrvTelnet& s) { return s.XLockDelay(); },
                 [](TOrvTelnet& s, std::int32_t v) { s.SetXLockDelay(v); })
        .Register();

    ScriptClassBuilder<TOrv3270E>("TOrv3270E", "TOrvTelnet")
        .Enumeration("TerminalType",
                     {"tt3278m2", "tt3278m2E", "tt3278m3", "tt3278m3E", "tt3278m4", "tt3278m4E", "tt3278m5", "tt3278m5E"},
                     [](TOrv3270E& s) { return s.TerminalType(); },
                     [](TOrv3270E& s, TOrv3270TerminalType v) { s.SetTerminalType(v); })
        .Register();

    ScriptClassBuilder<TOrv5250>("TOrv5250", "TOrvTelnet")
        .Enumeration("TerminalType",
                     {"tt5211m2", "tt3179m2", "tt3477mFC", "tt3180m2", "tt3477mFG", "tt3196mA1", "tt5292m2", "tt5291m1",
                      "tt5251m11"},
                     [](TOrv5250& s) { return s.TerminalType(); },
                     [](TOrv5250& s, TOrv5250TerminalType v) { s.SetTerminalType(v); })
        .Register();
}

void RegisterTransfer() {
    using F = TOrvIndFile;
    ScriptClassBuilder<F>("TOrvIndFile", "TComponent")
        .Object("OrvCom", [](F& f) { return ScriptRef::Of(f.OrvCom()); })
        .Object("OrvProfiles", [](F& f) { return ScriptRef::Of(f.OrvProfiles()); })
        .String("SubKey", [](F& f) { return f.SubKey(); }, [](F& f, const std::string& v) { f.SetSubKey(v); })
        .String("FtCommand", [](F& f) { return f.FtCommand(); }, [](F& f, const std::string& v) { f.SetFtCommand(v); })
        .Enumeration("Direction", {"ftSend", "ftReceive"}, [](F& f) { return f.Direction(); },
                     [](F& f, TFtDirection v) { f.SetDirection(v); })
        .String("HostFileName", [](F& f) { return f.HostFileName(); },
                [](F& f, const std::string& v) { f.SetHostFileName(v); })
        .String("LocalFilename", [](F& f) { return f.LocalFilename(); },
                [](F& f, const std::string& v) { f.SetLocalFilename(v); })
        .Enumeration("HostKind", {"hVM", "hTSO", "hCics"}, [](F& f) { return f.HostKind(); },
                     [](F& f, THostKind v) { f.SetHostKind(v); })
        .Boolean("Ascii", [](F& f) { return f.Ascii(); }, [](F& f, bool v) { f.SetAscii(v); })
        .Boolean("Binary", [](F& f) { return f.Binary(); }, [](F& f, bool v) { f.SetBinary(v); })
        .Boolean("CrLf", [](F& f) { return f.CrLf(); }, [](F& f, bool v) { f.SetCrLf(v); })
        .Boolean("Append", [](F& f) { return f.Append(); }, [](F& f, bool v) { f.SetAppend(v); })
        .Enumeration("Recfm", {"rfDefault", "rfFixed", "rfVariable", "rfUndefined"}, [](F& f) { return f.Recfm(); },
                     [](F& f, TRecordFmt v) { f.SetRecfm(v); })
        .Integer("LRecl", [](F& f) { return f.LRecl(); }, [](F& f, std::int32_t v) { f.SetLRecl(v); })
        .Integer("BlkSize", [](F& f) { return f.BlkSize(); }, [](F& f, std::int32_t v) { f.SetBlkSize(v); })
        .Integer("PrimSpace", [](F& f) { return f.PrimSpace(); }, [](F& f, std::int32_t v) { f.SetPrimSpace(v); })
        .Integer("SecSpace", [](F& f) { return f.SecSpace(); }, [](F& f, std::int32_t v) { f.SetSecSpace(v); })
        .Enumeration("Units", {"uDefault", "uTracks", "uCylinders", "uAvBlock"}, [](F& f) { return f.Units(); },
                     [](F& f, TUnits v) { f.SetUnits(v); })
        .Integer("TimeOut", [](F& f) { return f.TimeOut(); }, [](F& f, std::int32_t v) { f.SetTimeOut(v); })
        .Integer("BufSize", [](F& f) { return f.BufSize(); }, [](F& f, std::int32_t v) { f.SetBufSize(v); })
        .Boolean("RemapCharset", [](F& f) { return f.RemapCharset(); }, [](F& f, bool v) { f.SetRemapCharset(v); })
        .Boolean("ShowEditor", [](F& f) { return f.ShowEditor(); }, [](F& f, bool v) { f.SetShowEditor(v); })
        .Boolean("ShowDialog", [](F& f) { return f.ShowDialog(); }, [](F& f, bool v) { f.SetShowDialog(v); })
        .Boolean("IssueClear", [](F& f) { return f.IssueClear(); }, [](F& f, bool v) { f.SetIssueClear(v); })
        .String("HostCodePage", [](F& f) { return f.HostCodePage(); },
                [](F& f, const std::string& v) { f.SetHostCodePage(v); })
        .String("PcCodePage", [](F& f) { return f.PcCodePage(); }, [](F& f, const std::string& v) { f.SetPcCodePage(v); })
        .String("FtName", [](F& f) { return f.FtName(); }, [](F& f, const std::string& v) { f.SetFtName(v); })
        .Register();
}

void RegisterField() {
    ScriptClassBuilder<TOrvField>("TOrvField", "TPersistent")
        .Integer("Row", [](TOrvField& f) { return f.Row(); })
        .Integer("Col", [](TOrvField& f) { return f.Col(); })
        .Integer("Len", [](TOrvField& f) { return f.Len(); })
        .String("Data", [](TOrvField& f) { return f.GetData(); }, [](TOrvField& f, const std::string& v) { f.SetData(v); })
        .String("Name", [](TOrvField& f) { return f.GetName(); })
        .Register();
}

}  // namespace

void RegisterScriptClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStandardTypeInfo();
        RegisterSessions();
        RegisterTransfer();
        RegisterField();
    });
}

}  // namespace orv::script
