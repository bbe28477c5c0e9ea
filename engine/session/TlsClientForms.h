#pragma once
// The TLS client host of a session (ITlsClientHost.h): the certificate form and the
// client-key password form the UI hooks in. A form runs on the main thread while the reader
// waits, counted by the session's NotificationHandoff, so that a Close made inside it does
// not wait for that reader. Without a form the decision is HeadlessTlsClientHost's (a fault
// not accepted refuses; no password is asked). What the handshake learnt of the host is
// stored before the certificate form runs, so that the form can show it.
//
// Threads: the forms are set on the owner thread while not connected; the ITlsClientHost
// calls come from the reader's thread.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/log/IOrvSessionLog.h"
#include "engine/net/ITlsClientHost.h"
#include "engine/net/TlsResultsStore.h"
#include "engine/session/ITlsFormsHost.h"
#include "engine/session/NotificationHandoff.h"
#include "engine/session/PromptClock.h"

namespace orv {

class TlsClientForms final : public ITlsClientHost {
public:
    // Every reference outlives the forms.
    TlsClientForms(ITlsFormsHost& host, NotificationHandoff& handoff, IOrvSessionLog& log, TlsResultsStore& results,
                   PromptClock& prompts)
        : m_host(host), m_handoff(handoff), m_log(log), m_results(results), m_prompts(prompts) {}

    // Each form is called with `session`; an empty form removes the one set.
    template <class Session>
    void SetCertificateForm(std::function<bool(Session&)> form, Session& session) {
        m_certificateForm = form ? [form = std::move(form), &session] { return form(session); } : CertificateForm();
    }
    template <class Session>
    void SetPasswordForm(std::function<std::optional<std::string>(Session&)> form, Session& session) {
        m_passwordForm = form ? [form = std::move(form), &session] { return form(session); } : PasswordForm();
    }

    // True: proceed with the connection; false when the form raised or the session goes.
    bool AcceptCertificate(const TlsResults& results) override;
    // None: cancelled, the form raised, or the session goes.
    std::optional<std::string> AskPassword() override;
    void WriteLog(int level, const std::string& text) override { m_host.WriteLog(level, text); }
    void LogValues(int level, std::string_view title, std::span<const LogParam> values) override {
        m_host.LogValues(level, title, values);
    }

private:
    using CertificateForm = std::function<bool()>;
    using PasswordForm = std::function<std::optional<std::string>()>;

    template <class R>
    R RunForReader(const std::function<R()>& form, R fallback);

    ITlsFormsHost& m_host;
    NotificationHandoff& m_handoff;
    IOrvSessionLog& m_log;
    TlsResultsStore& m_results;
    PromptClock& m_prompts;  // each form's time, which the connect wait does not count
    CertificateForm m_certificateForm;
    PasswordForm m_passwordForm;
};

}  // namespace orv
