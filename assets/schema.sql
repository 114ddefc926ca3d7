-- Schema of Mervolite.db. The program creates no table or index: the file ships with all of
-- them. Dictionary kinds are split in an index table and a data table sharing `id`.

-- Deleted history rows give their pages back in place (PRAGMA incremental_vacuum) instead of
-- by a rewrite of the whole file.
PRAGMA auto_vacuum = INCREMENTAL;

CREATE TABLE ziInfo (
  id      INTEGER PRIMARY KEY,
  title   TEXT NOT NULL DEFAULT '',   -- the character; empty when it exists only as a picture
  pinyin  TEXT NOT NULL DEFAULT '',   -- toneless lookup key: lower case, v for ü
  bihua   TEXT NOT NULL DEFAULT '0',  -- stroke count as decimal text
  bushou  TEXT NOT NULL DEFAULT '',
  isimg   TEXT NOT NULL DEFAULT '0',
  pic_url TEXT NOT NULL DEFAULT ''    -- relative to the Data folder
);
CREATE TABLE ziInfo_Data (
  id      INTEGER PRIMARY KEY,
  jiben   TEXT NOT NULL DEFAULT '',   -- basic explanation (HTML fragment)
  xiangxi TEXT NOT NULL DEFAULT ''    -- detailed explanation (HTML fragment)
);
CREATE INDEX ziInfo_pinyin ON ziInfo(pinyin);
CREATE INDEX ziInfo_title ON ziInfo(title);

CREATE TABLE ciInfo (
  id     INTEGER PRIMARY KEY,
  title  TEXT NOT NULL DEFAULT '',
  pinyin TEXT NOT NULL DEFAULT ''      -- toneless key of the first syllable
);
CREATE TABLE ciInfo_Data (
  id      INTEGER PRIMARY KEY,
  jiben   TEXT NOT NULL DEFAULT '',
  xiangxi TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ciInfo_pinyin ON ciInfo(pinyin);
CREATE INDEX ciInfo_title ON ciInfo(title);

CREATE TABLE chengyuInfo (
  id        INTEGER PRIMARY KEY,
  title     TEXT NOT NULL DEFAULT '',
  pinyin    TEXT NOT NULL DEFAULT '',  -- toneless key of the first syllable
  firstchar TEXT NOT NULL DEFAULT ''
);
CREATE TABLE chengyuInfo_Data (
  id        INTEGER PRIMARY KEY,
  jieshi    TEXT NOT NULL DEFAULT '',
  xiangguan TEXT NOT NULL DEFAULT ''
);
CREATE INDEX chengyuInfo_pinyin ON chengyuInfo(pinyin);
CREATE INDEX chengyuInfo_title ON chengyuInfo(title);

-- Initial letters first, then the syllables under them (parentid = the letter's id).
CREATE TABLE ol_pinyins (
  id       INTEGER PRIMARY KEY,
  pinyin   TEXT NOT NULL,
  parentid INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ol_pinyins_pinyin ON ol_pinyins(pinyin);
CREATE INDEX ol_pinyins_parentid ON ol_pinyins(parentid);

CREATE TABLE ZiHistory (
  iid     INTEGER NOT NULL,
  id      INTEGER NOT NULL DEFAULT 0,
  title   TEXT,
  Pic_Url TEXT,
  unicode TEXT
);
CREATE INDEX ZiHistory_iid ON ZiHistory(iid);
CREATE TABLE CiHistory (
  iid    INTEGER NOT NULL,
  id     INTEGER NOT NULL DEFAULT 0,
  title  TEXT,
  pinyin TEXT
);
CREATE INDEX CiHistory_iid ON CiHistory(iid);
CREATE TABLE ChengyuHistory (
  iid    INTEGER NOT NULL,
  id     INTEGER NOT NULL DEFAULT 0,
  title  TEXT,
  pinyin TEXT
);
CREATE INDEX ChengyuHistory_iid ON ChengyuHistory(iid);

CREATE TABLE ShengCiBen (
  ID         INTEGER NOT NULL,
  Title      TEXT,
  Pinyin     TEXT,
  Type       INTEGER NOT NULL,
  InsertTime REAL NOT NULL
);
CREATE INDEX ShengCiBen_ID ON ShengCiBen(ID);

-- Five-element class (五行) of a character as name books give it, where the data has one.
CREATE TABLE ziWuxing (
  zi     TEXT PRIMARY KEY,
  wuxing TEXT NOT NULL              -- 金, 木, 水, 火 or 土
);

-- Pinyin searches: the whole reading of each character reading, word and idiom.
-- Keyed by the reading it is looked up by: the table is its own index.
CREATE TABLE pinyinSearch (
  kind     INTEGER NOT NULL,         -- 1 character, 2 word, 3 idiom
  title    TEXT NOT NULL,
  toneless TEXT NOT NULL,            -- keys joined by one space: 'yin hang'
  tones    TEXT NOT NULL,            -- the same with tone numbers, 5 neutral: 'yin2 hang2'
  rank     INTEGER NOT NULL,         -- common first within the kind
  PRIMARY KEY (toneless, kind, rank, tones, title)
) WITHOUT ROWID;

-- Suggestions while typing. Every entry once, most frequent first across the three kinds.
CREATE TABLE suggestEntry (
  rank   INTEGER PRIMARY KEY,
  kind   INTEGER NOT NULL,
  title  TEXT NOT NULL,
  pinyin TEXT NOT NULL               -- tone-marked, for showing
);
-- Each entry under its title and under its pinyin letters ('yinhang').
CREATE TABLE suggestKey (
  key  TEXT NOT NULL,
  rank INTEGER NOT NULL,
  PRIMARY KEY (key, rank)
) WITHOUT ROWID;
-- The ten most frequent entries of every prefix that more than 100 keys start with.
CREATE TABLE suggestTop (
  prefix TEXT NOT NULL,
  ord    INTEGER NOT NULL,
  rank   INTEGER NOT NULL,
  PRIMARY KEY (prefix, ord)
) WITHOUT ROWID;

-- Stroke order of a character: hanzi-writer's JSON (strokes as SVG paths, medians), from
-- hanzi-writer-data, deflated as qCompress writes it (4-byte big-endian length, zlib stream).
-- Characters without a row show no animation.
CREATE TABLE ziStrokes (
  title TEXT NOT NULL UNIQUE,
  data  BLOB NOT NULL
);
