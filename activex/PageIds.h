#pragma once
// The library's property pages, which its controls name when a container asks (kPages of a
// control class). The class table lists the same identifiers as its page rows.
#include "platform/com/ComTypes.h"

namespace orv::activex {

// "Keyboard Mapping", named by OrvXAidHook.
inline constexpr com::CLSID kAidHookPage =
    com::MakeGuid(0x633DA05B, 0x3C57, 0x4844, 0xB3, 0xF5, 0x8D, 0x29, 0x9A, 0x5C, 0xA3, 0xB5);
// "Connection Setting", named by ORV3270X and ORV5250X.
inline constexpr com::CLSID kConnectionPage =
    com::MakeGuid(0x1A096DC0, 0x0E2F, 0x4123, 0xA1, 0x44, 0xFB, 0xB0, 0x21, 0xC4, 0x23, 0x5E);
// The printer editor, named by Orv3287X.
inline constexpr com::CLSID kPrinterPage3287 =
    com::MakeGuid(0x67B7DB9E, 0xEC8E, 0x42DF, 0x8B, 0x78, 0x60, 0xFB, 0x00, 0xAF, 0x5A, 0x8D);
// The printer editor, named by Orv3812X.
inline constexpr com::CLSID kPrinterPage3812 =
    com::MakeGuid(0x406FA8C8, 0x1B98, 0x4813, 0x89, 0xEB, 0x85, 0x36, 0x0B, 0x97, 0x55, 0xF2);
// "Screen Settings", named by OrvXEmulator.
inline constexpr com::CLSID kEmulatorPage =
    com::MakeGuid(0xA27D1FF2, 0xBF53, 0x463E, 0xAE, 0x84, 0xFD, 0x9A, 0x3E, 0xF1, 0xBD, 0x4A);
// "Hot Spots Settings", named by OrvXHotSpots.
inline constexpr com::CLSID kHotSpotsPage =
    com::MakeGuid(0x530EB99C, 0x3736, 0x4483, 0xB1, 0x99, 0x1E, 0x67, 0x8E, 0x5A, 0x5C, 0x93);
// The LPD queue printer, named by OrvXLPD.
inline constexpr com::CLSID kLpdPrinterPage =
    com::MakeGuid(0x89FDED18, 0xE80A, 0x4E23, 0xBA, 0x1D, 0x2B, 0xCC, 0x71, 0xDE, 0x53, 0xAD);

inline constexpr com::CLSID kPageIds[] = {kAidHookPage,  kConnectionPage, kPrinterPage3287, kPrinterPage3812,
                                          kEmulatorPage, kHotSpotsPage,   kLpdPrinterPage};

}  // namespace orv::activex
