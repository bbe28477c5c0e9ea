#pragma once
// The connection string: one line holding a session's settings, the host followed by
// ";"-separated KEY=VALUE pairs. This file knows the syntax and the keys; the pairs are
// applied to a session's settings and the string built back from them in
// engine/session/TelnetConnectionString.h.
//
// Syntax: the host is the text before the first ";". Every segment between ";" characters
// whose start matches a key of the dialect (the whole key, "=" included, any letter case)
// is a pair; other segments are ignored, and so is the host segment unless it matches a
// key. Values cannot hold ";". Keys marked trimmed lose the blanks in front of their value,
// and at its end when the pair is the last one; the others take the value as it stands.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The two display sessions read a few keys differently and know a few of their own. The
// 3287 printer knows only TBL, CP, DBG, TRM, PORT, DEV, EXT and the gateway keys, and trims
// every value at both ends but those of PORT and GWPORT. The 3812 printer reads the
// printer's keys the same way, and its own keys of kPrinter3812Keys besides.
enum class ConnectionDialect : std::uint8_t { Tn3270, Tn5250, Tn3287, Tn3812 };

enum class ConnectionKey : std::uint8_t {
    Tbl,
    Cp,
    Host,
    Ka,
    Dbg,
    Trm,
    Port,
    Dev,
    DeviceName,
    Suffix,
    HllApiAuto,
    HllApiShortName,
    Ext,
    Gwe,
    GwIp,
    GwPort,
    GwUsr,
    GwPwd,
    Ssl,
    SslMethod,
    SslDisplayCert,
    SslSelfSigned,
    SslExpired,
    SslNotYetValid,
    SslInvalid,
    SslInvalidCA,
    SslCertFile,
    SslCertKeyFile,
    SslPassword,
    AutoConnect,
    HotSpotList,
    ScreenStyle,
    KbdProfile,
    WrapperList,
    Usr,
    Pwd,
    WtdReplInvalidCharWithNull,
    MsgQName,
    MsgQLib,
    WscstLib,
    MfrTypMdl,
    PprSrc1,
    Envelope,
};

enum class ConnectionKeyTrim : std::uint8_t { Never, Always, In3270 };
enum class ConnectionKeyScope : std::uint8_t { Both, Only3270, Only5250 };

struct ConnectionKeyRow {
    std::string_view text;  // "=" included
    ConnectionKey key;
    ConnectionKeyTrim trim;
    ConnectionKeyScope scope;
};

namespace detail {
using T = ConnectionKeyTrim;
using S = ConnectionKeyScope;
using K = ConnectionKey;
}  // namespace detail

