// The FileVersion reader against real files: the built program, programs without the
// section, and damaged files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "VersionInfo.h"

#include "TestAppDir.h"

namespace {
QString WriteFile(const QTemporaryDir& ADir, const QString& AName, const QByteArray& AData) {
  QFile f(ADir.filePath(AName));
  f.open(QIODevice::WriteOnly);
  f.write(AData);
  return f.fileName();
}
const QString kProgram = qEnvironmentVariable("MERVOLITE_APPDIR") + "/mervolite";
}  // namespace

TEST(ReadFileVersionText, BuiltProgramCarriesTheProjectVersion) {
  EXPECT_EQ(ReadFileVersionText(kProgram), QStringLiteral(MERVOLITE_PROJECT_VERSION));
}

TEST(ReadFileVersionText, EmptyForFilesWithoutTheSection) {
  QTemporaryDir dir;
  const QByteArray program = ReadAll(kProgram);
  ASSERT_GT(program.size(), 4096);
  const QString cases[] = {
      "/bin/sleep",                                             // an ELF file without it
      dir.filePath("missing"),                                  // no file
      WriteFile(dir, "empty", ""),
      WriteFile(dir, "text", "FileVersion=1.0.0.1\n"),          // the text alone is no version
      WriteFile(dir, "head", program.left(64)),                 // header only: table cut off
      WriteFile(dir, "half", program.left(program.size() / 2)),  // section table cut off
      dir.path(),                                               // a folder
  };
  for (const QString& path : cases) EXPECT_EQ(ReadFileVersionText(path), QString()) << path.toStdString();
}

TEST(ReadFileVersionText, DamagedHeaderFieldsAreRejected) {
  QTemporaryDir dir;
  QByteArray program = ReadAll(kProgram);
  // e_shoff (offset 0x28) pointing past the end of the file, and e_shstrndx (0x3E) out of range.
  QByteArray farOffset = program;
  const quint64 far = 0x7fffffffffffULL;
  memcpy(farOffset.data() + 0x28, &far, sizeof far);
  EXPECT_EQ(ReadFileVersionText(WriteFile(dir, "far", farOffset)), QString());
  QByteArray badNames = program;
  const quint16 index = 0xfff0;
  memcpy(badNames.data() + 0x3E, &index, sizeof index);
  EXPECT_EQ(ReadFileVersionText(WriteFile(dir, "names", badNames)), QString());
}
