// The "Defined connections" part of the dialog and its closing: named profiles of the
// session's section, loaded into and saved from the scratch session.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <exception>

#include "engine/base/TextCase.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/qt/FrmSecurity.h"
#include "engine/qt/OrvConnDlg.h"
#include "engine/session/OrvTelnet.h"
#include "platform/Prompter.h"
#include "platform/qt/Latin1.h"

namespace orv {

namespace {

constexpr const char* kNamePrompt = "Enter connection name:";

// The profile type a session kind lists: its session type without the leading "TN".
std::string TypeFilter(const std::string& sessionType) {
    // "TN5250" gives "5250"; a type that does not begin with "TN" is passed on unchanged.
    return sessionType.size() >= 2 && SameText(sessionType.substr(0, 2), "TN") ? sessionType.substr(2) : sessionType;
}

}  // namespace

// Null without a scratch session and also when its store is of another class. The callers then
// leave out the profile steps and work on the connection string alone.
TOrvProfiles* TOrvConnDlg::Store() const {
    return m_scratch != nullptr ? dynamic_cast<TOrvProfiles*>(m_scratch->OrvProfiles()) : nullptr;
}

std::vector<std::string> TOrvConnDlg::ProfileItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < m_profiles->count(); ++i) items.push_back(m_profiles->itemText(i).toLatin1().toStdString());
    return items;
}

// Case is ignored, so "main" finds "MAIN" and the two cannot stand side by side as new names.
int TOrvConnDlg::ProfileIndexOf(const std::string& name) const {
    const auto items = ProfileItems();
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const std::string& item) { return SameText(item, name); });
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// The list is kept sorted without regard to case.
int TOrvConnDlg::InsertProfileItem(const std::string& name) {
    // The name goes before the first item that sorts after it: "beta" put into "Alpha", "Gamma"
    // gets index 1. Rows below move down, but m_profileIndex is not adjusted here, so callers set
    // it afterwards.
    const auto items = ProfileItems();
    const auto before = std::find_if(items.begin(), items.end(),
                                     [&](const std::string& item) { return UpperAscii(item) > UpperAscii(name); });
    const int index = static_cast<int>(before - items.begin());
    m_profiles->insertItem(index, Latin1(name));
    return index;
}

void TOrvConnDlg::LoadProfileList() {
    m_profiles->clear();
    m_profileIndex = -1;
    TOrvProfiles* store = Store();
    m_profilesGroup->setVisible(store != nullptr);
    if (store == nullptr) return;
    for (const std::string& name : store->GetItems(m_scratch->GetSubKey(), TypeFilter(SessionType())))
        InsertProfileItem(name);
    if (m_profiles->count() == 0) return;
    const int current = ProfileIndexOf(store->GetCurrent(m_scratch->GetSubKey()));
    // When the recorded current profile is not in the list, the index is -1 and the first profile
    // is taken instead.
    m_profileIndex = std::max(current, 0);
    m_profiles->setCurrentIndex(m_profileIndex);
    m_profileName = m_profiles->itemText(m_profileIndex).toLatin1().toStdString();
    LoadNamed(m_profileName);
}

void TOrvConnDlg::LoadNamed(const std::string& name) {
    if (name.empty() || Store() == nullptr) return;
    m_scratch->LoadProfile(name, {});
    ApplyConnectionString(m_scratch->GetConnectionString());
}

void TOrvConnDlg::SaveNamed(const std::string& name) {
    // Building comes first because it throws on invalid input, before the scratch session or the
    // store is changed. Without a name or a store the scratch session still gets the string, which
    // ApplyChanges relies on.
    m_scratch->SetConnectionString(BuildConnectionString());
    if (name.empty() || Store() == nullptr) return;
    m_scratch->SaveProfile(name);
}

void TOrvConnDlg::SelectProfile(const std::string& name) {
    if (TOrvProfiles* store = Store()) store->SetCurrent(m_scratch->GetSubKey(), name);
    LoadNamed(name);
    // A name missing from the list gives -1, which clears the selection.
    m_profileIndex = ProfileIndexOf(name);
    m_profiles->setCurrentIndex(m_profileIndex);
    m_profileName = name;
}

void TOrvConnDlg::ShowFailure(const std::exception& error) { ShowMessage("Connection Setting", error.what()); }

void TOrvConnDlg::PickProfile(int index) {
    // activated also comes when the selected row is picked again; returning here keeps the edits
    // made so far.
    if (index == m_profileIndex) return;
    const std::string picked = m_profiles->itemText(index).toLatin1().toStdString();
    try {
        // Called for its check alone, the string is dropped. An empty address or a bad port
        // refuses the switch, and the list goes back to the old row so that it matches the
        // controls.
        BuildConnectionString();
    } catch (const std::exception& error) {
        m_profiles->setCurrentIndex(m_profileIndex);
        ShowFailure(error);
        return;
    }
    try {
        // The edits are saved under the profile being left before the new one fills the controls;
        // in the other order they would be overwritten.
        if (!m_profileName.empty()) SaveNamed(m_profileName);
        SelectProfile(picked);
    } catch (const std::exception& error) {
        ShowFailure(error);
    }
}

