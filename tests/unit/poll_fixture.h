#pragma once
// A fresh application object for each test, set up as the main routine sets
// it up, so that one test's forms and Terminate do not reach the next.

#include <gtest/gtest.h>

#include <memory>

#include "fake_platform.h"
#include "unit1.h"

class PollTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Application;
        app_ = std::make_unique<TApplication>(nullptr);
        Application = app_.get();
        RequireDerivedFormResource = true;
        fake::resetResources();
        fake::clearCalls();
    }

    void TearDown() override {
        app_.reset();  // destroys the forms it owns
        Application = saved_;
        Form1 = nullptr;
        RequireDerivedFormResource = false;
        fake::resetResources();
        EXPECT_EQ(fake::liveWindows(), 0) << "a native window outlived its control";
        EXPECT_EQ(fake::liveFonts(), 0) << "a font outlived its control";
    }

    // Application.CreateForm(TForm1, Form1), from the real description.
    void CreateForm1() {
        Application->CreateForm<TForm1>(Form1);
        ASSERT_NE(Form1, nullptr);
    }

private:
    std::unique_ptr<TApplication> app_;
    TApplication* saved_ = nullptr;
};
