#pragma once
// The locally composed page of a pinyin search (when the content server does not answer) and
// the note over an entry found by its traditional form. Free functions; UI thread (the
// stylesheet address reads the application directory).

#include <QString>

#include "PinyinSearch.h"

// The characters, words and idioms of every split of AResult, or the no-result page ("没有找到")
// when it has none. Links open local views where there are some.
QString PinyinResultPage(const TPinyinSearchResult& AResult);

// "您输入的是繁体“書”，下面是简体“书”的解释。"; empty when ATyped is empty.
QString TypedFormNote(const QString& ATyped, const QString& AShown);
