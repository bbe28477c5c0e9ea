// The workbench's trace viewer, snapshot and field list on records fed as the live trace
// feeds them (event-manager message 8224) and from trace files, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractItemModel>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/OrvTrace.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/UserRegistry.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "tests/workbench/shell/qt/TraceFrameTestSupport.h"
#include "workbench/shell/qt/FieldListFrame.h"
#include "workbench/shell/qt/KXTraceFrame.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"

namespace orv {
namespace kxtracetest {

using test::RecordBytes;

std::string Text(const QTreeWidgetItem* item, int column) { return item ? item->text(column).toStdString() : "<none>"; }

std::vector<RecordBytes> SplitFile(const std::filesystem::path& path) {
    const std::string bytes = test::FileBytes(path);
    std::vector<RecordBytes> records;
    for (const auto record : SplitTraceFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
        records.emplace_back(record.begin(), record.end());
    return records;
}

std::shared_ptr<THostFields> Decode(const TraceBytes& data) {
    auto fields = THostFields::Create();
    std::istringstream in(std::string(data->begin(), data->end()));
    fields->LoadFromStream(in, FieldClassOf<THostBasicField>);
    return fields;
}

class KXTraceFrameTest : public testing::Test {
protected:
    KXTraceFrameTest() {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = old;
        ::setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
    }
    ~KXTraceFrameTest() override {
        host.reset();
        if (m_oldConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    void SetUp() override { Make(); }

    void Make() {
        host = std::make_unique<QWidget>();
        list = TKXTraceFrame::CreateEventList(host.get());
        snapshot = new TScreenSnapshotFrame(host.get());
        frame = new TKXTraceFrame(host.get());
        frame->SetEmulator(snapshot->ScreenSnapshot());
        frame->SetEventList(list);
        fieldList = new TFieldListFrame(host.get());
        fieldList->SetEmulator(snapshot->ScreenSnapshot());
        fieldList->SetTraceViewer(frame);
        list->setGeometry(0, 0, 400, 200);
        frame->setGeometry(0, 200, 400, 300);
        snapshot->setGeometry(400, 0, 900, 500);
        fieldList->setGeometry(0, 500, 800, 200);
        host->resize(1300, 700);
        host->show();
    }

    static void Feed(const RecordBytes& record) {
        GlobalEvMgr().FireEvent(std::span<const std::uint8_t>(record), kTraceRecordEvent);
    }
    static void Feed(const std::vector<RecordBytes>& records) {
        for (const RecordBytes& record : records) Feed(record);
    }

    QTreeWidgetItem* TreeItem(const std::string& text, int index = 0) const {
        const auto items = frame->tv()->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return index < items.size() ? items[index] : nullptr;
    }

    std::vector<std::string> ListColumn(int column) const {
        std::vector<std::string> texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) texts.push_back(Text(list->topLevelItem(i), column));
        return texts;
    }

    const TOrvField* Shown(int row, int col) const {
        for (const FieldPtr& field : snapshot->ScreenSnapshot()->Grid().GetFields()->Snapshot())
            if (field->Row() == row && field->Col() == col) return field.get();
        return nullptr;
    }

    test::WakerScope dispatcher;
    TestFolder folder{"kx-trace"};
    std::unique_ptr<QWidget> host;
    QTreeWidget* list = nullptr;
    TScreenSnapshotFrame* snapshot = nullptr;
    TKXTraceFrame* frame = nullptr;
    TFieldListFrame* fieldList = nullptr;

private:
    std::optional<std::string> m_oldConfig;
};

TEST_F(KXTraceFrameTest, EventListShowsEachEventWithItsTimeAndTheTimeSinceTheRecordBefore) {
    using test::kTraceTime;
    Feed({test::TextRecord(trHost, "127.0.0.1:23", kTraceTime), test::FieldsRecord(trScreen, test::SignOnScreen(), kTraceTime + 7),
          test::TextRecord(trText, "not listed", kTraceTime + 100), test::TextRecord(trEvent, "OnKbdUnLocked", kTraceTime + 130),
          test::FieldsRecord(trInput, test::SignOnInput("JOE"), kTraceTime + 1180)});
    EXPECT_EQ(ListColumn(TKXTraceFrame::ecEvent), (std::vector<std::string>{"OnScreenChange", "OnKbdUnLocked", "OnSendAid"}));
    EXPECT_EQ(ListColumn(TKXTraceFrame::ecTimeStamp),
              (std::vector<std::string>{"10:11:12,052 ms.", "10:11:12,175 ms.", "10:11:13,225 ms."}));
    EXPECT_EQ(ListColumn(TKXTraceFrame::ecElapsed), (std::vector<std::string>{"  7 ms.", " 30 ms.", "1050 ms."}));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2)) << "the new row is selected";
    EXPECT_EQ(list->headerItem()->text(TKXTraceFrame::ecElapsed).toStdString(), "Elapsed      ");
}

TEST_F(KXTraceFrameTest, EventRowsGoInWhileTheListDoesNotUpdate) {
    std::vector<bool> updating;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [&] { updating.push_back(list->updatesEnabled()); });
    Feed(test::DemoSession());
    ASSERT_EQ(updating.size(), 3u);
    for (const bool on : updating) EXPECT_FALSE(on);
    EXPECT_TRUE(list->updatesEnabled());
}

TEST_F(KXTraceFrameTest, TreeAndListSelectTheSameRecord) {
    Feed(test::DemoSession());
    QTreeWidgetItem* screen = TreeItem("OnScreenChange");
    ASSERT_NE(screen, nullptr);
    frame->tv()->setCurrentItem(screen);
    frame->tvClick();
    EXPECT_EQ(Text(list->currentItem(), TKXTraceFrame::ecEvent), "OnScreenChange");
    ASSERT_NE(Shown(3, 10), nullptr);
    EXPECT_EQ(Shown(3, 10)->GetData(), "") << "the screen before the input";

    list->setCurrentItem(list->topLevelItem(1));
    frame->EventListClick();
    EXPECT_EQ(frame->tv()->currentItem(), TreeItem("OnSendAid"));
    EXPECT_EQ(Shown(3, 10)->GetData(), "JOE");
}

TEST_F(KXTraceFrameTest, NilRecordEmptiesTreeListAndTemporaryFile) {
    Feed(test::DemoSession());
    const std::string temp = frame->Model().TempFileName();
    ASSERT_TRUE(std::filesystem::exists(temp));
    EXPECT_TRUE(frame->Action("actSave")->isEnabled());
    GlobalEvMgr().FireEvent(OrvEvSender{}, kTraceRecordEvent);
    EXPECT_EQ(frame->tv()->topLevelItemCount(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_FALSE(frame->Action("actSave")->isEnabled());
    EXPECT_FALSE(frame->Action("actClear")->isEnabled());
    Feed(test::TextRecord(trHost, "again"));
    EXPECT_TRUE(frame->Action("actSave")->isEnabled()) << "available again with the first record after the clear";
    EXPECT_TRUE(frame->Action("actClear")->isEnabled());
}

TEST_F(KXTraceFrameTest, ClearMessageEmptiesTheSnapshotToo) {
    Feed(test::DemoSession());
    ASSERT_GT(snapshot->ScreenSnapshot()->Grid().GetFields()->Count(), 0);
    GlobalEvMgr().FireEvent(OrvEvSender{}, kTraceClearEvent);
    EXPECT_EQ(snapshot->ScreenSnapshot()->Grid().GetFields()->Count(), 0);
    EXPECT_EQ(frame->tv()->topLevelItemCount(), 0);
}

TEST_F(KXTraceFrameTest, InputRecordMergesTheTypedFieldsIntoTheLastScreen) {
    Feed({test::TextRecord(trHost, "h"), test::FieldsRecord(trScreen, test::SignOnScreen()),
          test::FieldsRecord(trInput, test::SignOnInput("JOE"))});
    const TOrvField* user = Shown(3, 10);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetData(), "JOE");
    EXPECT_EQ(user->Template(), 1);
    EXPECT_EQ(Shown(1, 2)->GetData().substr(0, 7), "Sign On") << "the screen's other fields stay";
    EXPECT_EQ(Shown(4, 10)->Template(), 0) << "an untouched field is not marked";
    EXPECT_EQ(frame->Model().MarkedFields()->Count(), 1);
    EXPECT_EQ(snapshot->ScreenSnapshot()->Grid().GetFields()->AidText(), "ENTER");
    // The input's node and row carry the screen with the typed text, as the emulator shows it.
    const TraceTreeNode* node = frame->Model().Selected();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Type, trInput);
    const auto carried = Decode(node->Data);
    ASSERT_EQ(carried->Count(), 3);
    EXPECT_EQ(carried->Items(1)->GetData(), "JOE");
    EXPECT_EQ(carried->Items(1)->Template(), 1);
}

struct FileEnd {
    const char* name;
    std::vector<std::uint8_t> tail;  // after the complete records
    bool refused;
};

class KXTraceFileEndTest : public KXTraceFrameTest, public testing::WithParamInterface<FileEnd> {};

TEST_P(KXTraceFileEndTest, LoadsEveryCompleteRecordBeforeTheEnd) {
    const std::vector<RecordBytes> records = test::DemoSession();
    const auto file = folder.Path("demo.hst");
    test::WriteTraceFile(file, records);
    const auto complete = test::FileBytes(file);
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(GetParam().tail.data()), static_cast<std::streamsize>(GetParam().tail.size()));
    }
    std::filesystem::create_directories(folder.Path("log"));
    SetLogDir(folder.Path("log"));
    SetLogLevel(1);
    ASSERT_TRUE(frame->LoadTraceFile(file));
    SetLogLevel(0);
    EXPECT_EQ(frame->FileName(), file);
    EXPECT_EQ(frame->Model().AllNodes().size(), 6u);
    EXPECT_EQ(ListColumn(TKXTraceFrame::ecEvent), (std::vector<std::string>{"OnScreenChange", "OnSendAid", "OnKbdUnLocked"}));
    EXPECT_EQ(test::FileBytes(frame->Model().TempFileName()), complete);
    // The snapshot shows the last screen, the input merged into it, and the tree selects it.
    ASSERT_NE(Shown(3, 10), nullptr);
    EXPECT_EQ(Shown(3, 10)->GetData(), "JOE");
    EXPECT_EQ(frame->tv()->currentItem(), TreeItem("OnSendAid"));
    const auto saved = folder.Path("saved.hst");
    ASSERT_TRUE(frame->SaveTraceTo(saved));
    EXPECT_EQ(test::FileBytes(saved), complete);
    const std::string log = ReadFolderBytes(folder.Path("log"));
    EXPECT_EQ(log.find("refused") != std::string::npos, GetParam().refused) << log;
    const std::string why = GetParam().refused ? "has a length beyond any record's" : "is cut short";
    EXPECT_EQ(frame->LastWarning(), "only its first " + std::to_string(records.size()) + " records read: the next one " + why);
}

