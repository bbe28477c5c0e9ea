// The connection dialog offscreen, driven through its handlers with a scripted prompter and a
// real XML profile store in a test folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/profiles/OrvProfiles.h"
#include "engine/qt/FrmSecurity.h"
#include "engine/qt/OrvConnDlg.h"
#include "engine/qt/SessionKinds.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "printing/qt/PrinterSessionKinds.h"
#include "printing/tn3812/Orv3812.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

class ConnDlgTest : public ::testing::Test {
protected:
    // The printer kinds as a program with this dialog installs them.
    static void SetUpTestSuite() { InstallPrinterSessionKinds(); }

    // A missing child is reported by name with EXPECT, which does not stop the test, and the null
    // pointer is still returned, so a caller that dereferences it crashes right after the message.
    template <class T>
    T* Find(const char* name) {
        T* found = m_dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QComboBox* List(const char* name) { return Find<QComboBox>(name); }
    // isHidden asks whether the widget itself was hidden. isVisible would also need the dialog to
    // be on screen, which Open does not ask for, and would answer false for shown and hidden
    // groups alike.
    bool Shown(const char* name) { return !Find<QWidget>(name)->isHidden(); }

    void Open(TOrvTelnet& session) {
        // A second Open in one test replaces the dialog, so widget pointers taken from the first
        // one dangle and have to be looked up again.
        m_dialog = std::make_unique<TOrvConnDlg>();
        m_dialog->SetSession(&session);
    }
    std::unique_ptr<TOrv3270E> Session3270(const std::string& text) {
        auto session = TOrvComApi::Make<TOrv3270E>();
        session->SetConnectionString(text);
        return session;
    }
    // A store in the test folder holding a profile per name, "a" the last used.
    std::unique_ptr<TOrvProfiles> StoreWith(const std::vector<std::pair<std::string, std::string>>& profiles) {
        auto store = std::make_unique<TOrvProfiles>();
        store->SetFileName(m_folder.Path("profiles.xml"));
        // Each profile is written through a 3270 session of its own, with the store attached
        // before SaveProfile is called. That is why the tests later list the names under the type
        // "3270".
        for (const auto& [name, text] : profiles) {
            auto writer = TOrvComApi::Make<TOrv3270E>();
            writer->SetOrvProfiles(store.get());
            writer->SetConnectionString(text);
            writer->NewConnectionId();
            writer->SaveProfile(name);
        }
        // The file is written once, after the last profile, so a test can read profiles.xml from
        // disk as soon as this helper returns.
        store->Save();
        return store;
    }

    // Declared before the dialog and therefore destroyed after it, so the folder is still there
    // while the dialog goes down.
    TestFolder m_folder{"conndlg"};
    // Empty until Open is called. Find dereferences it, and so do Edit, List and Shown, so a test
    // opens the dialog before it looks anything up.
    std::unique_ptr<TOrvConnDlg> m_dialog;
};

TEST_F(ConnDlgTest, EachSessionKindListsItsTerminalTypesWithItsDefault) {
    struct Case {
        const char* type;
        std::vector<std::string> terminals;
        const char* chosen;
    };
    // The lists are compared as whole vectors, so the order of the entries counts too. The default
    // is not simply the first entry: TN3270 starts on its second, IBM-3278-2-E, while the other
    // three start on their first.
    const Case kCases[] = {
        {"TN3270",
         {"IBM-3278-2", "IBM-3278-2-E", "IBM-3278-3", "IBM-3278-3-E", "IBM-3278-4", "IBM-3278-4-E", "IBM-3278-5",
          "IBM-3278-5-E"},
         "IBM-3278-2-E"},
        {"TN5250",
         {"IBM-3179-2", "IBM-5251-11", "IBM-3180-2", "IBM-3477-FC", "IBM-3477-FG", "IBM-3196-A1", "IBM-5292-2",
          "IBM-5291-1"},
         "IBM-3179-2"},
        {"TN3287", {"IBM-3287-1"}, "IBM-3287-1"},
        {"TN3812", {"IBM-3812-1"}, "IBM-3812-1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        const auto session = SessionKinds::Make(c.type);
        // ASSERT ends the whole test for a type that cannot be made, because the lines below
        // dereference the session.
        ASSERT_NE(nullptr, session);
        session->SetConnectionString("host.example");
        Open(*session);
        QComboBox* list = List("cbTermType");
        std::vector<std::string> shown;
        for (int i = 0; i < list->count(); ++i) shown.push_back(list->itemText(i).toStdString());
        EXPECT_EQ(c.terminals, shown);
        EXPECT_EQ(c.chosen, list->currentText().toStdString());
        EXPECT_EQ("host.example", Text(Edit("eAddress")));
        // The dialog was given the address of this round's session, so it is destroyed first.
        // Otherwise it would still hold that address after the session ends with the loop body.
        m_dialog.reset();
    }
}

TEST_F(ConnDlgTest, AppliesAndBuildsStringsOfA3270Session) {
    struct Case {
        const char* name;
        const char* in;
        const char* address;
        const char* terminal;
        // Compared in full, so the order of the keys and the ones left out are part of the
        // expectation.
        const char* built;
    };
    // The output order is the dialog's own: the key order case puts GWPORT before GWIP and CP near
    // the front, yet gets GWUSR, GWPWD, GWIP, GWPORT and then CP and TBL at the end. Values are
    // normalised on the way: "DEV= lu1 " becomes DEV=LU1, KA=y becomes KA=Y, and DBG=3 comes back
    // as DBG=9, while DBG=x disappears. TRM is written just when it differs from the default, so
    // an unknown type, which falls back to the default, leaves no TRM either.
    const Case kCases[] = {
        {"no TRM= shows the default and writes none", "host", "host", "IBM-3278-2-E",
         "host;KA=Y;EXT=Y;CP=United States [CP037/2]"},
        {"unknown TRM= shows the default", "host;TRM=IBM-9999-9", "host", "IBM-3278-2-E",
         "host;KA=Y;EXT=Y;CP=United States [CP037/2]"},
        {"another type is written", "host;trm=ibm-3278-4", "host", "IBM-3278-4",
         "host;TRM=IBM-3278-4;KA=Y;EXT=Y;CP=United States [CP037/2]"},
        {"CONNSTRING form shows only the host", "https://gw.example/x?CONNSTRING=tn.host&CONNTYPE=TN3270&CONNPARAM=a",
         "tn.host", "IBM-3278-2-E", "tn.host;KA=Y;EXT=Y;CP=United States [CP037/2]"},
        {"keys after the CONNSTRING segments", "HTTP://gw?connstring=h2&CONNTYPE=x&CONNPARAM=y&PORT=992;SSL=1", "h2",
         "IBM-3278-2-E", "h2;PORT=992;KA=Y;EXT=Y;SSL=1;CP=United States [CP037/2]"},
        {"the key order",
         "h;TBL=my.ebc;CP=Germany [CP273];DBG=3;EXT=n;KA=y;PORT=992;DEV= lu1 ;USR=u;PWD=p;SSL=1;"
         "GWPORT=8080;GWIP= gw ;GWUSR=gu;GWPWD=gp",
         "h", "IBM-3278-2-E",
         "h;PORT=992;DEV=LU1;KA=Y;DBG=9;EXT=N;USR=u;PWD=p;SSL=1;GWUSR=gu;GWPWD=gp;GWIP=gw;GWPORT=8080;"
         "CP=Germany [CP273];TBL=my.ebc"},
        {"unknown code page takes the first entry; SSL only for exactly 1; nothing of the last string stays",
         "h;CP=Nowhere;SSL=yes;DBG=x;KA=n", "h", "IBM-3278-2-E", "h;KA=N;EXT=Y;CP=Albania [CP500]"},
    };
    const auto session = Session3270("host");
    // One dialog serves the whole table, so each case also starts from what the one before left
    // behind. The last case relies on this: after a string full of gateway, user and table keys it
    // must build none of them.
    Open(*session);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // For the URL form the gateway address is dropped and the CONNSTRING value becomes the
        // host, with the name matched in either case. Pairs after the CONN segments still count:
        // "&PORT=992;SSL=1" ends up as PORT=992 and SSL=1.
        m_dialog->ApplyConnectionString(c.in);
        EXPECT_EQ(c.address, Text(Edit("eAddress")));
        EXPECT_EQ(c.terminal, List("cbTermType")->currentText().toStdString());
        EXPECT_EQ(c.built, m_dialog->BuildConnectionString());
    }
}

TEST_F(ConnDlgTest, RefusesAnEmptyAddressOrABadPortAndFocusesIt) {
    const auto session = Session3270("host");
    Open(*session);
    struct Case {
        const char* address;
        const char* port;
        const char* focused;
    };
    // Exactly one field is bad in each row, so the focus shows which one was refused. The port is
    // not trimmed, as " 23" fails, whereas an address of two blanks counts as empty.
    const Case kCases[] = {
        {"host", " 23", "ePort"}, {"host", "", "ePort"}, {"host", "2x3", "ePort"}, {"  ", "23", "eAddress"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.port);
        Edit("eAddress")->setText(QString::fromLatin1(c.address));
        Edit("ePort")->setText(QString::fromLatin1(c.port));
        try {
            m_dialog->BuildConnectionString();
            // Reached when nothing was thrown. ADD_FAILURE records the failure and goes on, so the
            // focus check below still runs and the remaining rows are tried.
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("Invalid input value", e.what());
        }
        // focusWidget names the child that last asked for the focus, even if the window is not
        // active. hasFocus would need an active window, which an offscreen run may not have.
        EXPECT_EQ(Edit(c.focused), m_dialog->focusWidget());
    }
}

TEST_F(ConnDlgTest, GatewayValuesOfTheSessionSurviveEditing) {
    const auto session = Session3270("host;GWIP=gw.example;GWPORT=3270;GWUSR=gwuser;GWPWD=gwpass");
    Open(*session);
    Edit("eAddress")->setText(QStringLiteral("other.host"));
    const std::string built = m_dialog->BuildConnectionString();
    // Position 0 means that the edited address replaced the old host at the very start of the
    // string.
    EXPECT_EQ(0u, built.find("other.host;"));
    // The keys come out in the dialog's order and not in that of the input. The closing semicolon
    // pins the end of the port, so 32700 would not pass for 3270.
    EXPECT_NE(std::string::npos, built.find(";GWUSR=gwuser;GWPWD=gwpass;GWIP=gw.example;GWPORT=3270;")) << built;
}

TEST_F(ConnDlgTest, A3812SessionShowsThePrinterGroupsOnly) {
    const auto session = TOrvComApi::Make<TOrv3812>();
    // The input mixes values to be cleaned with one to be dropped: " QPRT " loses its blanks, *a4
    // is matched to the list entry *A4, and *XYZ is no known envelope, so the list shows an empty
    // text and the built string has no ENVELOPE key.
    session->SetConnectionString(
        "prt.host;MSGQNAME= QPRT ;MSGQLIB=QGPL;WSCSTLIB=*NONE;MFRTYPMDL=*HP4;"
        "PPRSRC1=*a4;ENVELOPE=*XYZ");
    Open(*session);
    EXPECT_TRUE(Shown("edMsgQueueName"));
    const auto groups = m_dialog->findChildren<QGroupBox*>();
    for (QGroupBox* group : groups) {
        const std::string title = group->title().toStdString();
        // The trailing blanks belong to the titles, one here and two in the table title below.
        // Groups with other titles are passed over.
        const bool printerGroup = title == "Message Queue " || title == "Printer Settings ";
        const bool tableGroup = title == "Character Translation table  ";
        if (printerGroup || tableGroup) {
            // One comparison covers both kinds of group: for the table group it demands hidden,
            // and for the two printer groups, where tableGroup is false, it demands not hidden.
            EXPECT_EQ(tableGroup, group->isHidden()) << title;
        }
    }
    EXPECT_FALSE(Shown("bSecurity"));
    EXPECT_FALSE(Shown("chExtended"));
    EXPECT_EQ(TOrvConnDlg::kWideWidth, List("cbTermType")->width());
    EXPECT_EQ("QPRT", Text(Edit("edMsgQueueName")));
    EXPECT_EQ("*A4", List("cbPaper")->currentText().toStdString());
    EXPECT_EQ("", List("cbEnvelop")->currentText().toStdString());
    // Keep-alive and extended mode are written as N here, although a 3270 session given a bare
    // host builds both as Y.
    EXPECT_EQ(
        "prt.host;KA=N;EXT=N;MSGQNAME=QPRT;MSGQLIB=QGPL;WSCSTLIB=*NONE;MFRTYPMDL=*HP4;PPRSRC1=*A4;"
        "CP=United States [CP037/2]",
        m_dialog->BuildConnectionString());
}

TEST_F(ConnDlgTest, SecurityShowsFor5250SessionsOnly) {
    const auto display = Session3270("host");
    Open(*display);
    EXPECT_FALSE(Shown("bSecurity"));
    // The same check box serves several session kinds and changes its caption: "TN Extended" here,
    // "Associate" for the TN3287 printer below.
    EXPECT_EQ("TN Extended", Find<QCheckBox>("chExtended")->text().toStdString());
    const auto midrange = TOrvComApi::Make<TOrv5250>();
    midrange->SetConnectionString("as400;USR=joe;PWD=pw");
    Open(*midrange);
    EXPECT_TRUE(Shown("bSecurity"));
    // The string holds USR=joe, so this also shows that the user name of a 5250 session is turned
    // to upper case.
    EXPECT_EQ("JOE", m_dialog->UserId());
    const auto printer = SessionKinds::Make("TN3287");
    printer->SetConnectionString("host");
    Open(*printer);
    EXPECT_EQ("Associate", Find<QCheckBox>("chExtended")->text().toStdString());
}

TEST_F(ConnDlgTest, UseDefaultAndTheTablePicker) {
    const auto session = Session3270("host;TBL=x.ebc;CP=Germany [CP273]");
    Open(*session);
    // The dialog is not handed this object, so it works by being alive: it has to be created
    // before the handler that asks and stay in scope until the handler returns. It also records
    // the questions and messages checked afterwards.
    ScriptedPrompter prompter({});
    prompter.SetFile("/tables/mine.ebc");
    m_dialog->PickTable();
    EXPECT_EQ("/tables/mine.ebc", Text(Edit("eTableName")));
    ASSERT_EQ(1u, prompter.Asked().size());
    // Position 0 makes this a test of how the request begins. The directory is checked more
    // loosely, for containing /Languages somewhere.
    EXPECT_EQ(0u, prompter.Asked()[0].find("Convertion Tables Files (*.ebc)|*.ebc|hsv|"));
    EXPECT_NE(std::string::npos, prompter.Asked()[0].find("/Languages"));
    // Resets the table and the code page together: the picked file gives way to "Default", and
    // Germany, set by the session's string, to United States.
    m_dialog->UseDefault();
    EXPECT_EQ("Default", Text(Edit("eTableName")));
    EXPECT_EQ("United States [CP037/2]", List("cbKbdCP")->currentText().toStdString());
}

TEST_F(ConnDlgTest, WithoutAStoreTheProfilePanelIsHidden) {
    const auto session = Session3270("host");
    Open(*session);
    // Starts as false so that a dialog without such a group fails the test as well, instead of
    // passing because nothing was found.
    bool hidden = false;
    for (QGroupBox* group : m_dialog->findChildren<QGroupBox*>())
        if (group->title() == QStringLiteral("Defined connections")) hidden = group->isHidden();
    EXPECT_TRUE(hidden);
}

TEST_F(ConnDlgTest, LoadsTheLastUsedProfileAndPickingAnotherKeepsTheEdits) {
    // Saved as beta, then Alpha, but the list shows Alpha at 0 and beta at 1. The indexes given to
    // PickProfile below follow the list and not the order of saving.
    const auto store = StoreWith({{"beta", "beta.host"}, {"Alpha", "alpha.host;PORT=992"}});
    const auto session = Session3270("host");
    session->SetOrvProfiles(store.get());
    // Set before Open, because the dialog reads the last used profile when it gets its session.
    // The address then becomes beta.host in place of the session's own "host".
    store->SetCurrent(session->GetSubKey(), "beta");
    Open(*session);
    QComboBox* profiles = List("cbProfiles");
    ASSERT_EQ(2, profiles->count());
    EXPECT_EQ("Alpha", profiles->itemText(0).toStdString());
    EXPECT_EQ("beta", profiles->currentText().toStdString());
    EXPECT_EQ("beta.host", Text(Edit("eAddress")));

    ScriptedPrompter prompter({});
    Edit("ePort")->setText(QStringLiteral(" 1"));
    // Picking another profile first stores the edits of the current one. The port " 1" cannot be
    // stored, so the switch is refused with a message and the list goes back to beta.
    m_dialog->PickProfile(0);
    EXPECT_EQ("beta", profiles->currentText().toStdString()) << "a bad port keeps the previous profile";
    EXPECT_EQ(std::vector<std::string>{"Connection Setting|Invalid input value"}, prompter.Messages());

    Edit("ePort")->setText(QStringLiteral("2323"));
    m_dialog->PickProfile(0);
    EXPECT_EQ("Alpha", m_dialog->ProfileName());
    EXPECT_EQ("alpha.host", Text(Edit("eAddress")));
    EXPECT_EQ("992", Text(Edit("ePort")));
    // Going back to beta loads it from the store again. Port 2323 can come only from the save made
    // when Alpha was picked, since Alpha itself put 992 into the field.
    m_dialog->PickProfile(1);
    EXPECT_EQ("2323", Text(Edit("ePort"))) << "the edits of beta were saved when Alpha was picked";
}

TEST_F(ConnDlgTest, CancelAfterSaveAsLeavesTheStoreFileAsItWas) {
    const auto store = StoreWith({{"main", "main.host"}});
    // Read after StoreWith has saved the file and before the dialog opens, so a write made by
    // SaveAs or Cancel that alters the content shows up in the comparison.
    const std::string before = ReadFileBytes(m_folder.Path("profiles.xml"));
    const auto session = Session3270("host");
    session->SetOrvProfiles(store.get());
    Open(*session);
    ScriptedPrompter prompter({std::string("second")});
    m_dialog->SaveAs();
    EXPECT_EQ(2, List("cbProfiles")->count());
    EXPECT_EQ("second", m_dialog->ProfileName());
    m_dialog->Cancel();
    EXPECT_EQ(before, ReadFileBytes(m_folder.Path("profiles.xml")));
    // The file alone would not show a leftover: "second" was in the dialog's list before Cancel,
    // so the store in memory is checked for having dropped it too.
    EXPECT_EQ(std::vector<std::string>{"main"}, store->GetItems(session->GetSubKey(), "3270"));
}

TEST_F(ConnDlgTest, SaveAsRenameAndDeleteAskAndRefuseDuplicates) {
    const auto store = StoreWith({{"one", "one.host"}, {"two", "two.host"}});
    const auto session = Session3270("host");
    session->SetOrvProfiles(store.get());
    store->SetCurrent(session->GetSubKey(), "one");
    Open(*session);
    {
        // "TWO" collides with the saved "two", so names are compared without regard to case. One
        // question is recorded, which shows that SaveAs gives up after the refusal and does not
        // ask again.
        ScriptedPrompter prompter({std::string("TWO")});
        m_dialog->SaveAs();
        EXPECT_EQ(std::vector<std::string>{"Save connection parameters|Enter connection name:|"}, prompter.Asked());
        EXPECT_EQ(std::vector<std::string>{"Saving connection|The specified connection already exists!"},
                  prompter.Messages());
        EXPECT_EQ(2, List("cbProfiles")->count());
    }
    {
        // Renaming, unlike SaveAs, asks again after a duplicate and offers the refused text as the
        // new starting value: first "one", then "Two". The second answer, "three", is accepted.
        ScriptedPrompter prompter({std::string("Two"), std::string("three")});
        m_dialog->RenameProfile();
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        EXPECT_EQ((std::vector<std::string>{"Rename connection|Enter connection name:|one",
                                            "Rename connection|Enter connection name:|Two"}),
                  prompter.Asked());
        EXPECT_EQ(std::vector<std::string>{"Renaming connection|The connection name already exists!"},
                  prompter.Messages());
        EXPECT_EQ("three", m_dialog->ProfileName());
        EXPECT_EQ("three", List("cbProfiles")->currentText().toStdString());
        EXPECT_EQ("one.host", Text(Edit("eAddress")));
    }
    {
        ScriptedPrompter prompter({});
        // The answers are used in order: the first DeleteProfile gets No and keeps both profiles,
        // the second gets Yes. Both calls ask, hence the two recorded messages.
        prompter.SetConfirms({false, true});
        m_dialog->DeleteProfile();
        EXPECT_EQ(2, List("cbProfiles")->count()) << "No keeps it";
        m_dialog->DeleteProfile();
        EXPECT_EQ(2u, prompter.Messages().size());
        EXPECT_EQ("Deleting connection|Do you wish to delete the connection?", prompter.Messages()[1]);
        EXPECT_EQ(1, List("cbProfiles")->count());
        // After "three" is deleted, the dialog moves on to the remaining profile and loads its
        // values, so the fields do not keep those of the deleted one.
        EXPECT_EQ("two", m_dialog->ProfileName());
        EXPECT_EQ("two.host", Text(Edit("eAddress")));
    }
    EXPECT_EQ(std::vector<std::string>{"two"}, store->GetItems(session->GetSubKey(), "3270"));
}

TEST_F(ConnDlgTest, OkSavesTheStoreAndGivesTheSessionItsNameAndString) {
    auto store = StoreWith({{"main", "main.host"}});
    const auto session = Session3270("host");
    session->SetOrvProfiles(store.get());
    Open(*session);
    Edit("ePort")->setText(QStringLiteral("992"));
    m_dialog->Ok();
    EXPECT_EQ(QDialog::Accepted, m_dialog->result());
    EXPECT_EQ("main", session->GetConnectionName());
    EXPECT_EQ("main.host", session->GetHost());
    EXPECT_EQ(992, session->GetPort());

    // The section name is taken while the session and its store are still in use, as it is needed
    // to question the file after the store is gone.
    const std::string section = session->GetSubKey();
    m_dialog.reset();
    store.reset();
    // A new store reads the file from disk, so the name and port 992 below prove that Ok wrote
    // them and did not just change the objects in memory.
    TOrvProfiles reread;
    reread.SetFileName(m_folder.Path("profiles.xml"));
    EXPECT_EQ("main", reread.GetCurrent(section));
    const auto check = TOrvComApi::Make<TOrv3270E>();
    check->SetOrvProfiles(&reread);
    check->LoadProfile("main", {});
    EXPECT_EQ(992, check->GetPort());
}

TEST_F(ConnDlgTest, EmbeddedFillsItsParentWithoutOkAndCancel) {
    const auto session = Session3270("host");
    // Declared after the session and so destroyed before it. As a Qt parent it deletes the dialog
    // if that still exists, which is why the plain new below needs no matching delete.
    QWidget parent;
    // Deliberately tiny, so the later size check can pass only if the dialog resized its parent to
    // the content's size hint.
    parent.resize(10, 10);
    auto* dialog = new TOrvConnDlg(&parent);
    dialog->SetSession(session.get());
    // Embedded, Execute does not run a modal loop and returns false at once. The outcome is given
    // later through CloseEmbedded, whose true carries the edited port to the session.
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(&parent, dialog->parentWidget());
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("pnButtons"))->isHidden());
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("pnContent"))->sizeHint(), parent.size());
    // isVisibleTo asks whether the dialog would show if the parent did. The parent is not shown
    // here, so isVisible would be false in any case.
    EXPECT_TRUE(dialog->isVisibleTo(&parent));
    dialog->findChild<QLineEdit*>(QStringLiteral("ePort"))->setText(QStringLiteral("24"));
    dialog->CloseEmbedded(true);
    EXPECT_EQ(24, session->GetPort());
}

