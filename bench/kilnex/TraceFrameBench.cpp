// The workbench's trace viewer reading a trace file, offscreen: 10,000 records of demo
// sessions (host, waits, a full menu screen, the AID, the typed input, events) filed into the
// tree, the event list and the snapshot. Target: at least 10,000 records/s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "bench/screen/OffscreenApp.h"
#include "emulator/qt/OrvEmulator.h"
#include "platform/Format.h"
#include "tests/workbench/shell/qt/TraceFrameTestSupport.h"
#include "workbench/shell/qt/KXTraceFrame.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"

namespace orv {
namespace {

constexpr int kRecords = 10000;

// The demo host's menu: a title, 20 lines of options and text, the option's input field.
test::RecordBytes MenuScreen() {
    std::vector<FieldPtr> fields{test::MakeField(1, 2, 78, "DEMO0001                      Main Menu", test::kLabel)};
    for (int row = 3; row <= 22; ++row)
        fields.push_back(test::MakeField(row, 2, 78, Format("%2d. Option number %d of the demo application menu", row - 2, row - 2),
                                         test::kLabel));
    fields.push_back(test::MakeField(23, 2, 20, "Option ===>", test::kLabel));
    fields.push_back(test::MakeField(23, 24, 4, "", test::kInput));
    fields.push_back(test::MakeField(24, 2, 78, "F3=Exit  F12=Cancel", test::kLabel));
    return test::ListBytes(fields);
}

std::vector<test::RecordBytes> Session(int index, const test::RecordBytes& menu) {
    const std::int32_t time = test::kTraceTime + index * 20;
    return {test::TextRecord(trHost, "127.0.0.1:23", time),
            test::TextRecord(trCallEntered, "WaitForScreen,10000", time + 1),
            test::FieldsRecord(trScreen, menu, time + 2),
            test::TextRecord(trCallLeft, "WaitForScreen,10000,True", time + 3),
            test::TextRecord(trEvent, "OnKbdUnLocked", time + 4),
            test::TextRecord(trAid, "ENTER", time + 5),
            test::FieldsRecord(trInput, test::ListBytes({test::MakeField(23, 24, 4, "3", test::kInput, true)}), time + 6),
            test::TextRecord(trEvent, "OnSendAid", time + 7),
            test::FieldsRecord(trScreen, menu, time + 8),
            test::TextRecord(trText, "signed on", time + 9)};
}

void BM_TraceFrame_LoadFile(benchmark::State& state) {
    bench::App();
    const bench::ScratchFolder folder("trace-frame-");
    const test::RecordBytes menu = MenuScreen();
    std::vector<test::RecordBytes> records;
    for (int i = 0; static_cast<int>(records.size()) < kRecords; ++i) {
        for (test::RecordBytes& record : Session(i, menu)) records.push_back(std::move(record));
    }
    records.resize(kRecords);
    const std::string file = (folder.Path() / "demo.hst").string();
    test::WriteTraceFile(file, records);

    QWidget host;
    QTreeWidget* list = TKXTraceFrame::CreateEventList(&host);
    auto* snapshot = new TScreenSnapshotFrame(&host);
    auto* frame = new TKXTraceFrame(&host);
    frame->SetEmulator(snapshot->ScreenSnapshot());
    frame->SetEventList(list);
    list->setGeometry(0, 0, 400, 300);
    frame->setGeometry(0, 300, 400, 400);
    snapshot->setGeometry(400, 0, 900, 700);
    host.resize(1300, 700);
    host.show();
    QApplication::processEvents();
    for (auto _ : state) {
        if (!frame->LoadTraceFile(file)) state.SkipWithError("the file did not open");
        // What the person sees: the views laid out and painted once.
        snapshot->ScreenSnapshot()->FlushRepaint();
        QApplication::processEvents();
    }
    if (list->topLevelItemCount() != kRecords / 10 * 5) state.SkipWithError("not every event listed");
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kRecords), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TraceFrame_LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orv
