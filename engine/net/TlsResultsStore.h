#pragma once
// What the last connect learnt of the host's certificate and cipher. The reader stores it
// during the handshake while any thread may read it (a form, the COM layer, the connect
// notification's log line), so every call takes the lock. Reads hand out copies: nothing
// returned refers to the store.
#include <mutex>

#include "engine/net/TlsSettings.h"

namespace orv {

class TlsResultsStore final {
public:
    void Store(const TlsResults& results) {
        std::scoped_lock lock(m_lock);
        m_results = results;
    }

    // Each connect starts from no results.
    void Clear() { Store({}); }

    // One member, as in Get(&TlsResults::CipherText).
    template <class T>
    T Get(T TlsResults::*member) const {
        std::scoped_lock lock(m_lock);
        return m_results.*member;
    }

private:
    mutable std::mutex m_lock;
    TlsResults m_results;
};

}  // namespace orv