void TOrvConnDlg::SaveAs() {
    std::string name;
    if (!InputQuery("Save connection parameters", kNamePrompt, name) || name.empty()) return;
    if (ProfileIndexOf(name) >= 0) {
        ShowMessage("Saving connection", "The specified connection already exists!", true);
        return;
    }
    try {
        // Has to come before SaveNamed, so that the new id is in place when the profile is saved.
        m_scratch->NewConnectionId();
        SaveNamed(name);
        m_profileIndex = InsertProfileItem(name);
        m_profiles->setCurrentIndex(m_profileIndex);
        m_profileName = name;
    } catch (const std::exception& error) {
        ShowFailure(error);
    }
}

void TOrvConnDlg::RenameProfile() {
    if (m_profileIndex < 0) return;
    const std::string current = m_profiles->itemText(m_profileIndex).toLatin1().toStdString();
    std::string name = current;
    // Asks until the name is free or the person gives up, offering the last typed name again. A
    // change of case alone counts as no change and ends the question.
    for (;;) {
        if (!InputQuery("Rename connection", kNamePrompt, name) || name.empty() || SameText(name, current)) return;
        const int other = ProfileIndexOf(name);
        if (other < 0 || other == m_profileIndex) break;
        ShowMessage("Renaming connection", "The connection name already exists!");
    }
    try {
        Store()->Rename(m_scratch->GetSubKey(), current, {}, {}, name);
        // The row is taken out and inserted anew because the new name may sort elsewhere;
        // SelectProfile then finds its index.
        m_profiles->removeItem(m_profileIndex);
        InsertProfileItem(name);
        SelectProfile(name);
    } catch (const std::exception& error) {
        ShowFailure(error);
    }
}

void TOrvConnDlg::DeleteProfile() {
    if (m_profileIndex < 0 || !Confirm("Deleting connection", "Do you wish to delete the connection?")) return;
    try {
        Store()->Delete(m_scratch->GetSubKey(), m_profiles->itemText(m_profileIndex).toLatin1().toStdString());
        m_profiles->removeItem(m_profileIndex);
        // Index and name are cleared before another profile is chosen, otherwise the next pick or
        // OK would save the deleted profile again. After the last one is gone both stay cleared,
        // and OK updates just the session.
        m_profileIndex = -1;
        m_profileName.clear();
        if (m_profiles->count() > 0) SelectProfile(m_profiles->itemText(0).toLatin1().toStdString());
    } catch (const std::exception& error) {
        ShowFailure(error);
    }
}

void TOrvConnDlg::EditSecurity() {
    if (m_security->text() != QStringLiteral("Security")) return;
    TfrmSecurity security(this);
    security.SetValues(m_userId, m_password);
    // Cancel leaves the stored user id and password as they were.
    if (security.exec() != QDialog::Accepted) return;
    m_userId = security.UserId();
    m_password = security.Password();
}

void TOrvConnDlg::UseDefault() {
    m_tableName->setText(QString::fromLatin1(kDefaultTable));
    m_codePage->setCurrentText(QString::fromLatin1(kDefaultCodePage));
}

void TOrvConnDlg::PickTable() {
    const std::string folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Languages")).toStdString();
    std::string file;
    // A cancelled file dialog keeps the table name.
    if (OpenFile("Convertion Tables Files (*.ebc)|*.ebc", "hsv", folder, file)) m_tableName->setText(Latin1(file));
}

void TOrvConnDlg::ApplyChanges() {
    // Invalid input throws here, before the store is saved or the edited session touched. The
    // session is written last, so a failure in the store steps leaves it unchanged too.
    SaveNamed(m_profileName);
    if (TOrvProfiles* store = Store()) {
        store->SetCurrent(m_scratch->GetSubKey(), m_profileName);
        store->Save();
    }
    m_session->SetConnectionName(m_scratch->GetConnectionName());
    m_session->SetConnectionString(m_scratch->GetConnectionString());
}

void TOrvConnDlg::Ok() {
    try {
        ApplyChanges();
    } catch (const std::exception& error) {
        ShowFailure(error);
        // The dialog stays open with the edits in place, so the person can correct them.
        return;
    }
    // deleteLater waits for the event loop, so the object is still alive for done on the next
    // line.
    if (Embedded()) deleteLater();
    done(QDialog::Accepted);
}

void TOrvConnDlg::Cancel() {
    // Picking, renaming and deleting have changed the store without calling Save; Reload returns
    // it to its saved state.
    if (TOrvProfiles* store = Store()) store->Reload();
    if (Embedded()) deleteLater();
    done(QDialog::Rejected);
}

}  // namespace orv
