// The progress window: reservation, range, scripted cancel, record and report.

#include <gtest/gtest.h>
#include <maya/MGlobal.h>
#include <maya/MProgressWindow.h>
#include <mayahost/Log.h>
#include <mayahost/Progress.h>

#include <string>
#include <vector>

namespace {

// Drives the progress window through its static calls and checks what they answer, what the host
// records and what it echoes. The window is shared by the whole process, so SetUp resets both it
// and the record before each test, and TearDown also turns the echo off. runSteps goes through
// reserve, range, start, check, advance and end in that order. Several tests script a cancel first
// and then read its effect from the step count that runSteps returns.
class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::resetProgressWindow();
    mhost::clearProgressRecord();
  }
  void TearDown() override {
    mhost::resetProgressWindow();
    mhost::setEcho(false);
  }

  // A command's loop as the product writes it; returns the step at which it stopped.
  static int runSteps(int steps, bool interruptable) {
    // A window that is already reserved gives -1, which no loop result can equal.
    if (!MProgressWindow::reserve()) return -1;
    MProgressWindow::setProgressRange(0, steps);
    MProgressWindow::setTitle("Placement:");
    MProgressWindow::setInterruptable(interruptable);
    MProgressWindow::setProgress(0);
    MProgressWindow::startProgress();
    int i = 0;
    for (; i < steps; ++i) {
      // The check comes before the advance, so the returned index equals the number of steps
      // completed.
      if (MProgressWindow::isCancelled()) break;
      MProgressWindow::advanceProgress(1);
    }
    MProgressWindow::endProgress();
    return i;
  }
};

TEST_F(ProgressWindowTest, OneReservationAtATime) {
  EXPECT_TRUE(MProgressWindow::reserve());
  EXPECT_FALSE(MProgressWindow::reserve());
  EXPECT_TRUE(MProgressWindow::endProgress());
  EXPECT_TRUE(MProgressWindow::reserve());
  MProgressWindow::endProgress();
  // The reservation was given back one line earlier, so the start has nothing to work on.
  EXPECT_EQ(MProgressWindow::startProgress(), MS::kFailure) << "starting needs a reservation";
}

TEST_F(ProgressWindowTest, ProgressStaysInsideTheRange) {
  ASSERT_TRUE(MProgressWindow::reserve());
  MProgressWindow::setProgressRange(10, 20);
  MProgressWindow::setProgress(25);
  EXPECT_EQ(MProgressWindow::progress(), 20);
  // From 20, a step of -100 would land on -80; it is held at the minimum of 10.
  MProgressWindow::advanceProgress(-100);
  EXPECT_EQ(MProgressWindow::progress(), 10);
  MProgressWindow::endProgress();
  ASSERT_TRUE(MProgressWindow::reserve());
  EXPECT_EQ(MProgressWindow::progressMax(), 100) << "a new reservation starts a fresh window";
  MProgressWindow::endProgress();
}

TEST_F(ProgressWindowTest, ScriptedCancelStopsTheLoopOnce) {
  mhost::scriptProgressCancel(2);
  EXPECT_EQ(runSteps(10, true), 2);
  std::vector<std::string> record = mhost::progressRecord();
  std::vector<std::string> checks;
  for (const std::string& line : record) {
    if (line.rfind("isCancelled", 0) == 0) checks.push_back(line);
  }
  // The scripted number counts the checks that still answer 0: with 2, the third check cancels and
  // two steps are done.
  EXPECT_EQ(checks, (std::vector<std::string>{"isCancelled -> 0", "isCancelled -> 0", "isCancelled -> 1"}));
  EXPECT_EQ(record.front(), "reserve -> 1");
  EXPECT_EQ(record.back(), "endProgress");
  EXPECT_FALSE(MProgressWindow::isCancelled()) << "ending the window clears the cancel";
  EXPECT_EQ(runSteps(10, true), 10) << "the script is used up by its cancel";
}

TEST_F(ProgressWindowTest, TheHostOnlyCommandScriptsTheCancel) {
  ASSERT_TRUE(MGlobal::executeCommand("hostProgressCancel 1"));
  EXPECT_EQ(runSteps(10, true), 1);
  // A missing count and a word in place of a number both fail the command.
  EXPECT_FALSE(MGlobal::executeCommand("hostProgressCancel"));
  EXPECT_FALSE(MGlobal::executeCommand("hostProgressCancel soon"));
}

TEST_F(ProgressWindowTest, AWindowThatCannotBeInterruptedIsNeverCancelled) {
  mhost::scriptProgressCancel(0);
  EXPECT_EQ(runSteps(5, false), 5);
  // The run that could not be interrupted left the script in place, so a count of 0 cancels this
  // run at its first check.
  EXPECT_EQ(runSteps(5, true), 0) << "the script waits for an interruptable window";
}

TEST_F(ProgressWindowTest, ReportsOnStandardErrorWhenTheHostEchoes) {
  mhost::setEcho(true);
  mhost::scriptProgressCancel(3);
  ::testing::internal::CaptureStderr();
  runSteps(10, true);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Progress: Placement: started\n"), std::string::npos) << err;
  // Three of ten steps are done before the cancel, hence 30%.
  EXPECT_NE(err.find("Progress: Placement: 30%\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Progress: Placement: cancelled by the user\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Progress: Placement: ended after a cancel\n"), std::string::npos) << err;
}

}  // namespace
