#include "UMervoliteData.h"

#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AppLayout.h"
#include "BusyCursor.h"
#include "DateTimeDays.h"
#include "Errors.h"
#include "StrokeOrder.h"
#include "SystemCtrl.h"

namespace {

// Only A-Z are folded: pinyin keys are ASCII and other letters must stay as typed.
QString LowerAscii(const QString& AText) {
  QString out = AText;
  for (QChar& c : out)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
  return out;
}

// A stroke count is stored as decimal text; anything else (empty included) is a conversion
// error that fails the whole query.
int BihuaToInt(const QString& AText) {
  bool ok = !AText.isEmpty();
  for (qsizetype i = 0; ok && i < AText.size(); ++i) {
    const QChar c = AText.at(i);
    const bool sign = i == 0 && AText.size() > 1 && (c == u'-' || c == u'+');
    ok = sign || (c >= u'0' && c <= u'9');
  }
  int value = 0;
  if (ok) value = AText.toInt(&ok, 10);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
  return value;
}

// Scope guard: a widget stops repainting until the guard ends, also on failure.
class TUpdateGuard {
 public:
  explicit TUpdateGuard(QWidget* AWidget) : FWidget(AWidget), FWas(AWidget->updatesEnabled()) {
    FWidget->setUpdatesEnabled(false);
  }
  ~TUpdateGuard() { FWidget->setUpdatesEnabled(FWas); }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

