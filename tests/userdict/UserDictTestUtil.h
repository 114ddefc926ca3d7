#pragma once
// Helpers shared by the tests of the user's dictionary readers.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <functional>
#include <optional>

#include "UserDict.h"

// Runs AAction and expects exactly one EUserDictError whose message names AFileName.
inline ::testing::AssertionResult FailsNaming(const std::function<void()>& AAction, const QString& AFileName) {
  try {
    AAction();
  } catch (const EUserDictError& e) {
    if (e.Message().contains(AFileName) && e.File() == AFileName) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "message does not name " << AFileName.toStdString() << ": "
                                         << e.Message().toStdString();
  }
  return ::testing::AssertionFailure() << "no EUserDictError";
}

// The entries' HTML, in order.
inline QStringList Htmls(const std::vector<TUserDictEntry>& AEntries) {
  QStringList result;
  for (const TUserDictEntry& entry : AEntries) result << entry.Html;
  return result;
}

// Output of a Debian tool run with arguments; nothing when the tool is not installed.
inline std::optional<QByteArray> RunTool(const QString& AProgram, const QStringList& AArguments,
                                         int* AExitCode = nullptr) {
  if (QStandardPaths::findExecutable(AProgram).isEmpty()) return std::nullopt;
  QProcess process;
  process.start(AProgram, AArguments);
  process.waitForFinished(30000);
  if (AExitCode) *AExitCode = process.exitCode();
  return process.readAllStandardOutput();
}
