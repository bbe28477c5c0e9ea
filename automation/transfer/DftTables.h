#pragma once
// The fixed ASCII and EBCDIC tables of DFT transfers: what a host's IND$FILE program uses for
// ASCII data, so that RemapCharset can re-map between them and the session's own code page.
#include "engine/codepage/OrvCodePageData.h"

namespace orv {

// Entry a: the EBCDIC byte the host makes of ASCII byte a (used for data from the host).
extern const TranslationTable AsciiToEbcdicStd;
// Entry e: the ASCII byte the host makes of EBCDIC byte e (used for data to the host).
extern const TranslationTable EbcdicToAsciiStd;

}  // namespace orv
