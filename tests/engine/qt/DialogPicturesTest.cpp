// A picture of each dialog, kept in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>

#include "engine/qt/FrmAbout.h"
#include "engine/qt/FrmSecurity.h"
#include "engine/qt/OrvCertificateFrm.h"
#include "engine/qt/OrvConnDlg.h"
#include "engine/qt/OrvPasswordFrm.h"
#include "engine/qt/SessionKinds.h"
#include "engine/session/OrvTelnet.h"

namespace orv {
namespace {

// Shows the widget, grabs it into the build folder and checks that a picture was written.
void Keep(QWidget& widget, const char* name) {
    widget.show();
    // Pending events run before the grab, so that the layout and painting triggered by show are
    // not left waiting.
    QApplication::processEvents();
    const QImage picture = widget.grab().toImage();
    const QString file = QStringLiteral(QT_TESTCASE_BUILDDIR "/") + QString::fromLatin1(name);
    EXPECT_TRUE(picture.save(file, "PNG")) << name;
    // A null image has width 0, so this also catches a grab that produced nothing.
    EXPECT_GT(picture.width(), 100) << name;
    widget.hide();
}

TEST(DialogPicturesTest, EachDialogIsKeptAsAPicture) {
    for (const char* type : {"TN3270", "TN5250"}) {
        // The session is declared before the dialog and so is destroyed after it; the dialog is
        // given only a raw pointer to it.
        const auto session = SessionKinds::Make(type);
        ASSERT_NE(nullptr, session);
        session->SetConnectionString("host.example;DEV=LU01");
        TOrvConnDlg dialog;
        dialog.SetSession(session.get());
        // The std::string makes this a comparison of text and not of two pointers.
        Keep(dialog, type == std::string("TN3270") ? "conn-dialog-3270.png" : "conn-dialog-5250.png");
    }
    TfrmSecurity security;
    security.SetValues("JOE", "secret");
    Keep(security, "conn-security.png");
    TfrmAbout about;
    // The timer has to be set before Execute, which blocks until the box closes; Keep then runs
    // from inside the event loop of the box.
    QTimer::singleShot(100, &about, [&] { Keep(about, "conn-about.png"); });  // hiding it ends Execute
    about.Execute();
    TOrvCertificateFrm certificate;
    certificate.SetIssuedTo("/O=Orv Test/CN=tn.host");
    certificate.SetIssuedBy("/O=Orv Test/CN=Orv Test CA");
    certificate.SetValidity(std::chrono::system_clock::now(), std::chrono::system_clock::now() + std::chrono::hours(720));
    // The two faults differ in their flag, so the picture shows both kinds.
    certificate.AddFault({"unable to get local issuer certificate", false});
    certificate.AddFault({"certificate has expired", true});
    Keep(certificate, "conn-certificate.png");
    TOrvPasswordFrm password;
    // The edit is looked up by its object name, so renaming it in the form makes findChild return
    // null and this line crash.
    password.findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(QStringLiteral("secret"));
    Keep(password, "conn-password.png");
}

}  // namespace
}  // namespace orv
