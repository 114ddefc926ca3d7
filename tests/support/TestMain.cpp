// Entry of every test executable: one QApplication for the whole run (offscreen under CTest).
#include <gtest/gtest.h>

#include <QApplication>

#include "WebBrowser.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TWebBrowser::InitializeBeforeApplication();  // composed pages' URL scheme
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
