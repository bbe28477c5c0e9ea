#pragma once
// Share modes of open files, between processes and between opens in one process, kept as
// open-file-description byte-range locks past the end of the file: one byte each for
// "opened with read access", "with write access", "denies read" and "denies write". An
// open holds shared locks on the bytes that describe it; another open tests for them.
// The locks go when the descriptor is closed.
#include "platform/HResult.h"
#include "platform/StorageMode.h"

namespace orv {

class FileShareLock final {
public:
    // Takes the locks of an open on fd, a descriptor of an existing file opened for
    // reading. STG_E_SHAREVIOLATION when an open of the file by another descriptor
    // conflicts: it denies an access this one asks for, or holds an access this one denies.
    // The test and the taking are one step for every process that uses this class.
    static HRESULT Acquire(int fd, const StorageAccess& access);

    // Takes the locks on a file no other process can see yet (a replacement before it is
    // renamed into place), so that it is protected from the moment it appears.
    static HRESULT Hold(int fd, const StorageAccess& access);
};

}  // namespace orv
