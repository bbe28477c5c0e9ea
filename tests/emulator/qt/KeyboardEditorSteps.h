#pragma once
// Steps a user takes in "Keyboard Mapping" (TKeyboardEditor), driven as clicks would, for the
// tests of the editor's callers. Header-only.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "emulator/qt/KeyboardEditor.h"
#include "tests/support/ScriptedPrompter.h"

namespace orv::test {

// Copies "[Standard]", gives "Enter" the combination left Ctrl + E on the on-screen keyboard
// and makes the copy active.
inline void GiveEnterLeftCtrlE(TKeyboardEditor& editor) {
    constexpr int kLeftCtrlScan = 29, kKeyEScan = 18;
    ScriptedPrompter prompter({"Copy of [Standard]"});
    auto button = [&editor](const char* name) { return editor.findChild<QPushButton*>(QString::fromLatin1(name)); };
    ASSERT_NE(nullptr, button("btnCopyAs"));
    button("btnCopyAs")->click();
    ASSERT_EQ(std::vector<std::string>{"Keyboard Mapping|New name|Copy of [Standard]"}, prompter.Asked());
    ASSERT_EQ("Copy of [Standard]", editor.Keyboards().Current()->KeyboardName());
    auto* functions = editor.findChild<QTreeWidget*>(QStringLiteral("vwFuncList"));
    const auto enter = functions->findItems(QStringLiteral("Enter"), Qt::MatchExactly, 0);
    ASSERT_EQ(1, enter.size());
    functions->setCurrentItem(enter.front());
    button("btnNewMap")->click();
    ASSERT_EQ(1, editor.EditMode());
    editor.KeyButton(kLeftCtrlScan)->click();
    editor.KeyButton(kKeyEScan)->click();
    editor.findChild<QToolButton*>(QStringLiteral("btnKbdAccept"))->click();
    ASSERT_EQ(0, editor.EditMode());
    EXPECT_TRUE(enter.front()->text(1).endsWith(QStringLiteral(" or Left Control + E"))) << enter.front()->text(1).toStdString();
    button("btnSetDefault")->click();
    EXPECT_EQ(1, editor.ActiveIndex());
}

}  // namespace orv::test
