// Main of the GUI test suites: one QApplication (offscreen unless told otherwise), the screen
// layer's application object, and modal screens that fail instead of waiting for a person.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  platform::vcl::InitApplication();
  platform::vcl::test::SetStrictModal(true);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  platform::vcl::DoneApplication();
  return result;
}