 private:
  QWidget* FWidget;
  bool FWas;
};

template <class TList>
void ShowTitles(const TList& AList, QListWidget* AItems, bool AWithUnicode) {
  AItems->clear();
  TUpdateGuard guard(AItems);
  for (int i = 0; i < AList.Count(); ++i) {
    const auto* rec = AList.Items(i);
    auto* item = new QListWidgetItem(rec->Title(), AItems);
    if constexpr (requires { rec->Unicode(); }) {
      if (AWithUnicode && !rec->Unicode().isEmpty()) item->setData(kSubItemRole, rec->Unicode());
    }
  }
}

// Columns of the character pair that every character query reads.
const QString kZiColumns = QStringLiteral(
    "a.id, a.isimg, a.bushou, a.pinyin, a.title, a.pic_url, a.bihua, b.jiben");
const QString kCiColumns = QStringLiteral("a.id, a.title, a.pinyin, b.jiben, b.xiangxi");
const QString kChengyuColumns =
    QStringLiteral("a.id, a.firstchar, a.pinyin, a.title, b.jieshi, b.xiangguan");

std::unique_ptr<TZiDictList> ReadZi(TSqlQuery& AQuery, bool AWithXiangxi) {
  auto list = std::make_unique<TZiDictList>();
  for (AQuery.First(); !AQuery.Eof(); AQuery.Next()) {
    auto rec = std::make_unique<TZiDict>();
    rec->SetID(AQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetIsimg(AQuery.FieldByName(QStringLiteral("isimg")).AsString() == u"1");
    rec->SetBushou(AQuery.FieldByName(QStringLiteral("bushou")).AsString());
    rec->SetPinyin(AQuery.FieldByName(QStringLiteral("pinyin")).AsString());
    rec->SetTitle(AQuery.FieldByName(QStringLiteral("title")).AsString());
    rec->SetPic_Url(AQuery.FieldByName(QStringLiteral("pic_url")).AsString());
    rec->SetBihua(BihuaToInt(AQuery.FieldByName(QStringLiteral("bihua")).AsString()));
    rec->SetJiben(AQuery.FieldByName(QStringLiteral("jiben")).AsString());
    if (AWithXiangxi) rec->SetXiangxi(AQuery.FieldByName(QStringLiteral("xiangxi")).AsString());
    list->Add(std::move(rec));
  }
  AQuery.Close();
  return list;
}

std::unique_ptr<TCiDictList> ReadCi(TSqlQuery& AQuery) {
  auto list = std::make_unique<TCiDictList>();
  for (AQuery.First(); !AQuery.Eof(); AQuery.Next()) {
    auto rec = std::make_unique<TCiDict>();
    rec->SetID(AQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetTitle(AQuery.FieldByName(QStringLiteral("title")).AsString());
    rec->SetPinyin(AQuery.FieldByName(QStringLiteral("pinyin")).AsString());
    rec->SetJiben(AQuery.FieldByName(QStringLiteral("jiben")).AsString());
    rec->SetXiangxi(AQuery.FieldByName(QStringLiteral("xiangxi")).AsString());
    list->Add(std::move(rec));
  }
  AQuery.Close();
  return list;
}

std::unique_ptr<TChengyuDictList> ReadChengyu(TSqlQuery& AQuery) {
  auto list = std::make_unique<TChengyuDictList>();
  for (AQuery.First(); !AQuery.Eof(); AQuery.Next()) {
    auto rec = std::make_unique<TChengyuDict>();
    rec->SetID(AQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetFirstChar(AQuery.FieldByName(QStringLiteral("firstchar")).AsString());
    rec->SetPinyin(AQuery.FieldByName(QStringLiteral("pinyin")).AsString());
    rec->SetTitle(AQuery.FieldByName(QStringLiteral("title")).AsString());
    rec->SetJieshi(AQuery.FieldByName(QStringLiteral("jieshi")).AsString());
    rec->SetXiangguan(AQuery.FieldByName(QStringLiteral("xiangguan")).AsString());
    list->Add(std::move(rec));
  }
  AQuery.Close();
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lists

void TZiDictList::ShowItms(QListWidget* AItems) const { ShowTitles(*this, AItems, true); }
void TCiDictList::ShowItms(QListWidget* AItems) const { ShowTitles(*this, AItems, false); }
void TChengyuDictList::ShowItms(QListWidget* AItems) const { ShowTitles(*this, AItems, false); }

// ---------------------------------------------------------------------------------------------
// Lookup queries

TZiDAL::TZiDAL(TSqlConnection& ACon) : FQuery(ACon), FCon(ACon) {}

std::unique_ptr<TZiDictList> TZiDAL::PinyinIndex(const QString& AChar) {
  TBusyCursor busy;
  FQuery.Open(QStringLiteral("SELECT %1 FROM ziInfo a INNER JOIN ziInfo_Data b ON a.id = b.id "
                             "WHERE a.pinyin = ?")
                  .arg(kZiColumns),
              {LowerAscii(AChar)});
  return ReadZi(FQuery, false);
}

std::unique_ptr<TZiDictList> TZiDAL::SearchTitle(const QString& Astr) {
  TBusyCursor busy;
  FQuery.Open(QStringLiteral("SELECT %1, b.xiangxi FROM ziInfo a INNER JOIN ziInfo_Data b "
                             "ON a.id = b.id WHERE a.title = ?")
                  .arg(kZiColumns),
              {Astr});
  return ReadZi(FQuery, true);
}

QString TZiDAL::StrokeData(const QString& AChar) {
  TSqlQuery query(FCon);
  if (!FHasStrokes) {
    query.Open(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ziStrokes'"));
    FHasStrokes = !query.Eof();
  }
  if (!*FHasStrokes) return {};
  query.Open(QStringLiteral("SELECT data FROM ziStrokes WHERE title = ?"), {AChar});
  return query.Eof() ? QString() : StrokeJson(query.FieldByName(QStringLiteral("data")).Value());
}

TCiDAL::TCiDAL(TSqlConnection& ACon) : FQuery(ACon), FCon(ACon) {}

std::unique_ptr<TCiDictList> TCiDAL::PinyinIndex(const QString& AChar) {
  TBusyCursor busy;
  FQuery.Open(QStringLiteral("SELECT %1 FROM ciInfo a INNER JOIN ciInfo_Data b ON a.id = b.id "
                             "WHERE a.pinyin = ?")
                  .arg(kCiColumns),
              {AChar});
  return ReadCi(FQuery);
}

std::unique_ptr<TCiDictList> TCiDAL::SearchTitle(const QString& Astr) {
  TBusyCursor busy;
  FQuery.Open(QStringLiteral("SELECT %1 FROM ciInfo a INNER JOIN ciInfo_Data b ON a.id = b.id "
                             "WHERE a.title = ?")
                  .arg(kCiColumns),
              {Astr});
  return ReadCi(FQuery);
}

namespace {

// The grams the index can answer for AText: each run of characters between the wildcards
// gives its pairs of adjacent characters, or the character itself when it stands alone. ASCII
// letters are folded as LIKE folds them. Empty when the text holds nothing to look up (only
// wildcards, or nothing at all) or a NUL, which ends the LIKE pattern early.
QStringList TitleGrams(const QString& AText) {
  // Through UTF-8 and back, so a broken surrogate counts as the one character SQLite sees.
  const QList<uint> chars = QString::fromUtf8(AText.toUtf8()).toUcs4();
  QStringList grams;
  QList<uint> run;
  const auto flush = [&] {
    if (run.size() == 1) grams << QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData()), 1);
    for (qsizetype i = 0; i + 1 < run.size(); ++i)
      grams << QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData() + i), 2);
    run.clear();
  };
  for (uint c : chars) {
    if (c == 0) return {};
    if (c == u'%' || c == u'_') {
      flush();
      continue;
    }
    run << ((c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c);
  }
  flush();
  grams.removeDuplicates();
  return grams;
}

// The word ids of a posting list of ciTitleGram: ascending, each stored as its difference to
// the one before (the first as itself) in groups of 7 bits, low group first, the high bit set
// on every group but a number's last. Nothing for a list that breaks off or overflows.
std::optional<QList<int>> DecodeTitleIds(const QByteArray& AData) {
  QList<int> ids;
  ids.reserve(AData.size());
  qint64 id = 0;
  qint64 delta = 0;
  int shift = 0;
  for (const char ch : AData) {
    const auto b = static_cast<unsigned char>(ch);
    if (shift > 28) return std::nullopt;
    delta |= static_cast<qint64>(b & 0x7f) << shift;
    if (b & 0x80) {
      shift += 7;
      continue;
    }
    id += delta;
    if (id > std::numeric_limits<int>::max()) return std::nullopt;
    ids << static_cast<int>(id);
    delta = 0;
    shift = 0;
  }
  if (shift != 0) return std::nullopt;
  return ids;
}

}  // namespace

// The index only narrows the rows LIKE looks at: the same LIKE decides, on the same rows, in
// the same (id) order as the scan, so results match the scan for any text. Without a current
// index (an older database, or one with the older row-per-id layout) the scan runs.
bool TCiDAL::HasTitleIndex() {
  FQuery.Open(QStringLiteral("SELECT count(*) AS n FROM pragma_table_info('ciTitleGram') WHERE name = 'ids'"));
  const bool present = FQuery.FieldByName(QStringLiteral("n")).AsInteger() > 0;
  FQuery.Close();
  if (!present) return false;
  // The empty gram's list is the largest word id the index was made for.
  FQuery.Open(QStringLiteral("SELECT (SELECT ids FROM ciTitleGram WHERE gram = '') AS ids, "
                             "(SELECT max(id) FROM ciInfo) AS top"));
  const TSqlField top = FQuery.FieldByName(QStringLiteral("top"));
  const auto last = DecodeTitleIds(FQuery.FieldByName(QStringLiteral("ids")).Value().toByteArray());
  const bool current = !top.IsNull() && last && last->size() == 1 && last->front() == top.AsInteger();
  FQuery.Close();
  return current;
}

std::unique_ptr<TCiDictList> TCiDAL::SearchTitle2(const QString& Astr) {
  TBusyCursor busy;
  const QString pattern = QStringLiteral("%") + Astr + QStringLiteral("%");
  const QStringList grams = TitleGrams(Astr);
  // The words holding every gram: their posting lists intersected. A gram found in no title
  // means no result.
  std::optional<QList<int>> ids;
  if (!grams.isEmpty() && HasTitleIndex()) {
    for (const QString& g : grams) {
      FQuery.Open(QStringLiteral("SELECT ids FROM ciTitleGram WHERE gram = ?"), {g});
      const auto list = FQuery.Eof() ? std::optional<QList<int>>(QList<int>())
                                     : DecodeTitleIds(FQuery.FieldByName(QStringLiteral("ids")).Value().toByteArray());
      FQuery.Close();
      if (!list) {
        ids.reset();  // a damaged list: the scan answers
        break;
      }
      if (!ids) {
        ids = *list;
      } else {
        QList<int> both;
        std::set_intersection(ids->cbegin(), ids->cend(), list->cbegin(), list->cend(), std::back_inserter(both));
        ids = std::move(both);
      }
      if (ids->isEmpty()) break;
    }
  }
  if (!ids) {
    FQuery.Open(QStringLiteral("SELECT %1 FROM ciInfo a INNER JOIN ciInfo_Data b ON a.id = b.id "
                               "WHERE a.title LIKE ?")
                    .arg(kCiColumns),
                {pattern});
    return ReadCi(FQuery);
  }
  // The ids go in as one JSON array parameter.
  QString array = QStringLiteral("[");
  for (qsizetype i = 0; i < ids->size(); ++i) {
    if (i > 0) array += u',';
    array += QString::number(ids->at(i));
  }
  array += u']';
  FQuery.Open(QStringLiteral("SELECT %1 FROM ciInfo a INNER JOIN ciInfo_Data b ON a.id = b.id "
                             "WHERE a.id IN (SELECT value FROM json_each(?)) "
                             "AND a.title LIKE ? ORDER BY a.id")
                  .arg(kCiColumns),
              {array, pattern});
  return ReadCi(FQuery);
}

TChengyuDAL::TChengyuDAL(TSqlConnection& ACon) : FQuery(ACon), FCon(ACon) {}

std::unique_ptr<TChengyuDictList> TChengyuDAL::PinyinIndex(const QString& AChar) {
  TBusyCursor busy;
  FQuery.Open(QStringLiteral("SELECT %1 FROM chengyuInfo a INNER JOIN chengyuInfo_Data b "
                             "ON a.id = b.id WHERE a.pinyin = ?")
                  .arg(kChengyuColumns),
              {AChar});
  return ReadChengyu(FQuery);
}

std::unique_ptr<TChengyuDictList> TChengyuDAL::TitleIndex(const QString& Astr) {
  TBusyCursor busy;
  FQuery.Open(QStringLiteral("SELECT %1 FROM chengyuInfo a INNER JOIN chengyuInfo_Data b "
                             "ON a.id = b.id WHERE a.title = ?")
                  .arg(kChengyuColumns),
              {Astr});
  return ReadChengyu(FQuery);
}

TPinyinDAL::TPinyinDAL() : FCon(ContentDbFileName()), FQuery(FCon) { FCon.SetReadOnly(true); }

std::unique_ptr<TPinyinList> TPinyinDAL::PinyinsIndex(const QString& AChar) {
  // Letter rows come before the syllables, so for a, e, o the first match is the letter.
  FQuery.Open(QStringLiteral("SELECT id, pinyin, parentid FROM ol_pinyins WHERE parentid = "
                             "(SELECT id FROM ol_pinyins WHERE pinyin = ? ORDER BY id LIMIT 1)"),
              {LowerAscii(AChar)});
  auto list = std::make_unique<TPinyinList>();
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
    auto rec = std::make_unique<TPinyins>();
    rec->SetID(FQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetPinyin(FQuery.FieldByName(QStringLiteral("pinyin")).AsString());
    rec->SetParentID(FQuery.FieldByName(QStringLiteral("parentid")).AsInteger());
    list->Add(std::move(rec));
  }
  FQuery.Close();
  return list;
}

// ---------------------------------------------------------------------------------------------
// View history stores

namespace {

// Points ACon at AFileName and reports whether the store may load; a missing file leaves the
// store as it was.
bool AttachHistory(TBaseThreadList& AList, TSqlConnection& ACon, const QString& AFileName) {
  if (!QFileInfo(AFileName).isFile()) return false;
  AList.Clear();
  ACon.SetDatabase(AFileName);
  ACon.Open();
  // The dictionary keeps its journal mode: a write-ahead log needs side files beside it, which
  // a reader who may not write there cannot make, so a copy made read-only later could no
  // longer be opened at all.
  if (QFileInfo(AFileName).canonicalFilePath() == QFileInfo(ContentDbFileName()).canonicalFilePath()) return true;
  // Every lookup saves a history. With a write-ahead log a save stays all-or-nothing without
  // waiting for the disk at each commit (a power cut may lose the last saves, never the file).
  try {
    ACon.ExecSql(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"));
  } catch (const EDatabaseError&) {
    // A file that cannot switch (read-only, busy) keeps its journal; saving works as before.
  }
  return true;
}

// Rewrites ATable from the rows built by ARow(i) in one transaction, so a failure leaves the
// stored history as it was.
template <class TList, class TRowFn>
void SaveHistory(const TList& AList, TSqlConnection& ACon, TSqlQuery& AQuery, const QString& ATable,
                 const QString& AColumns, TRowFn ARow) {
  if (!ACon.IsOpen()) return;
  const int n = static_cast<int>(AColumns.count(u',')) + 1;
  QString marks = QStringLiteral("?");
  for (int i = 1; i < n; ++i) marks += QStringLiteral(", ?");
  const QString insert =
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(ATable, AColumns, marks);
  TSqlTransaction transaction(ACon);
  AQuery.ExecSql(QStringLiteral("DELETE FROM %1 ;").arg(ATable));
  for (int i = 0; i < AList.Count(); ++i) AQuery.ExecSql(insert, ARow(i, *AList.Items(i)));
  transaction.Commit();
}

// Full compactions of older files, each on a thread of its own with its own connection. A
// compaction is one transaction: stopped at any point, the file is as before.
class TBackgroundCompactions {
 public:
  ~TBackgroundCompactions() { WaitAll(); }

  void Start(const QString& AFileName) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FRunning.contains(AFileName)) return;
    FRunning.insert(AFileName);
    FThreads.emplace_back([this, AFileName] {
      try {
        TSqlConnection con(AFileName);
        // From now on the file gives back freed pages in small steps (PRAGMA incremental_vacuum).
        con.ExecSql(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;"));
      } catch (const std::exception& e) {
        qWarning("Compacting %s failed: %s", qPrintable(AFileName), e.what());
      }
      std::lock_guard<std::mutex> done(FMutex);
      FRunning.remove(AFileName);
    });
  }

  void WaitAll() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      threads.swap(FThreads);
    }
    for (std::thread& t : threads) t.join();
  }

 private:
  std::mutex FMutex;
  QSet<QString> FRunning;
  std::vector<std::thread> FThreads;
};

TBackgroundCompactions& BackgroundCompactions() {
  static TBackgroundCompactions compactions;
  return compactions;
}

// Gives back the space of deleted rows. A file made for it (auto_vacuum incremental: the
// shipped dictionary and the user's database) frees its empty pages in place, which costs
// about as much as the rows just deleted. An older file is rebuilt whole once, off this
// thread, so the window never waits for a rewrite of the whole dictionary.
void CompactDatabase(TSqlConnection& ACon, TSqlQuery& AQuery) {
  if (!ACon.IsOpen()) return;
  AQuery.Open(QStringLiteral("PRAGMA auto_vacuum"));
  const int mode = AQuery.Eof() ? 0 : AQuery.FieldByName(QStringLiteral("auto_vacuum")).AsInteger();
  AQuery.Close();
  if (mode == 2)
    AQuery.ExecSql(QStringLiteral("PRAGMA incremental_vacuum;"));
  else if (mode == 0)
    BackgroundCompactions().Start(ACon.Database());
  // mode 1 (full): SQLite gives pages back at every commit already.
}

}  // namespace

void WaitForBackgroundCompactions() { BackgroundCompactions().WaitAll(); }

TZiHistory::TZiHistory() : FQuery(FCon) {}

void TZiHistory::LoadFromFile(const QString& AFileName) {
  if (!AttachHistory(*this, FCon, AFileName)) return;
  FQuery.Open(QStringLiteral("SELECT * FROM ZiHistory ORDER BY iid"));
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
    auto rec = std::make_unique<TZiDict>();
    rec->SetID(FQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetTitle(FQuery.FieldByName(QStringLiteral("title")).AsString());
    rec->SetPic_Url(FQuery.FieldByName(QStringLiteral("pic_url")).AsString());
    rec->SetUnicode(FQuery.FieldByName(QStringLiteral("unicode")).AsString());
    Add(std::move(rec));
  }
  FQuery.Close();
}

void TZiHistory::SaveFile() {
  SaveHistory(*this, FCon, FQuery, QStringLiteral("ZiHistory"),
              QStringLiteral("iid, id, title, Pic_Url, unicode"), [](int i, const TZiDict& r) {
                return QVariantList{i, r.ID(), r.Title(), r.Pic_Url(), r.Unicode()};
              });
}

void TZiHistory::Vacuum() { CompactDatabase(FCon, FQuery); }

TCiHistory::TCiHistory() : FQuery(FCon) {}

void TCiHistory::LoadFromFile(const QString& AFileName) {
  if (!AttachHistory(*this, FCon, AFileName)) return;
  FQuery.Open(QStringLiteral("SELECT * FROM CiHistory ORDER BY iid"));
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
    auto rec = std::make_unique<TCiDict>();
    rec->SetID(FQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetTitle(FQuery.FieldByName(QStringLiteral("title")).AsString());
    rec->SetPinyin(FQuery.FieldByName(QStringLiteral("pinyin")).AsString());
    Add(std::move(rec));
  }
  FQuery.Close();
}

void TCiHistory::SaveFile() {
  SaveHistory(*this, FCon, FQuery, QStringLiteral("CiHistory"), QStringLiteral("iid, id, title, pinyin"),
              [](int i, const TCiDict& r) { return QVariantList{i, r.ID(), r.Title(), r.Pinyin()}; });
}

void TCiHistory::Vacuum() { CompactDatabase(FCon, FQuery); }

TChengyuHistory::TChengyuHistory() : FQuery(FCon) {}

void TChengyuHistory::LoadFromFile(const QString& AFileName) {
  if (!AttachHistory(*this, FCon, AFileName)) return;
  FQuery.Open(QStringLiteral("SELECT * FROM ChengyuHistory ORDER BY iid"));
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
    auto rec = std::make_unique<TChengyuDict>();
    rec->SetID(FQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetTitle(FQuery.FieldByName(QStringLiteral("title")).AsString());
    rec->SetPinyin(FQuery.FieldByName(QStringLiteral("pinyin")).AsString());
    Add(std::move(rec));
  }
  FQuery.Close();
}

void TChengyuHistory::SaveFile() {
  SaveHistory(*this, FCon, FQuery, QStringLiteral("ChengyuHistory"),
              QStringLiteral("iid, id, title, pinyin"), [](int i, const TChengyuDict& r) {
                return QVariantList{i, r.ID(), r.Title(), r.Pinyin()};
              });
}

void TChengyuHistory::Vacuum() { CompactDatabase(FCon, FQuery); }

// ---------------------------------------------------------------------------------------------
// Vocabulary book

TShengciBen::TShengciBen() : FQuery(FCon) {}

void TShengciBen::PointAtDatabase() { FCon.SetDatabase(UserDbFileName()); }

int TShengciBen::Add(std::unique_ptr<TShengciItem>& AItem) {
  if (!AItem) return -1;
  // Add and Delete point at the file too, so a book used before its first load reaches the
  // book's file rather than failing on a connection with no file.
  PointAtDatabase();
  // A character's ID is stored once, whatever its kind. Words and idioms number their own
  // tables, so for them only the same ID under the same kind counts as stored.
  if (AItem->ItemType() == kShengciCi || AItem->ItemType() == kShengciChengyu)
    FQuery.Open(QStringLiteral("SELECT * FROM Shengciben where id=? and type=?"),
                {AItem->ID(), AItem->ItemType()});
  else
    FQuery.Open(QStringLiteral("SELECT * FROM Shengciben where id=?"), {AItem->ID()});
  const bool stored = FQuery.RecordCount() > 0;
  FQuery.Close();
  if (stored) return -1;

  // Stored first: a failed insert leaves the list (and whatever shows it) without the item,
  // and the caller keeps it.
  // InsertTime is bound as a double, so the locale's decimal separator never reaches SQL.
  FQuery.ExecSql(QStringLiteral("INSERT INTO ShengCiBen (ID, Title, Pinyin, Type, InsertTime) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {AItem->ID(), AItem->Title(), AItem->Pinyin(), AItem->ItemType(), NowAsDays()});
  return TShengciList::Add(std::move(AItem));
}

void TShengciBen::Delete(int AID, int AType) {
  PointAtDatabase();
  FQuery.ExecSql(QStringLiteral("Delete From ShengCiBen where id=? and type=?"), {AID, AType});
}

void TShengciBen::LoadFromDB() {
  Clear();
  PointAtDatabase();
  FCon.Open();
  QString order;
  switch (FSortType) {
    case 1: order = QStringLiteral("InsertTime desc"); break;
    case 2: order = QStringLiteral("InsertTime asc"); break;
    case 3: order = QStringLiteral("pinyin asc"); break;
    case 4: order = QStringLiteral("pinyin desc"); break;
    default:
      throw EMervoliteError(QStringLiteral("Unknown vocabulary sort order %1").arg(FSortType));
  }
  FQuery.Open(QStringLiteral("SELECT * FROM ShengCiBen Where type=? ORDER By %1").arg(order), {FType});
  for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
    auto rec = std::make_unique<TShengciItem>();
    rec->SetID(FQuery.FieldByName(QStringLiteral("id")).AsInteger());
    rec->SetPinyin(FQuery.FieldByName(QStringLiteral("pinyin")).AsString());
    rec->SetTitle(FQuery.FieldByName(QStringLiteral("title")).AsString());
    rec->SetItemType(FQuery.FieldByName(QStringLiteral("Type")).AsInteger());
    rec->SetDate(FQuery.FieldByName(QStringLiteral("InsertTime")).AsFloat());
    TShengciList::Add(std::move(rec));
  }
  FQuery.Close();
}

void TShengciBen::ShowItems(QTreeWidget* AItems) {
  LoadFromDB();
  AItems->clear();
  TUpdateGuard guard(AItems);
  for (int i = 0; i < Count(); ++i) {
    const TShengciItem* rec = Items(i);
    auto* item = new QTreeWidgetItem(AItems, QStringList{QString::number(i + 1), rec->Title(), rec->Pinyin(),
                                                         ShengciDateText(rec->Date())});
    item->setData(0, kShengciIdRole, rec->ID());
  }
}

QString ShengciDateText(double ADays) {
  const QDateTime dt = DaysToDateTime(ADays);
  const QLocale locale;
  // The long time form without its time zone name ("t"), and without the brackets that some
  // locales put around it ("[t]" in zh_TW, "(t)" in fa_IR).
  static const QRegularExpression zone(
      QStringLiteral("\\s*(?:\\[t+\\]|\\(t+\\)|(?<![A-Za-z'])t+(?![A-Za-z']))"));
  // The day period "B" (zh_TW) is no Qt format letter: it would print a literal B and turn the
  // hour to 24-hour form. AM/PM is the nearest Qt has.
  static const QRegularExpression dayPeriod(QStringLiteral("(?<![A-Za-z'])B+"));
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(zone);
  timeFormat.replace(dayPeriod, QStringLiteral("AP"));
  return locale.toString(dt.date(), QLocale::ShortFormat) + u' ' +
         locale.toString(dt.time(), timeFormat.trimmed());
}

TRowReader SqlRowReader(TSqlConnection& ACon) {
  return [&ACon](const QString& ASql, const QVariantList& AParams) {
    TSqlQuery query(ACon);
    query.Open(ASql, AParams);
    std::vector<QVariantList> rows;
    rows.reserve(static_cast<size_t>(query.RecordCount()));
    for (; !query.Eof(); query.Next()) {
      QVariantList row;
      for (int i = 0; i < query.FieldCount(); ++i) row << query.FieldByName(query.FieldName(i)).Value();
      rows.push_back(std::move(row));
    }
    return rows;
  };
}
