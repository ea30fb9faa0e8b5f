// The client GUID of a remembered dialog: a name-based UUID, version 5 (RFC
// 4122, section 4.3), so that one name gives the same GUID in every process
// and every release, and the Shell finds the place it remembered for it.
// The SHA-1 it needs is a small one of our own (RFC 3174), used for this
// naming only, never for security.

#include <string.h>

#include "pkr_win_internal.h"

namespace {

// Our namespace, 6e5d1f3a-8c2b-4f7e-9a41-3d2c7b9e0f15, in network order.
const uint8_t kNamespace[16] = {0x6e, 0x5d, 0x1f, 0x3a, 0x8c, 0x2b, 0x4f, 0x7e,
                                0x9a, 0x41, 0x3d, 0x2c, 0x7b, 0x9e, 0x0f, 0x15};

uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

uint32_t ReadBigEndian(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) |
         (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

void ProcessBlock(PKRi_Sha1* sha1, const uint8_t* block) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = ReadBigEndian(block + 4 * t);
  for (int t = 16; t < 80; ++t) {
    w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  }
  uint32_t a = sha1->state[0], b = sha1->state[1], c = sha1->state[2],
           d = sha1->state[3], e = sha1->state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  }
  sha1->state[0] += a;
  sha1->state[1] += b;
  sha1->state[2] += c;
  sha1->state[3] += d;
  sha1->state[4] += e;
}

}  // namespace

void PKRi_Sha1Start(PKRi_Sha1* sha1) {
  sha1->state[0] = 0x67452301u;
  sha1->state[1] = 0xEFCDAB89u;
  sha1->state[2] = 0x98BADCFEu;
  sha1->state[3] = 0x10325476u;
  sha1->state[4] = 0xC3D2E1F0u;
  sha1->length = 0;
  sha1->buffered = 0;
}

void PKRi_Sha1Add(PKRi_Sha1* sha1, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  sha1->length += static_cast<uint64_t>(size);
  while (size > 0) {
    size_t room = sizeof sha1->block - sha1->buffered;
    size_t taken = size < room ? size : room;
    memcpy(sha1->block + sha1->buffered, bytes, taken);
    sha1->buffered += taken;
    bytes += taken;
    size -= taken;
    if (sha1->buffered == sizeof sha1->block) {
      ProcessBlock(sha1, sha1->block);
      sha1->buffered = 0;
    }
  }
}

void PKRi_Sha1Finish(PKRi_Sha1* sha1, uint8_t digest[20]) {
  // The message, a 1 bit, zeros up to 56 bytes into a block, and the
  // message's length in bits, big-endian.
  uint64_t bits = sha1->length * 8;
  const uint8_t one = 0x80;
  const uint8_t zero = 0;
  PKRi_Sha1Add(sha1, &one, 1);
  while (sha1->buffered != 56) PKRi_Sha1Add(sha1, &zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) {
    length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  }
  PKRi_Sha1Add(sha1, length, sizeof length);
  for (int i = 0; i < 5; ++i) {
    digest[4 * i] = static_cast<uint8_t>(sha1->state[i] >> 24);
    digest[4 * i + 1] = static_cast<uint8_t>(sha1->state[i] >> 16);
    digest[4 * i + 2] = static_cast<uint8_t>(sha1->state[i] >> 8);
    digest[4 * i + 3] = static_cast<uint8_t>(sha1->state[i]);
  }
}

GUID PKRi_NameGuid(const char* name) {
  PKRi_Sha1 sha1;
  PKRi_Sha1Start(&sha1);
  PKRi_Sha1Add(&sha1, kNamespace, sizeof kNamespace);
  PKRi_Sha1Add(&sha1, name, strlen(name));
  uint8_t digest[20];
  PKRi_Sha1Finish(&sha1, digest);

  // The first 16 bytes, with the version (5) and the variant (RFC 4122's)
  // in their places; the GUID's fields read them big-endian, as a UUID's
  // text does.
  digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x50);
  digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);
  GUID guid;
  guid.Data1 = ReadBigEndian(digest);
  guid.Data2 = static_cast<uint16_t>((digest[4] << 8) | digest[5]);
  guid.Data3 = static_cast<uint16_t>((digest[6] << 8) | digest[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = digest[8 + i];
  return guid;
}
