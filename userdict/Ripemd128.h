#pragma once
// RIPEMD-128 (Dobbertin, Bosselaers, Preneel, 1996): MDict derives the key that hides its
// key-block table from this digest.

#include <QByteArray>
#include <QByteArrayView>

// The 16-byte digest of AData.
QByteArray Ripemd128(QByteArrayView AData);
