#include "workbench/shell/qt/FrmSessionSel.h"

#include "platform/Filer.h"
#include "workbench/shell/TraceSessionList.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace orv {
namespace {

// Puts a picker in place for the test's life.
class ScriptedPicker final {
public:
    explicit ScriptedPicker(SessionPicker picker) : m_previous(SetSessionPicker(std::move(picker))) {}
    ~ScriptedPicker() { SetSessionPicker(std::move(m_previous)); }

private:
    SessionPicker m_previous;
};

std::vector<std::uint8_t> TwoSessions() {
    FilerWriter writer(FilerStringMode::Bytes);
    writer.WriteListBegin();
    for (const auto& [name, endDate] : {std::pair{"Running", 0}, {"Ended", 739600}}) {
        writer.WriteInteger(739600);  // days from 0001-01-01
        writer.WriteInteger(3723000);  // 01:02:03
        writer.WriteString(name);
        writer.WriteInteger(endDate);
        writer.WriteInteger(endDate ? 7384000 : 0);  // 02:03:04
    }
    writer.WriteListEnd();
    return writer.Take();
}

TEST(SessionSelTest, ListsTheSessionsAndGivesTheChosenOne) {
    TfSessionSel dialog;
    std::vector<std::vector<std::string>> rows;
    ScriptedPicker picker([&](TfSessionSel& shown) {
        for (int i = 0; i < shown.lvSessions()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = shown.lvSessions()->topLevelItem(i);
            rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
        }
        shown.lvSessions()->setCurrentItem(shown.lvSessions()->topLevelItem(1));
        shown.btnConnect()->click();
        return shown.result();
    });
    EXPECT_EQ(FillSessionSelection(dialog, TwoSessions()), "Ended");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "Running");
    EXPECT_EQ(rows[0][1], SessionTimeText(739600, 3723000).toStdString());
    EXPECT_NE(rows[0][1].find("01:02:03"), std::string::npos);
    EXPECT_EQ(rows[0][2], "") << "a running session has no end";
    EXPECT_NE(rows[1][2].find("02:03:04"), std::string::npos);
}

TEST(SessionSelTest, CancelOrNoSelectionGivesNoName) {
    TfSessionSel dialog;
    {
        ScriptedPicker picker([](TfSessionSel& shown) {
            shown.lvSessions()->setCurrentItem(shown.lvSessions()->topLevelItem(0));
            shown.btnCancel()->click();
            return shown.result();
        });
        EXPECT_EQ(FillSessionSelection(dialog, TwoSessions()), "");
    }
    ScriptedPicker picker([](TfSessionSel& shown) {
        shown.btnConnect()->click();
        return shown.result();
    });
    EXPECT_EQ(FillSessionSelection(dialog, TwoSessions()), "");
    EXPECT_EQ(dialog.lvSessions()->topLevelItemCount(), 2) << "a second fill replaces the rows";
}

TEST(SessionSelTest, APickerAskingForTheListAgainGivesTheNameNoTraceHas) {
    TfSessionSel dialog;
    ScriptedPicker picker([](TfSessionSel&) { return kSessionListAgain; });
    EXPECT_EQ(FillSessionSelection(dialog, TwoSessions()), std::string(kTraceListAgain));
}

TEST(SessionSelTest, AnUnreadableListIsRefusedBeforeThePickerRuns) {
    TfSessionSel dialog;
    bool ran = false;
    ScriptedPicker picker([&](TfSessionSel&) {
        ran = true;
        return int(QDialog::Rejected);
    });
    std::vector<std::uint8_t> cut = TwoSessions();
    cut.resize(cut.size() / 2);
    EXPECT_THROW(FillSessionSelection(dialog, cut), ETraceSessionList);
    EXPECT_FALSE(ran);
}

TEST(SessionSelTest, CaptionsColumnsAndButtons) {
    TfSessionSel dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Session Selection");
    const QTreeWidgetItem* header = dialog.lvSessions()->headerItem();
    EXPECT_EQ(header->text(0).toStdString(), "Session Id");
    EXPECT_EQ(header->text(1).toStdString(), "From Time ");
    EXPECT_EQ(header->text(2).toStdString(), "To Time");
    EXPECT_EQ(dialog.lvSessions()->columnWidth(0), 145);
    EXPECT_EQ(dialog.lvSessions()->columnWidth(1), 120);
    EXPECT_EQ(dialog.lvSessions()->columnWidth(2), 120);
    EXPECT_EQ(dialog.btnConnect()->text().toStdString(), "&Connect");
    EXPECT_EQ(dialog.btnCancel()->text().toStdString(), "&Cancel");
    EXPECT_TRUE(dialog.btnCancel()->isDefault());
    EXPECT_FALSE(dialog.btnConnect()->isDefault());
}

}  // namespace
}  // namespace orv