TEST_F(KXTraceFrameTest, AWholeFileLoadsWithoutAWarning) {
    const auto file = folder.Path("demo.hst");
    test::WriteTraceFile(file, test::DemoSession());
    ASSERT_TRUE(frame->LoadTraceFile(file));
    EXPECT_EQ(frame->LastWarning(), "");
}

const FileEnd kFileEnds[] = {
    {"CutRecord", {100, 0, 0, 0, 1, 2, 3}, false},
    {"CutLength", {100, 0}, false},
    {"Length2Pow31", {0, 0, 0, 0x80, 1, 2, 3, 4}, true},
    {"LengthAllOnes", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, true},
    {"LengthAboveTheCap", {1, 0, 0, 1, 1, 2, 3, 4}, true},
};

INSTANTIATE_TEST_SUITE_P(Ends, KXTraceFileEndTest, testing::ValuesIn(kFileEnds),
                         [](const testing::TestParamInfo<FileEnd>& info) { return std::string(info.param.name); });

// A file that does not open, or whose first record is no trace record, is refused with the
// reason and leaves the views as they were.
TEST_F(KXTraceFrameTest, AFileThatIsNoTraceLeavesTheViewsAsTheyWere) {
    Feed(test::DemoSession());
    const int nodes = frame->tv()->topLevelItemCount();
    std::filesystem::create_directories(folder.Path("folder.hst"));
    WriteFileBytes(folder.Path("text.hst"), "GARBAGE, not a trace at all\n");
    WriteFileBytes(folder.Path("zeros.hst"), std::string(64, '\0'));
    WriteFileBytes(folder.Path("short.hst"), std::string("\x10\0\0\0abc", 7));
    const struct {
        const char* name;
        const char* error;
    } kCases[] = {
        {"missing.hst", "No such file or directory"},
        {"folder.hst", "Is a directory"},
        {"text.hst", "not a trace file: its first record's length is beyond any record's"},
        {"zeros.hst", "not a trace file: its first record does not read as a trace record"},
        {"short.hst", "not a trace file: its first record is cut short"},
    };
    for (const auto& c : kCases) {
        EXPECT_FALSE(frame->LoadTraceFile(folder.Path(c.name))) << c.name;
        EXPECT_EQ(frame->LastError(), c.error) << c.name;
        EXPECT_EQ(frame->tv()->topLevelItemCount(), nodes) << c.name;
        EXPECT_EQ(list->topLevelItemCount(), 3) << c.name;
    }
    WriteFileBytes(folder.Path("empty.hst"), "");
    EXPECT_TRUE(frame->LoadTraceFile(folder.Path("empty.hst"))) << "an empty file is a trace of nothing yet";
}

