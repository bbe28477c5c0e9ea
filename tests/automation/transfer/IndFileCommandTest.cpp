// The IND$FILE command the component types: options from the settings for each host kind and
// direction, a caller's parameters, and the "@" doubling of the key string.
#include "automation/transfer/OrvIndFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orv {
namespace {

// Cases start from a new component with only the host file name set, so set holds just what
// differs from the constructor's settings.
struct ParamsCase {
    const char* name;
    std::function<void(TOrvIndFile&)> set;
    const char* command;
};

TEST(IndFileCommandTest, BuildParamsPerHostKindAndDirection) {
    // VM and CICS put the options in one pair of parentheses and end with a blank; TSO takes them
    // bare, with values in parentheses of their own. When no option is left, the VM command ends
    // at the file name without parentheses.
    const ParamsCase cases[] = {
        {"VM send, defaults", [](TOrvIndFile&) {}, "IND$FILE PUT FILE A (ASCII CRLF RECFM F LRECL 80 ) "},
        {"VM receive", [](TOrvIndFile& f) { f.SetDirection(ftReceive); }, "IND$FILE GET FILE A (ASCII CRLF ) "},
        {"VM variable, append",
         [](TOrvIndFile& f) {
             f.SetRecfm(rfVariable);
             f.SetAppend(true);
         },
         "IND$FILE PUT FILE A (ASCII CRLF APPEND RECFM V LRECL 80 ) "},
        {"VM binary without length",
         [](TOrvIndFile& f) {
             f.SetBinary(true);
             // SetBinary turns ASCII off but leaves CR LF on, so without this call CRLF would stay
             // in the command.
             f.SetCrLf(false);
             f.SetRecfm(rfUndefined);
             // A record length of 0 means none is given: RECFM U stands without LRECL.
             f.SetLRecl(0);
         },
         "IND$FILE PUT FILE A (BINARY RECFM U ) "},
        {"VM no options",
         [](TOrvIndFile& f) {
             f.SetAscii(false);
             f.SetCrLf(false);
             // rfDefault drops LRECL along with RECFM, although the record length is still 80.
             f.SetRecfm(rfDefault);
         },
         "IND$FILE PUT FILE A"},
        {"TSO send, defaults", [](TOrvIndFile& f) { f.SetHostKind(hTSO); },
         "IND$FILE PUT FILE A ASCII CRLF RECFM(F) LRECL(80)"},
        {"TSO send, space and block size",
         [](TOrvIndFile& f) {
             f.SetHostKind(hTSO);
             f.SetBlkSize(800);
             f.SetPrimSpace(10);
             f.SetSecSpace(5);
             f.SetUnits(uTracks);
             // The order of the calls does not matter: the builder writes block size, space,
             // units, format and length in its own order.
             f.SetRecfm(rfVariable);
             f.SetLRecl(255);
         },
         "IND$FILE PUT FILE A ASCII CRLF BLKSIZE(800) SPACE(10,5) TRACKS RECFM(V) LRECL(255)"},
        {"TSO primary space only",
         [](TOrvIndFile& f) {
             f.SetHostKind(hTSO);
             // Without a secondary amount SPACE holds one number, SPACE(3) instead of SPACE(10,5).
             f.SetPrimSpace(3);
             f.SetUnits(uCylinders);
             f.SetRecfm(rfDefault);
         },
         "IND$FILE PUT FILE A ASCII CRLF SPACE(3) CYLINDERS"},
        {"TSO receive carries no send options",
         [](TOrvIndFile& f) {
             f.SetHostKind(hTSO);
             f.SetDirection(ftReceive);
             f.SetAppend(true);
             f.SetPrimSpace(3);
             f.SetUnits(uAvBlock);
         },
         "IND$FILE GET FILE A ASCII CRLF"},
        {"CICS send ignores the record format", [](TOrvIndFile& f) { f.SetHostKind(hCics); },
         "IND$FILE PUT FILE A (ASCII CRLF ) "},
        {"CICS receive binary",
         [](TOrvIndFile& f) {
             f.SetHostKind(hCics);
             f.SetDirection(ftReceive);
             f.SetBinary(true);
             f.SetCrLf(false);
         },
         "IND$FILE GET FILE A (BINARY ) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOrvIndFile file;
        file.SetHostFileName("FILE A");
        c.set(file);
        EXPECT_EQ(c.command, file.BuildParams());
    }
}

TEST(IndFileCommandTest, ParamsReplaceTheBuiltOptions) {
    TOrvIndFile file;
    file.SetHostFileName("IGNORED");
    file.SetFtCommand("XFER");
    // A caller's text takes the place of both the host file name and the built options; the
    // command name and the PUT or GET still come from the component.
    EXPECT_EQ("XFER PUT HOST.FILE BINARY", file.CommandText("HOST.FILE BINARY"));
    file.SetDirection(ftReceive);
    EXPECT_EQ("XFER GET HOST.FILE", file.CommandText("HOST.FILE"));
    // An empty text counts as none, so the command falls back to what BuildParams gives.
    EXPECT_EQ("XFER GET IGNORED (ASCII CRLF ) ", file.CommandText(""));
}

TEST(IndFileCommandTest, AsciiAndBinaryExcludeEachOther) {
    TOrvIndFile file;
    file.SetBinary(true);
    EXPECT_FALSE(file.Ascii());
    // Setting either flag clears the other, so the component is not left with both on by its
    // setters.
    file.SetAscii(true);
    EXPECT_FALSE(file.Binary());
    EXPECT_TRUE(file.Ascii());
}

TEST(IndFileCommandTest, DefaultsOfANewComponent) {
    TOrvIndFile file;
    EXPECT_EQ("IND$FILE", file.FtCommand());
    EXPECT_EQ("OrvIndFile", file.SubKey());
    EXPECT_EQ(ftSend, file.Direction());
    EXPECT_EQ(hVM, file.HostKind());
    EXPECT_EQ(rfFixed, file.Recfm());
    EXPECT_EQ(80, file.LRecl());
    EXPECT_EQ(30, file.TimeOut());
    EXPECT_EQ(16384, file.BufSize());
    EXPECT_EQ("United States [CP037/2]", file.HostCodePage());
    // An id is a GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(38u, file.Id().size());
    EXPECT_NE(TOrvIndFile().Id(), file.Id());
    EXPECT_EQ(stNone, file.FtState());
}

TEST(IndFileCommandTest, SetFtNameWithoutADefinitionKeepsTheName) {
    TOrvIndFile file;
    // No store is set, so nothing can be loaded. The call does not throw, and the name stays what
    // it was, here empty.
    file.SetFtName("Nightly");
    EXPECT_EQ("", file.FtName());
}

}  // namespace
}  // namespace orv