TEST_F(ConnDlgTest, APersonsEditsAreReportedAndTheDialogsOwnFillingIsNot) {
    const auto session = Session3270("host");
    Open(*session);
    int edits = 0;
    // Installed after Open, so the counter covers the three calls below and not the first filling.
    m_dialog->SetOnEdit([&] { ++edits; });
    m_dialog->ApplyConnectionString("other;PORT=24;TRM=IBM-3278-3");
    m_dialog->UseDefault();
    m_dialog->Reset();
    EXPECT_EQ(0, edits);
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // Each action has to count as exactly one edit. The default button is the telling row: it sets
    // both the table name and the code page and still reports once, while UseDefault called
    // directly above reports nothing.
    const Case kCases[] = {
        {"typing an address", [&] { QTest::keyClicks(Edit("eAddress"), "x"); }},
        {"typing a port", [&] { QTest::keyClicks(Edit("ePort"), "1"); }},
        {"ticking a box", [&] { Find<QCheckBox>("chkKeepalive")->click(); }},
        {"picking a terminal", [&] { QTest::keyClick(List("cbTermType"), Qt::Key_Down); }},
        {"the default table button", [&] { Find<QPushButton>("bDefault")->click(); }},
    };
    for (const Case& c : kCases) {
        const int before = edits;
        c.act();
        EXPECT_EQ(before + 1, edits) << c.name;
    }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Untitled, the window manager shows the program's name over the sub-dialog instead.
TEST(SecurityDialogTest, IsTitledAfterTheButtonThatOpensIt) {
    const TfrmSecurity security;
    EXPECT_EQ(QStringLiteral("Security"), security.windowTitle());
}

}  // namespace
}  // namespace orv
