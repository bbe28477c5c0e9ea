#pragma once
// What TlsClientForms needs of its session: whether dispatch stopped (a form is not shown
// for a session being destroyed) and the session's log for the TLS layer's lines.
//
// DispatchStopped is asked on the main thread; the log calls come from the reader's thread.
#include <span>
#include <string>
#include <string_view>

#include "engine/log/OrvLogg.h"

namespace orv {

class ITlsFormsHost {
public:
    virtual ~ITlsFormsHost() = default;

    virtual bool DispatchStopped() const = 0;
    virtual void WriteLog(int level, const std::string& text) = 0;
    virtual void LogValues(int level, std::string_view title, std::span<const LogParam> values) = 0;
};

}  // namespace orv
