#pragma once
// Names the LPD server's parts share: job states, the spool-file delete rule, the
// component's exception and its texts.
#include <cstdint>
#include <stdexcept>

namespace orv {

// Where a job stands in the protocol; the COM surface reads these numbers.
enum TxOrvLPDStatus : std::uint8_t {
    lsWaitCommand = 0,     // a new job, waiting for a command line
    lsWaitData = 1,        // receiving a data file
    lsWaitControl = 2,     // receiving a control file
    lsWaitSubCommand = 3,  // waiting for a receive-job subcommand
    lsAbortJob = 4,        // refused or aborted; final
};

// When a job's spool files go.
enum TOrvLPDDelete : std::uint8_t {
    ldYes = 0,     // at the end of every job
    ldNo = 1,      // never
    ldClient = 2,  // when the control file holds an unlink ("U") line
};

class eLPD : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kLpdRunning = "You can't change the LPD's settings while it's running";
inline constexpr const char* kLpdCantCreateFolder = "Can\xB4t create folder";
inline constexpr const char* kLpdNoServer = "The queue does't have a LPD assigned";
inline constexpr const char* kLpdQueueExists = "The queue already exists";
inline constexpr const char* kLpdDefaultQueue = "The default queue can\xB4t be removed";
inline constexpr const char* kLpdFolderQuestion =
    "The folder you selected doesn\xB4t exists. Do you want to create it?";

}  // namespace orv
