#pragma once
// The dictionary data layer: entry records, the owning entry lists, the lookup query objects
// (DALs), the view history stores and the vocabulary book store.
//
// Threads: everything here runs on the UI thread. Ownership: a list owns its records; a query
// returns a new list that the caller owns; a DAL borrows its connection (which must outlive
// it) except TPinyinDAL, which owns one. Failures: database errors raise EDatabaseError with
// SQLite's message; a stroke count (bihua) that is not a decimal integer, an empty one
// included, raises EConvertError and fails the whole query (no list is returned).

#include <QString>
#include <Qt>
#include <memory>
#include <optional>

#include "Base_Thread.h"
#include "PinyinSearch.h"
#include "SqliteDb.h"

class QListWidget;
class QTreeWidget;

// Item data role under which ShowItms stores a character's Unicode key (the list item's first
// sub-item). An item of a record with an empty Unicode has no data under this role.
inline constexpr int kSubItemRole = Qt::UserRole + 1;
// Item data role (column 0) under which TShengciBen::ShowItems stores the item's ID.
inline constexpr int kShengciIdRole = Qt::UserRole + 2;

// Kinds of vocabulary items (ShengCiBen.Type).
inline constexpr int kShengciZi = 1;
inline constexpr int kShengciCi = 2;
inline constexpr int kShengciChengyu = 3;

// ---------------------------------------------------------------------------------------------
// Records. Plain data; a field not read by the operation that made the record keeps its initial
// value (0, false or empty).

// A character.
class TZiDict {
 public:
  TZiDict() = default;
  virtual ~TZiDict() = default;
  TZiDict(const TZiDict&) = default;
  TZiDict& operator=(const TZiDict&) = default;
  // Copies every field of AItem.
  void Assign(const TZiDict& AItem) { *this = AItem; }

  int ID() const { return FID; }
  void SetID(int AValue) { FID = AValue; }
  bool Isimg() const { return FIsimg; }
  void SetIsimg(bool AValue) { FIsimg = AValue; }
  const QString& Bushou() const { return FBushou; }
  void SetBushou(const QString& AValue) { FBushou = AValue; }
  const QString& Pinyin() const { return FPinyin; }
  void SetPinyin(const QString& AValue) { FPinyin = AValue; }
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& AValue) { FTitle = AValue; }
  const QString& Unicode() const { return FUnicode; }
  void SetUnicode(const QString& AValue) { FUnicode = AValue; }
  const QString& Pic_Url() const { return FPic_Url; }
  void SetPic_Url(const QString& AValue) { FPic_Url = AValue; }
  const QString& Xiangxi() const { return FXiangxi; }
  void SetXiangxi(const QString& AValue) { FXiangxi = AValue; }
  int Bihua() const { return FBihua; }
  void SetBihua(int AValue) { FBihua = AValue; }
  const QString& Jiben() const { return FJiben; }
  void SetJiben(const QString& AValue) { FJiben = AValue; }

 private:
  int FID = 0;
  bool FIsimg = false;
  QString FBushou;
  QString FPinyin;
  QString FTitle;
  QString FUnicode;
  QString FPic_Url;
  QString FXiangxi;
  int FBihua = 0;
  QString FJiben;
};

// A word.
class TCiDict {
 public:
  TCiDict() = default;
  virtual ~TCiDict() = default;
  TCiDict(const TCiDict&) = default;
  TCiDict& operator=(const TCiDict&) = default;
  // Copies every field of AItem.
  void Assign(const TCiDict& AItem) { *this = AItem; }

  int ID() const { return FID; }
  void SetID(int AValue) { FID = AValue; }
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& AValue) { FTitle = AValue; }
  const QString& Pinyin() const { return FPinyin; }
  void SetPinyin(const QString& AValue) { FPinyin = AValue; }
  const QString& Jiben() const { return FJiben; }
  void SetJiben(const QString& AValue) { FJiben = AValue; }
  const QString& Xiangxi() const { return FXiangxi; }
  void SetXiangxi(const QString& AValue) { FXiangxi = AValue; }

 private:
  int FID = 0;
  QString FTitle;
  QString FPinyin;
  QString FJiben;
  QString FXiangxi;
};

// An idiom.
class TChengyuDict {
 public:
  TChengyuDict() = default;
  virtual ~TChengyuDict() = default;
  TChengyuDict(const TChengyuDict&) = default;
  TChengyuDict& operator=(const TChengyuDict&) = default;
  // Copies every field of AItem.
  void Assign(const TChengyuDict& AItem) { *this = AItem; }

  int ID() const { return FID; }
  void SetID(int AValue) { FID = AValue; }
  const QString& FirstChar() const { return FFirstChar; }
  void SetFirstChar(const QString& AValue) { FFirstChar = AValue; }
  const QString& Pinyin() const { return FPinyin; }
  void SetPinyin(const QString& AValue) { FPinyin = AValue; }
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& AValue) { FTitle = AValue; }
  const QString& Jieshi() const { return FJieshi; }
  void SetJieshi(const QString& AValue) { FJieshi = AValue; }
  const QString& Xiangguan() const { return FXiangguan; }
  void SetXiangguan(const QString& AValue) { FXiangguan = AValue; }

 private:
  int FID = 0;
  QString FFirstChar;
  QString FPinyin;
  QString FTitle;
  QString FJieshi;
  QString FXiangguan;
};