TEST_F(KXTraceFrameTest, LayoutIsReadAtCreationAndSavedUnderTheViewersKey) {
    WriteTracePlacement({10, 20, 300, 400, 0, 0});
    host.reset();
    Make();
    EXPECT_EQ(frame->Layout().Left, 10);
    EXPECT_EQ(frame->Layout().Width, 300);
    EXPECT_EQ(frame->Layout().Height, 400);
    EXPECT_EQ(frame->Layout().Extra1, 10 + 300 - 125);
    EXPECT_EQ(frame->Layout().Extra2, 20);
    frame->SaveLayout();
    const auto stored = ReadTracePlacement();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Left, frame->x());
    EXPECT_EQ(stored->Top, frame->y());
    EXPECT_EQ(stored->Width, frame->width());
    EXPECT_EQ(stored->Extra1, 185);
}

TEST_F(KXTraceFrameTest, DefaultPathIsKeptUnderItsKey) {
    EXPECT_EQ(frame->GetDefaultPath(), "") << "no key: nothing kept";
    frame->DefaultPathKey = "FormData";
    frame->SetDefaultPath("/data/traces");
    EXPECT_EQ(frame->GetDefaultPath(), "/data/traces");
    const auto stored = UserRegistry::Default().ReadBinary("FormData", "DefaultPath");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), "/data/traces");
}

