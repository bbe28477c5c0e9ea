// The TLS forms with real peers: socat's OPENSSL-LISTEN in front of the demo host, the
// certificates from the tests' PKI. A person's answer is given by clicking the form's button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/qt/OrvCertificateFrm.h"
#include "engine/qt/OrvPasswordFrm.h"
#include "engine/qt/SessionForms.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Dispatcher.h"
#include "tests/support/FakeHost.h"
#include "tests/support/NetPeers.h"

namespace orv {
namespace {

using peers::TestPki;

// socat terminating TLS on a free port and passing the bytes to the demo host; it forks per
// connection, so the probe that finds it listening does not use up its one accept.
class TlsFront final {
public:
    TlsFront(const TestPki::Pair& server, std::uint16_t hostPort, const std::string& clientCa = {}) {
        // The port is picked before socat binds it, so a successful start is known only once the
        // listener has answered. The constructor keeps that result for Started instead of failing.
        m_port = peers::FreePort();
        std::string listen = "OPENSSL-LISTEN:" + std::to_string(m_port) +
                             ",bind=127.0.0.1,reuseaddr,fork,cert=" + server.cert + ",key=" + server.key;
        // Without a client CA socat accepts clients with no certificate. With one, it demands a
        // certificate that this CA has signed, which is how a test makes the server ask for one.
        listen += clientCa.empty() ? ",verify=0" : ",verify=1,cafile=" + clientCa;
        m_process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"socat", listen, "TCP:127.0.0.1:" + std::to_string(hostPort)});
        m_ok = peers::WaitForListener(m_port, peers::kStartLimit);
    }
    bool Started() const { return m_ok; }
    std::uint16_t Port() const { return m_port; }
    std::string Report() const { return m_process->Describe() + "\n" + m_process->Errors(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::uint16_t m_port = 0;
    bool m_ok = false;
};

// Answers the first form of type Form that shows, through answer, and remembers it did.
template <class Form>
class FormAnswer final {
public:
    // ConnectAndWait does not return until the form has been answered, so the test cannot click
    // after the call. The timer fires in the event loop that runs meanwhile and looks for the form
    // every 20 ms. The object must therefore exist before the connect starts and outlive it.
    explicit FormAnswer(std::function<void(Form&)> answer) : m_answer(std::move(answer)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* form = dynamic_cast<Form*>(widget);
                if (form == nullptr || !form->isVisible() || m_shown) continue;
                // Set before the answer runs, because the answer may process events or leave the
                // form open for a while. A later tick would otherwise answer the same form a
                // second time.
                m_shown = true;
                m_answer(*form);
            }
        });
        m_poll.start(20);
    }
    bool Shown() const { return m_shown; }

private:
    std::function<void(Form&)> m_answer;
    QTimer m_poll;
    bool m_shown = false;
};

void Click(QWidget& form, const char* button) {
    QTest::mouseClick(form.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

// Returns the first column of the fault list. A missing or hidden list gives no rows, so a caller
// that expects a fault also checks that the list is on display. The null test comes first in the
// loop condition and guards the calls after it.
std::vector<std::string> FaultRows(TOrvCertificateFrm& form) {
    std::vector<std::string> rows;
    auto* list = form.findChild<QTreeWidget*>(QStringLiteral("lvErrors"));
    for (int i = 0; list != nullptr && !list->isHidden() && i < list->topLevelItemCount(); ++i)
        rows.push_back(list->topLevelItem(i)->text(0).toStdString());
    return rows;
}

class TlsFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Done before a session exists, on the thread that runs the test, which is also the one
        // that calls ProcessPending in SignOnShown.
        Dispatcher::ClaimMainThread();
        // A failed ASSERT in SetUp keeps the test body from running, so a broken PKI or host is
        // reported with its own message and not as a failed connect.
        ASSERT_TRUE(m_pki.Ok()) << m_pki.Error();
        ASSERT_TRUE(m_host.Started()) << m_host.Report();
    }
    std::unique_ptr<TOrv3270E> Session(std::uint16_t port) {
        auto session = TOrvComApi::Make<TOrv3270E>();
        // The same loopback address that TlsFront binds, so the session always talks to the host
        // through TLS.
        session->SetHost("127.0.0.1");
        session->SetPort(port);
        session->SetSSL(true);
        SetTlsForms(*session);
        return session;
    }
    // The sign-on screen of the demo host, within the limit.
    static bool SignOnShown(TOrv3270E& session) {
        // qWaitFor keeps the event loop running between checks, and each check first runs the
        // dispatcher's pending work, so that data that has arrived can reach the screen before it
        // is read. The result is false after 10 seconds.
        return QTest::qWaitFor(
            [&] {
                Dispatcher::ProcessPending();
                return !session.IsScreenEmpty() && session.GetScreenRow(1).find("Sign On") != std::string::npos;
            },
            10000);
    }

    TestPki m_pki;
    FakeHost m_host{FakeHostScript::Demo("3270")};
};