inline constexpr std::array<ConnectionKeyRow, 37> kConnectionKeys{{
    {"TBL=", detail::K::Tbl, detail::T::Never, detail::S::Both},
    {"CP=", detail::K::Cp, detail::T::Never, detail::S::Both},
    {"HOST=", detail::K::Host, detail::T::Never, detail::S::Both},
    {"KA=", detail::K::Ka, detail::T::Never, detail::S::Both},
    {"DBG=", detail::K::Dbg, detail::T::Never, detail::S::Both},
    {"TRM=", detail::K::Trm, detail::T::Never, detail::S::Both},
    {"PORT=", detail::K::Port, detail::T::Never, detail::S::Both},
    {"DEV=", detail::K::Dev, detail::T::Always, detail::S::Both},
    {"DEVICENAME=", detail::K::DeviceName, detail::T::Always, detail::S::Both},
    {"SUFFIX=", detail::K::Suffix, detail::T::Always, detail::S::Both},
    {"HLLAPI_AUTO=", detail::K::HllApiAuto, detail::T::Always, detail::S::Both},
    {"HLLAPI_SHORTNAME=", detail::K::HllApiShortName, detail::T::Always, detail::S::Both},
    {"EXT=", detail::K::Ext, detail::T::In3270, detail::S::Both},
    {"GWE=", detail::K::Gwe, detail::T::In3270, detail::S::Only3270},
    {"GWIP=", detail::K::GwIp, detail::T::Always, detail::S::Both},
    {"GWPORT=", detail::K::GwPort, detail::T::Never, detail::S::Both},
    {"GWUSR=", detail::K::GwUsr, detail::T::Always, detail::S::Both},
    {"GWPWD=", detail::K::GwPwd, detail::T::Always, detail::S::Both},
    {"SSL=", detail::K::Ssl, detail::T::Always, detail::S::Both},
    {"SSLMethod=", detail::K::SslMethod, detail::T::Never, detail::S::Both},
    {"SSLDisplayCert=", detail::K::SslDisplayCert, detail::T::Never, detail::S::Both},
    {"SSLSelfSigned=", detail::K::SslSelfSigned, detail::T::Never, detail::S::Both},
    {"SSLExpired=", detail::K::SslExpired, detail::T::Never, detail::S::Both},
    {"SSLNotYetValid=", detail::K::SslNotYetValid, detail::T::Never, detail::S::Both},
    {"SSLInvalid=", detail::K::SslInvalid, detail::T::Never, detail::S::Both},
    {"SSLInvalidCA=", detail::K::SslInvalidCA, detail::T::Never, detail::S::Both},
    {"SSLCertFile=", detail::K::SslCertFile, detail::T::Never, detail::S::Both},
    {"SSLCertKeyFile=", detail::K::SslCertKeyFile, detail::T::Never, detail::S::Both},
    {"SSLPassword=", detail::K::SslPassword, detail::T::Never, detail::S::Both},
    {"AUTOCONNECT=", detail::K::AutoConnect, detail::T::Always, detail::S::Both},
    {"HOTSPOTLIST=", detail::K::HotSpotList, detail::T::Always, detail::S::Both},
    {"SCREENSTYLE=", detail::K::ScreenStyle, detail::T::Always, detail::S::Both},
    {"KBDPROFILE=", detail::K::KbdProfile, detail::T::Always, detail::S::Both},
    {"WRAPPERLIST=", detail::K::WrapperList, detail::T::Always, detail::S::Both},
    {"USR=", detail::K::Usr, detail::T::Always, detail::S::Only5250},
    {"PWD=", detail::K::Pwd, detail::T::Always, detail::S::Only5250},
    {"WTDReplInvalidCharWithNull=", detail::K::WtdReplInvalidCharWithNull, detail::T::Never, detail::S::Only5250},
}};

// The 3812 printer's own keys, known in its dialect only.
inline constexpr std::array<ConnectionKeyRow, 6> kPrinter3812Keys{{
    {"MSGQNAME=", detail::K::MsgQName, detail::T::Always, detail::S::Both},
    {"MSGQLIB=", detail::K::MsgQLib, detail::T::Always, detail::S::Both},
    {"WSCSTLIB=", detail::K::WscstLib, detail::T::Always, detail::S::Both},
    {"MFRTYPMDL=", detail::K::MfrTypMdl, detail::T::Always, detail::S::Both},
    {"PPRSRC1=", detail::K::PprSrc1, detail::T::Always, detail::S::Both},
    {"ENVELOPE=", detail::K::Envelope, detail::T::Always, detail::S::Both},
}};

struct ConnectionPair {
    ConnectionKey key;
    std::string value;

    bool operator==(const ConnectionPair&) const = default;
};

struct ParsedConnectionString {
    std::string host;                  // the text before the first ";"
    bool hostIsPair = false;           // the host segment matched a key: it is pairs[0]
    std::vector<ConnectionPair> pairs;  // in the order of the text
};

ParsedConnectionString ParseConnectionString(std::string_view text, ConnectionDialect dialect);

// The row of a segment's key in the dialect; null when the segment starts with none.
const ConnectionKeyRow* MatchConnectionKey(std::string_view segment, ConnectionDialect dialect);

// The text as a profile store keeps it: the values of "PWD=" and "GWPWD=" pairs protected
// (PasswordProtection.h), everything else byte for byte as given. Empty values stay empty.
std::string ProtectConnectionStringPasswords(std::string_view text);
// The stored text back: protected "PWD=" and "GWPWD=" values unprotected; values stored in
// clear read as they stand.
std::string UnprotectConnectionStringPasswords(std::string_view text);

}  // namespace orv
