// kill -9 in the middle of a history save and of a vocabulary add, many times over: the
// database stays whole and holds the old list or the new one, never a mix.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "DataTestUtil.h"
#include "TestAppDir.h"

namespace {

constexpr int kRounds = 100;

// Starts the child, lets it write for a random moment, kills it with SIGKILL and returns the
// last number it reported as committed (-1 when it never got that far).
int RunAndKill(const QString& AMode, const QString& ADir, QRandomGenerator& ARandom) {
  QProcess child;
  child.start(QStringLiteral(MERVOLITE_CRASH_CHILD), {AMode, ADir});
  if (!child.waitForStarted(10000)) return -2;
  QByteArray out;
  while (!out.contains("ready") && child.waitForReadyRead(10000)) out += child.readAllStandardOutput();
  QThread::usleep(ARandom.bounded(1, 40000));
  child.kill();
  child.waitForFinished(10000);
  out += child.readAllStandardOutput();
  int last = -1;
  for (const QByteArray& line : out.split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 2 && (words[0] == "saved" || words[0] == "added")) last = words[1].toInt();
  }
  return last;
}

QString IntegrityCheck(const QString& ADb) {
  return QueryRows(ADb, QStringLiteral("PRAGMA integrity_check")).join(u';');
}

}  // namespace

TEST(KillDuringSave, HistorySaveLeavesTheOldOrTheNewList) {
  TTestAppDir dir;
  const QString db = dir.CreateDatabase();
  QRandomGenerator random(20261214);
  int previous = 0;  // the version stored before the round
  int midway = 0;    // rounds whose kill left the version in flight stored
  for (int round = 0; round < kRounds; ++round) {
    const int committed = RunAndKill(QStringLiteral("history"), dir.Path(), random);
    ASSERT_GE(committed, -1) << "the child did not start";
    ASSERT_EQ(IntegrityCheck(db), QStringLiteral("ok")) << "round " << round;
    const QStringList titles =
        QueryRows(db, QStringLiteral("SELECT title FROM ZiHistory ORDER BY iid"));
    const int base = committed < 0 ? previous : committed;
    const int stored = titles.isEmpty() ? 0 : titles[0].section(u':', 0, 0).toInt();
    // The last version it reported, or the one it was writing when killed.
    ASSERT_TRUE(stored == base || stored == base + 1) << "round " << round << " stored " << stored
                                                     << " reported " << committed;
    if (stored == 0) {
      EXPECT_TRUE(titles.isEmpty());
    } else {
      QStringList expected;
      for (int i = 0; i < 5 + stored % 7; ++i) expected << QStringLiteral("%1:%2").arg(stored).arg(i);
      ASSERT_EQ(titles, expected) << "a mix of two lists in round " << round;
    }
    if (stored != base) ++midway;
    previous = stored;
  }
  std::printf("history: %d rounds, %d versions saved, %d kills with a save in flight kept\n", kRounds,
              previous, midway);
}

TEST(KillDuringSave, VocabularyAddLeavesTheOldOrTheNewBook) {
  TTestAppDir dir;
  const QString db = dir.CreateDatabase();
  QRandomGenerator random(20261215);
  int previous = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int committed = RunAndKill(QStringLiteral("book"), dir.Path(), random);
    ASSERT_GE(committed, -1) << "the child did not start";
    ASSERT_EQ(IntegrityCheck(db), QStringLiteral("ok")) << "round " << round;
    const QStringList rows =
        QueryRows(db, QStringLiteral("SELECT ID, Title, Pinyin, Type FROM ShengCiBen ORDER BY ID"));
    const int base = committed < 0 ? previous : committed;
    ASSERT_TRUE(rows.size() == base || rows.size() == base + 1)
        << "round " << round << ": " << rows.size() << " rows, reported " << committed;
    for (int i = 0; i < rows.size(); ++i)
      ASSERT_EQ(rows[i], QStringLiteral("%1|字%1|zi%1|1").arg(i + 1)) << "round " << round;
    previous = static_cast<int>(rows.size());
  }
  std::printf("vocabulary: %d rounds, %d items added\n", kRounds, previous);
}