// A row of ol_pinyins: an initial letter or a syllable under one.
class TPinyins {
 public:
  TPinyins() = default;
  virtual ~TPinyins() = default;
  TPinyins(const TPinyins&) = default;
  TPinyins& operator=(const TPinyins&) = default;

  int ID() const { return FID; }
  void SetID(int AValue) { FID = AValue; }
  const QString& Pinyin() const { return FPinyin; }
  void SetPinyin(const QString& AValue) { FPinyin = AValue; }
  int ParentID() const { return FParentID; }
  void SetParentID(int AValue) { FParentID = AValue; }

 private:
  int FID = 0;
  QString FPinyin;
  int FParentID = 0;
};

// A vocabulary book item. Date is a day count (DateTimeDays.h).
class TShengciItem {
 public:
  TShengciItem() = default;
  virtual ~TShengciItem() = default;
  TShengciItem(const TShengciItem&) = default;
  TShengciItem& operator=(const TShengciItem&) = default;

  int ID() const { return FID; }
  void SetID(int AValue) { FID = AValue; }
  const QString& Pinyin() const { return FPinyin; }
  void SetPinyin(const QString& AValue) { FPinyin = AValue; }
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& AValue) { FTitle = AValue; }
  // 1 character, 2 word, 3 idiom.
  int ItemType() const { return FItemType; }
  void SetItemType(int AValue) { FItemType = AValue; }
  double Date() const { return FDate; }
  void SetDate(double AValue) { FDate = AValue; }

 private:
  int FID = 0;
  QString FPinyin;
  QString FTitle;
  int FItemType = 0;
  double FDate = 0.0;
};

// ---------------------------------------------------------------------------------------------
// Typed lists. Items(i) lends a record (null out of range); Add appends under the lock and takes
// ownership; Delete(i) hands the record back; Clear and destruction free the records.

class TZiDictList : public TOwnedList<TZiDict> {
 public:
  // Refills AItems (a history list in icon mode): one item per record, captioned with its
  // Title; a record with a non-empty Unicode stores it under kSubItemRole.
  void ShowItms(QListWidget* AItems) const;
};

class TCiDictList : public TOwnedList<TCiDict> {
 public:
  // Refills AItems: one item per record, captioned with its Title.
  void ShowItms(QListWidget* AItems) const;
};

class TChengyuDictList : public TOwnedList<TChengyuDict> {
 public:
  // Refills AItems: one item per record, captioned with its Title.
  void ShowItms(QListWidget* AItems) const;
};

class TPinyinList : public TOwnedList<TPinyins> {};

class TShengciList : public TOwnedList<TShengciItem> {};

// ---------------------------------------------------------------------------------------------
// Lookup queries. Every operation runs one SELECT with its value bound as a parameter, reads the
// whole result and returns a new list (empty when nothing matches, never null). All but
// TPinyinDAL show the busy cursor while they run and restore it also on failure.

// Character queries on a borrowed connection (con1).
class TZiDAL {
 public:
  // ACon must outlive the DAL.
  explicit TZiDAL(TSqlConnection& ACon);
  // Characters whose pinyin equals AChar with ASCII letters lowered. Xiangxi stays empty.
  std::unique_ptr<TZiDictList> PinyinIndex(const QString& AChar);
  // Characters whose title equals Astr, with the detailed explanation read into Xiangxi.
  std::unique_ptr<TZiDictList> SearchTitle(const QString& Astr);
  // Stroke-order data (hanzi-writer JSON) of the character AChar; empty when there is none,
  // also with a dictionary built before stroke order was added.
  QString StrokeData(const QString& AChar);

 private:
  TSqlQuery FQuery;
  TSqlConnection& FCon;
  std::optional<bool> FHasStrokes;  // whether the file has the stroke table, once known
};

// Word queries on a borrowed connection (con2).
class TCiDAL {
 public:
  explicit TCiDAL(TSqlConnection& ACon);
  // Words whose pinyin equals AChar exactly (no case folding).
  std::unique_ptr<TCiDictList> PinyinIndex(const QString& AChar);
  // Words whose title equals Astr.
  std::unique_ptr<TCiDictList> SearchTitle(const QString& Astr);
  // Words whose title contains Astr (LIKE '%' || Astr || '%'; % and _ in Astr act as
  // wildcards, ASCII letters match regardless of case; an empty Astr returns every word).
  std::unique_ptr<TCiDictList> SearchTitle2(const QString& Astr);

 private:
  // Whether the database carries a contains-search index made for its word table.
  bool HasTitleIndex();

  TSqlQuery FQuery;
  TSqlConnection& FCon;
};

