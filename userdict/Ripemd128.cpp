/*
 * Computes RIPEMD-128 digests. Each whole 64-byte block of the input is mixed into four 32-bit
 * state words in turn, the remainder is padded into one or two more blocks, and the state is
 * written out little-endian as 16 bytes.
 */
#include "Ripemd128.h"

#include <cstdint>

namespace {

// For each of the 64 steps, the index of the message word the left line adds. RRight does the same
// for the right line.
constexpr int RLeft[64] = {0, 1, 2,  3,  4,  5,  6,  7,  8, 9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,
                           15, 3, 12, 0,  9,  5,  2,  14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,  2,  7,  0,  6,
                           13, 11, 5, 12, 1,  9,  11, 10, 0,  8, 12, 4,  13, 3,  7,  15, 14, 5,  6,  2};
constexpr int RRight[64] = {5, 14, 7,  0,  9,  2,  11, 4,  13, 6, 15, 8,  1,  10, 3,  12, 6,  11, 3,  7,  0, 13,
                            5, 10, 14, 15, 8,  12, 4,  9,  1,  2, 15, 5,  1,  3,  7,  14, 6,  9,  11, 8,  12, 2,
                            10, 0, 4,  13, 8,  6,  4,  1,  3,  11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14};
// Per-step rotation amounts for Rol. None is 0, so Rol never shifts by 32.
constexpr int SLeft[64] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8, 7,  6, 8,  13, 11, 9,
                           7,  15, 7,  12, 15, 9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9, 13, 15, 14, 8, 13, 6,
                           5,  12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6, 8,  6,  5,  12};
constexpr int SRight[64] = {8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6, 9,  13, 15, 7,  12, 8,
                            9,  11, 7,  7,  12, 7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6, 6,  14, 12, 13, 5,  14,
                            13, 13, 7,  5,  15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9, 12, 5,  15, 8};

uint32_t Rol(uint32_t AValue, int AShift) { return (AValue << AShift) | (AValue >> (32 - AShift)); }

// The four mixing functions. Compress picks them by round for the left line and in reverse order
// (3 - round) for the right line.
uint32_t F(int ARound, uint32_t X, uint32_t Y, uint32_t Z) {
  switch (ARound) {
    case 0: return X ^ Y ^ Z;
    case 1: return (X & Y) | (~X & Z);
    case 2: return (X | ~Y) ^ Z;
    default: return (X & Z) | (Y & ~Z);
  }
}

// Reads the block as 16 little-endian words, runs the left and right lines over two copies of the
// state, then folds both results back into AState.
void Compress(uint32_t AState[4], const unsigned char* ABlock) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(ABlock[4 * i]) | uint32_t(ABlock[4 * i + 1]) << 8 | uint32_t(ABlock[4 * i + 2]) << 16 |
           uint32_t(ABlock[4 * i + 3]) << 24;
  constexpr uint32_t KLeft[4] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC};
  constexpr uint32_t KRight[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};
  uint32_t a = AState[0], b = AState[1], c = AState[2], d = AState[3];
  uint32_t ar = a, br = b, cr = c, dr = d;
  for (int j = 0; j < 64; ++j) {
    const int round = j / 16;
    uint32_t t = Rol(a + F(round, b, c, d) + x[RLeft[j]] + KLeft[round], SLeft[j]);
    a = d, d = c, c = b, b = t;
    t = Rol(ar + F(3 - round, br, cr, dr) + x[RRight[j]] + KRight[round], SRight[j]);
    ar = dr, dr = cr, cr = br, br = t;
  }
  // The new first word waits in t until the end, because AState[0] is still read when the last
  // word is computed.
  const uint32_t t = AState[1] + c + dr;
  AState[1] = AState[2] + d + ar;
  AState[2] = AState[3] + a + br;
  AState[3] = AState[0] + b + cr;
  AState[0] = t;
}

}  // namespace

QByteArray Ripemd128(QByteArrayView AData) {
  uint32_t state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  const auto* data = reinterpret_cast<const unsigned char*>(AData.data());
  const qsizetype size = AData.size();
  qsizetype at = 0;
  for (; size - at >= 64; at += 64) Compress(state, data + at);
  // Padding: 0x80, zeros, then the length in bits, little-endian, filling the last block.
  unsigned char tail[128] = {};
  const qsizetype rest = size - at;
  for (qsizetype i = 0; i < rest; ++i) tail[i] = data[at + i];
  tail[rest] = 0x80;
  // Example: with 55 bytes left, 0x80 lands at 55 and the bit length at 56..63, so one block is
  // compressed. With 56 left the length no longer fits, so it goes to 120..127 and two blocks are
  // compressed. An empty input gives one block.
  const int blocks = rest < 56 ? 1 : 2;
  const uint64_t bits = uint64_t(size) * 8;
  for (int i = 0; i < 8; ++i) tail[blocks * 64 - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  for (int i = 0; i < blocks; ++i) Compress(state, tail + 64 * i);
  QByteArray digest(16, '\0');
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = char((state[i] >> (8 * k)) & 0xff);
  return digest;
}