TEST_F(TlsFormsTest, ASelfSignedHostShowsItsFaultAndProceedReachesTheSignOn) {
    const auto pair = m_pki.SelfSigned("self.host");
    ASSERT_TRUE(pair) << m_pki.Error();
    TlsFront front(*pair, m_host.Port());
    ASSERT_TRUE(front.Started()) << front.Report();
    const auto session = Session(front.Port());
    std::vector<std::string> rows;
    std::string title;
    FormAnswer<TOrvCertificateFrm> answer([&](TOrvCertificateFrm& form) {
        // The rows and the title are copied before the click, because the form closes on it and
        // must not be read after ConnectAndWait returns.
        rows = FaultRows(form);
        title = form.windowTitle().toStdString();
        Click(form, "btnProceed");
    });
    ASSERT_TRUE(session->ConnectAndWait(15000)) << session->LastErrMsg() << front.Report();
    EXPECT_TRUE(answer.Shown());
    EXPECT_EQ("SSL Certificate Information", title);
    // ASSERT, since the next lines index the first row. One row also means that the self-signed
    // certificate raised no second fault.
    ASSERT_EQ(1u, rows.size());
    // The two words are looked up apart because OpenSSL releases differ in writing "self signed"
    // or "self-signed".
    EXPECT_NE(std::string::npos, rows[0].find("self")) << rows[0];
    EXPECT_NE(std::string::npos, rows[0].find("signed")) << rows[0];
    EXPECT_TRUE(SignOnShown(*session));
    session->Disconnect();
}

// The user reads the certificate for longer than the connect time-out allows: that time is
// the user's, not the host's, so Proceed still connects.
TEST_F(TlsFormsTest, TimeInTheCertificateFormDoesNotCountAgainstTheConnectTimeOut) {
    const auto pair = m_pki.SelfSigned("self.host");
    ASSERT_TRUE(pair) << m_pki.Error();
    TlsFront front(*pair, m_host.Port());
    ASSERT_TRUE(front.Started()) << front.Report();
    const auto session = Session(front.Port());
    constexpr int kConnectTimeOutMs = 1500;
    FormAnswer<TOrvCertificateFrm> answer([](TOrvCertificateFrm& form) {
        // A coarse timer may fire 5% early, and the form would seem to close in time.
        QTimer::singleShot(3 * kConnectTimeOutMs, Qt::PreciseTimer, &form, [&form] { Click(form, "btnProceed"); });
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(session->ConnectAndWait(kConnectTimeOutMs)) << session->LastErrMsg() << front.Report();
    // Guards the premise of the test: had the form closed before the 4500 ms, the connect would
    // succeed without showing anything about the limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * kConnectTimeOutMs));
    EXPECT_TRUE(answer.Shown());
    EXPECT_TRUE(session->LastErrMsg().empty()) << session->LastErrMsg();
    EXPECT_TRUE(SignOnShown(*session));
    session->Disconnect();
}

TEST_F(TlsFormsTest, CancelFailsTheConnectWithInvalidCertificate) {
    const auto pair = m_pki.SelfSigned("self.host");
    ASSERT_TRUE(pair) << m_pki.Error();
    TlsFront front(*pair, m_host.Port());
    ASSERT_TRUE(front.Started()) << front.Report();
    const auto session = Session(front.Port());
    // Refusing the certificate makes the connect itself return false, and the reason stays
    // readable in LastErrMsg.
    FormAnswer<TOrvCertificateFrm> answer([](TOrvCertificateFrm& form) { Click(form, "btnCancel"); });
    EXPECT_FALSE(session->ConnectAndWait(15000));
    EXPECT_TRUE(answer.Shown());
    EXPECT_EQ("Invalid certificate", session->LastErrMsg());
}

TEST_F(TlsFormsTest, AServerAskingForAClientCertificateWithAPasswordAsksThePassword) {
    const auto server = m_pki.Issue("tn.host", "server");
    const auto client = m_pki.Client("client");
    ASSERT_TRUE(server && client) << m_pki.Error();
    // Passing the CA makes the front demand a client certificate, which brings the encrypted key,
    // and with it the password form, into play.
    TlsFront front(*server, m_host.Port(), m_pki.CaCert());
    ASSERT_TRUE(front.Started()) << front.Report();
    const auto session = Session(front.Port());
    // The server's certificate comes from this CA, so the session can verify it. The helper below
    // answers just the password form, and a certificate form would be left without an answer.
    session->SetSSLRootCertFile(m_pki.CaCert());
    session->SetSSLCertFile(client->pem.cert);
    session->SetSSLKeyFile(client->pem.key);
    std::string title;
    FormAnswer<TOrvPasswordFrm> answer([&](TOrvPasswordFrm& form) {
        title = form.windowTitle().toStdString();
        auto* edit = form.findChild<QLineEdit*>(QStringLiteral("edPassword"));
        EXPECT_EQ(QLineEdit::Password, edit->echoMode());
        // Typed as key strokes into the field, as a person would, before btnOk hands the password
        // on.
        QTest::keyClicks(edit, QString::fromLatin1(TestPki::kPassword));
        Click(form, "btnOk");
    });
    ASSERT_TRUE(session->ConnectAndWait(15000)) << session->LastErrMsg() << front.Report();
    EXPECT_TRUE(answer.Shown());
    EXPECT_EQ("Client Certificate", title);
    EXPECT_TRUE(SignOnShown(*session));
    session->Disconnect();
}

}  // namespace
}  // namespace orv