// Idiom queries on a borrowed connection (con3).
class TChengyuDAL {
 public:
  explicit TChengyuDAL(TSqlConnection& ACon);
  // Idioms whose pinyin equals AChar exactly (no case folding).
  std::unique_ptr<TChengyuDictList> PinyinIndex(const QString& AChar);
  // Idioms whose title equals Astr.
  std::unique_ptr<TChengyuDictList> TitleIndex(const QString& Astr);

 private:
  TSqlQuery FQuery;
  TSqlConnection& FCon;
};

// Syllables of an initial letter, on its own connection to GetAppDir() + "Mervolite.db" (file
// name fixed at construction; opened by the first query).
class TPinyinDAL {
 public:
  TPinyinDAL();
  // The ol_pinyins rows whose parentid is the id of the row whose pinyin equals AChar with
  // ASCII letters lowered. No busy cursor.
  std::unique_ptr<TPinyinList> PinyinsIndex(const QString& AChar);
  TSqlConnection& Con() { return FCon; }

 private:
  TSqlConnection FCon;
  TSqlQuery FQuery;
};

// ---------------------------------------------------------------------------------------------
// View history stores: a typed list that loads itself from its table and writes itself back.
// Detached after construction (and for good when LoadFromFile finds no file): the list works in
// memory, SaveFile and Vacuum do nothing. Attached after a LoadFromFile that opened the file.
// SaveFile rewrites the table in one transaction: on failure the stored history stays as it
// was and the error is raised. Destruction does not save.

// Waits until the background rebuilds started by Vacuum have finished (tests, shutdown).
void WaitForBackgroundCompactions();

class TZiHistory : public TZiDictList {
 public:
  TZiHistory();
  // Replaces the list by the rows of ZiHistory (ascending iid) in AFileName: ID, Title,
  // Pic_Url, Unicode. A missing file changes nothing and leaves the store detached.
  void LoadFromFile(const QString& AFileName);
  void SaveFile();
  // Gives back the free pages of the database file while attached: in place when the file
  // compacts incrementally, otherwise by a full rebuild on a background thread (which also
  // switches the file to incremental compaction).
  void Vacuum();
  bool IsAttached() const { return FCon.IsOpen(); }

 private:
  TSqlConnection FCon;
  TSqlQuery FQuery;
};

class TCiHistory : public TCiDictList {
 public:
  TCiHistory();
  // Rows of CiHistory: ID, Title, Pinyin.
  void LoadFromFile(const QString& AFileName);
  void SaveFile();
  void Vacuum();
  bool IsAttached() const { return FCon.IsOpen(); }

 private:
  TSqlConnection FCon;
  TSqlQuery FQuery;
};

class TChengyuHistory : public TChengyuDictList {
 public:
  TChengyuHistory();
  // Rows of ChengyuHistory: ID, Title, Pinyin.
  void LoadFromFile(const QString& AFileName);
  void SaveFile();
  void Vacuum();
  bool IsAttached() const { return FCon.IsOpen(); }

 private:
  TSqlConnection FCon;
  TSqlQuery FQuery;
};

// ---------------------------------------------------------------------------------------------
// The vocabulary book (生词簿) store: the items of one kind in one order, loaded from ShengCiBen
// of GetAppDir() + "Mervolite.db" on its own connection.

class TShengciBen : public TShengciList {
 public:
  TShengciBen();

  // 1 newest first, 2 oldest first, 3 pinyin A to Z, 4 pinyin Z to A.
  int SortType() const { return FSortType; }
  void SetSortType(int AValue) { FSortType = AValue; }
  // Kind that LoadFromDB reads: 1 characters, 2 words, 3 idioms.
  int ShengciType() const { return FType; }
  void SetShengciType(int AValue) { FType = AValue; }
  TSqlConnection& Con() { return FCon; }

  // Stores a new item and returns its index in the list, or -1 when nothing was stored (AItem
  // null; a character whose ID is stored already under any kind; a word or idiom whose ID is
  // stored already under the same kind). On success the book takes
  // the item out of AItem (AItem becomes null); on -1 AItem still holds it. InsertTime is the
  // current local time as a day count. On a database error in the insert nothing is added,
  // AItem still holds the item, and the error is raised.
  int Add(std::unique_ptr<TShengciItem>& AItem);
  // Removes the stored item with that ID and kind from the table; the list is unchanged.
  void Delete(int AID, int AType);
  // Replaces the list with the stored items of kind ShengciType in the order SortType.
  void LoadFromDB();
  // LoadFromDB, then refills AItems: per item the row number (from 1), Title, Pinyin and Date
  // as local short date and long time; the item's ID under kShengciIdRole in column 0.
  void ShowItems(QTreeWidget* AItems);

 private:
  // The book's file: the user database, UserDbFileName() (left open when it is that file already).
  void PointAtDatabase();

  int FSortType = 1;
  int FType = 1;
  TSqlConnection FCon;
  TSqlQuery FQuery;
};

// The date text of a vocabulary item: the locale's short date and long time (without a time
// zone name) of a day count.
QString ShengciDateText(double ADays);

// ---------------------------------------------------------------------------------------------
// The search tables read through a query object on ACon (the pinyin search and the
// suggestions), which must outlive the reader.
TRowReader SqlRowReader(TSqlConnection& ACon);
