// The child of the kill -9 test: writes to a real database in a loop until it is killed, and
// says on stdout what it has committed.
//   mervolite_crash_child history <app dir>   saves history version 1, 2, 3... ("saved <k>")
//   mervolite_crash_child book <app dir>      adds vocabulary items 1, 2, 3... ("added <id>")
// Both begin from what is stored, so a round goes on where the killed one left off.
#include <QString>
#include <cstdio>
#include <memory>

#include "SystemCtrl.h"
#include "UMervoliteData.h"

namespace {

// Version k of the history: 5 + k % 7 entries titled "k:0", "k:1"...
void FillVersion(TZiHistory& AHistory, int AVersion) {
  AHistory.Clear();
  for (int i = 0; i < 5 + AVersion % 7; ++i) {
    auto item = std::make_unique<TZiDict>();
    item->SetID(AVersion * 100 + i);
    item->SetTitle(QStringLiteral("%1:%2").arg(AVersion).arg(i));
    item->SetUnicode(QStringLiteral("u%1").arg(i));
    AHistory.Add(std::move(item));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const QString dir = QString::fromLocal8Bit(argv[2]);
  SetAppDirForTesting(dir);
  const QString db = GetAppDir() + QStringLiteral("Mervolite.db");
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (mode == u"history") {
    TZiHistory history;
    history.LoadFromFile(db);
    int version = 0;
    if (history.Count() > 0) version = history.Items(0)->Title().section(u':', 0, 0).toInt();
    std::printf("ready %d\n", version);
    for (;;) {
      FillVersion(history, ++version);
      history.SaveFile();
      std::printf("saved %d\n", version);
    }
  }
  if (mode == u"book") {
    TShengciBen book;
    book.LoadFromDB();
    int id = book.Count();
    std::printf("ready %d\n", id);
    for (;;) {
      auto item = std::make_unique<TShengciItem>();
      ++id;
      item->SetID(id);
      item->SetTitle(QStringLiteral("字%1").arg(id));
      item->SetPinyin(QStringLiteral("zi%1").arg(id));
      item->SetItemType(1);
      if (book.Add(item) < 0) return 3;
      std::printf("added %d\n", id);
    }
  }
  return 2;
}
