// The trace control's viewer in a program with a display: ShowTrace and Visible open the
// Trace Viewer on a trace that no longer serves TCP viewers, HideTrace closes it.
#include <gtest/gtest.h>

#include <string>

#include "QtLibraryTest.h"
#include "platform/com/DispatchClient.h"

using namespace orv;
using namespace orv::com;

namespace {

using orv::com::Variant;

class TraceViewerControlTest : public QtLibraryTest {};

TEST_F(TraceViewerControlTest, ShowTraceOpensTheViewerOnPortZeroAndHideTraceClosesIt) {
    DispatchClient trace(Create("OrvLib.OrvXTrace"));
    trace.Put("Directory", Variant(m_folder.Path("")));
    trace.Put("Port", Variant(std::int32_t{5000}));
    EXPECT_FALSE(trace.Get("Visible").Bool());

    trace.Call("ShowTrace");
    EXPECT_EQ(trace.Get("Port").ToI4(), 0) << "TCP viewers no longer reach it";
    EXPECT_TRUE(trace.Get("Active").Bool());
    EXPECT_TRUE(trace.Get("Visible").Bool());

    trace.Call("HideTrace");
    EXPECT_FALSE(trace.Get("Visible").Bool());
    EXPECT_FALSE(trace.Get("Active").Bool());

    // Visible is ShowTrace and HideTrace by another name.
    trace.Put("Visible", Variant(true));
    EXPECT_TRUE(trace.Get("Visible").Bool());
    EXPECT_TRUE(trace.Get("Active").Bool());
    trace.Put("Visible", Variant(false));
    EXPECT_FALSE(trace.Get("Visible").Bool());
    EXPECT_FALSE(trace.Get("Active").Bool());
}

}  // namespace
