#pragma once
// Every test of the object runtime ends with no live object of the library: the thread's
// error slot is emptied first, since it rightly holds the last error object.
#include <gtest/gtest.h>

#include "platform/com/ErrorInfo.h"
#include "platform/com/Unknown.h"

class ComTest : public ::testing::Test {
protected:
    void TearDown() override {
        orv::com::SetErrorInfo(0, nullptr);
        EXPECT_EQ(orv::com::OrvLiveObjectCount(), 0) << "an object of the library was leaked";
    }
};
