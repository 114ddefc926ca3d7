#pragma once
// Text of a dictionary file in the encodings MDict files use, converted with a real
// converter (Qt for UTF-8 and UTF-16, iconv for the GB family and Big5). Malformed bytes
// become U+FFFD; conversion never fails.

#include <QByteArrayView>
#include <QString>

enum class TDictEncoding { Utf8, Utf16Le, Gb18030, Big5 };

// The encoding an MDict header names ("UTF-8", "UTF-16", "GBK", "GB2312", "GB18030", "BIG5";
// empty is UTF-8). False when the name is not one of these.
bool DictEncodingFromName(const QString& AName, TDictEncoding& AResult);
// Bytes per code unit: 2 for UTF-16, else 1.
int DictEncodingUnit(TDictEncoding AEncoding);
QString DecodeDictText(QByteArrayView ABytes, TDictEncoding AEncoding);
// The reverse, for finding a headword's bytes; characters the encoding lacks are dropped.
QByteArray EncodeDictText(const QString& AText, TDictEncoding AEncoding);
