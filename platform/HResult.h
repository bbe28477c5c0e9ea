#pragma once
// 32-bit result codes of the storage system, the object runtime and calls by name, with their
// standard values, and their message texts. Negative values are failures.
#include <cstdint>
#include <string>

namespace orv {

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t value) { return static_cast<HRESULT>(value); }
constexpr bool Succeeded(HRESULT code) { return code >= 0; }
constexpr bool Failed(HRESULT code) { return code < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);

// Object runtime: classes, registration, apartments, connection points.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT CLASS_E_NOTLICENSED = MakeHResult(0x80040112);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHResult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHResult(0x80040202);
inline constexpr HRESULT CONNECT_E_OVERRIDDEN = MakeHResult(0x80040203);
inline constexpr HRESULT RPC_E_CHANGED_MODE = MakeHResult(0x80010106);
inline constexpr HRESULT RPC_E_WRONG_THREAD = MakeHResult(0x8001010E);

// Calls by name and type information.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHResult(0x8002000C);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHResult(0x8002000F);
inline constexpr HRESULT DISP_E_BADCALLEE = MakeHResult(0x80020010);
inline constexpr HRESULT DISP_E_NOTACOLLECTION = MakeHResult(0x80020011);
inline constexpr HRESULT DISP_E_DIVBYZERO = MakeHResult(0x80020012);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHResult(0x8002802B);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeHResult(0x8002801D);

// Errors of controls: an index or name that does not resolve, and a property that cannot
// take the value (a linked control of the wrong kind).
inline constexpr HRESULT CTL_E_INVALIDPROPERTYARRAYINDEX = MakeHResult(0x800A017D);
inline constexpr HRESULT CTL_E_SETNOTSUPPORTED = MakeHResult(0x800A017F);

inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = MakeHResult(0x80030003);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHResult(0x80030004);
inline constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHANDLE = MakeHResult(0x80030006);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHResult(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009);
inline constexpr HRESULT STG_E_NOMOREFILES = MakeHResult(0x80030012);
inline constexpr HRESULT STG_E_DISKISWRITEPROTECTED = MakeHResult(0x80030013);
inline constexpr HRESULT STG_E_SEEKERROR = MakeHResult(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = MakeHResult(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = MakeHResult(0x8003001E);
inline constexpr HRESULT STG_E_SHAREVIOLATION = MakeHResult(0x80030020);
inline constexpr HRESULT STG_E_LOCKVIOLATION = MakeHResult(0x80030021);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070);
inline constexpr HRESULT STG_E_INVALIDHEADER = MakeHResult(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = MakeHResult(0x800300FC);
inline constexpr HRESULT STG_E_UNKNOWN = MakeHResult(0x800300FD);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHResult(0x800300FE);
inline constexpr HRESULT STG_E_INVALIDFLAG = MakeHResult(0x800300FF);
inline constexpr HRESULT STG_E_INUSE = MakeHResult(0x80030100);
inline constexpr HRESULT STG_E_REVERTED = MakeHResult(0x80030102);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHResult(0x80030109);
inline constexpr HRESULT STG_E_DOCFILETOOLARGE = MakeHResult(0x80030111);

// The system's message text of a code, without the final period; "%1" stands where the
// system would name the file or element. Empty for a code the system has no text for.
std::string HResultText(HRESULT code);

}  // namespace orv