// ------------------------------------------------------------------ field list

TEST_F(KXTraceFrameTest, FieldListNamesEveryFieldByItsRowAndColumn) {
    auto named = test::MakeField(3, 10, 8, "JOE", test::kInput);
    named->SetName("USER");
    const auto data = std::make_shared<const std::vector<std::uint8_t>>(
        test::ListBytes({test::MakeField(1, 2, 20, "Sign On", test::kLabel), named}));
    fieldList->ShowRecord(trScreen, data);
    QTreeWidget* rows = fieldList->lvFieldList();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    const QTreeWidgetItem* user = rows->topLevelItem(1);
    EXPECT_EQ(Text(user, 1), "R3C10");
    EXPECT_EQ(Text(user, 2), "3");
    EXPECT_EQ(Text(user, 3), "10");
    EXPECT_EQ(Text(user, 4), "8");
    EXPECT_EQ(Text(user, 5), "JOE");
    EXPECT_NE(user->icon(0).cacheKey(), rows->topLevelItem(0)->icon(0).cacheKey()) << "editable and protected differ";

    // An event record leaves the list as it is.
    const TTraceData event{trEvent, data};
    const auto other = std::make_shared<const std::vector<std::uint8_t>>(test::SignOnScreen());
    const TTraceData eventWithOtherData{trEvent, other};
    GlobalEvMgr().FireEvent(&eventWithOtherData, kTraceSelectEvent);
    EXPECT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(Text(rows->topLevelItem(1), 5), "JOE");
    // A screen record replaces it.
    const TTraceData screen{trScreen, other};
    GlobalEvMgr().FireEvent(&screen, kTraceSelectEvent);
    EXPECT_EQ(rows->topLevelItemCount(), 3);
}

TEST_F(KXTraceFrameTest, AClickInTheFieldListSelectsTheFieldInTheSnapshot) {
    Feed({test::TextRecord(trHost, "h"), test::FieldsRecord(trScreen, test::SignOnScreen())});
    QTreeWidgetItem* screen = TreeItem("OnScreenChange");
    frame->tv()->setCurrentItem(screen);
    frame->tvClick();
    QTreeWidget* rows = fieldList->lvFieldList();
    ASSERT_EQ(rows->topLevelItemCount(), 3);
    rows->setCurrentItem(rows->topLevelItem(2));
    fieldList->lvFieldListClick();
    TOrvEmulator* emulator = snapshot->ScreenSnapshot();
    ASSERT_TRUE(emulator->HasSelection());
    EXPECT_EQ(emulator->SelRect(), (orv::CellRect{9, 3, 16, 3})) << "the password field, row 4";
}

TEST_F(KXTraceFrameTest, ADoubleClickInTheSnapshotSelectsTheFieldAndSendsNothing) {
    Feed({test::TextRecord(trHost, "h"), test::FieldsRecord(trScreen, test::SignOnScreen())});
    TOrvEmulator* emulator = snapshot->ScreenSnapshot();
    emulator->FlushRepaint();
    int published = 0;
    struct Counter {
        int* count;
        void Seen(const OrvEvSender&) { ++*count; }
    } counter{&published};
    GlobalEvMgr().AddEvent(nullptr, kTraceSelectEvent, 0, false, OrvEvHandler(counter, &Counter::Seen));
    const QRect cell = emulator->CellRect(11 - emulator->Grid().Viewport().LeftCol(), 3 - emulator->Grid().Viewport().TopRow());
    QTest::mouseDClick(emulator, Qt::LeftButton, Qt::NoModifier, cell.center());
    GlobalEvMgr().RemoveEvent(kTraceSelectEvent, OrvEvHandler(counter, &Counter::Seen));
    ASSERT_TRUE(emulator->HasSelection());
    EXPECT_EQ(emulator->SelRect(), (orv::CellRect{9, 2, 16, 2}));
    EXPECT_EQ(emulator->OrvCom(), nullptr) << "no session to send to";
    EXPECT_EQ(published, 0);
}

}  // namespace kxtracetest
}  // namespace orv
