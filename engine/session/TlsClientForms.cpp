/*
 * Answers the handshake's certificate and password questions by running the hooked-in form through
 * the handoff, or by asking the headless host when none is set.
 */
#include "engine/session/TlsClientForms.h"

#include "engine/net/HeadlessTlsClientHost.h"

namespace orv {

template <class R>
R TlsClientForms::RunForReader(const std::function<R()>& form, R fallback) {
    const PromptClock::Scope counted(m_prompts);
    // DispatchStopped is asked inside the handed-over call, so a stop noticed there yields the
    // fallback without running the form.
    return m_handoff.Run<R>([&] { return m_host.DispatchStopped() ? fallback : form(); }, fallback, m_log);
}

bool TlsClientForms::AcceptCertificate(const TlsResults& results) {
    m_results.Store(results);
    if (!m_certificateForm) return HeadlessTlsClientHost().AcceptCertificate(results);
    return RunForReader<bool>(m_certificateForm, false);
}

std::optional<std::string> TlsClientForms::AskPassword() {
    if (!m_passwordForm) return HeadlessTlsClientHost().AskPassword();
    return RunForReader<std::optional<std::string>>(m_passwordForm, std::nullopt);
}

}  // namespace orv
