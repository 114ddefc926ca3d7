#pragma once
// Helpers shared by the data-layer tests.

#include <QString>
#include <QStringList>

#include "SqliteDb.h"

// Rows of ASql on ADbPath, each row's columns joined by '|' (NULL as "<null>").
inline QStringList QueryRows(const QString& ADbPath, const QString& ASql) {
  TSqlConnection con(ADbPath);
  TSqlQuery q(con);
  q.Open(ASql);
  QStringList rows;
  for (; !q.Eof(); q.Next()) {
    QStringList cols;
    for (int c = 0; c < q.FieldCount(); ++c) {
      const TSqlField f = q.FieldByName(q.FieldName(c));
      cols << (f.IsNull() ? QStringLiteral("<null>") : f.AsString());
    }
    rows << cols.join(u'|');
  }
  return rows;
}
