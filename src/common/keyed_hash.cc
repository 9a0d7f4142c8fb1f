// SipHash with one compression round a word and three to finish: its output is still
// unpredictable without the key, at about twice the speed of SipHash-2-4.
#include "common/keyed_hash.h"

#include <cstring>
#include <random>

namespace genlist {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

struct Sip {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

}  // namespace

void KeyedHash::reseed() {
  std::random_device random;
  for (std::uint64_t& k : key_) {
    k = (static_cast<std::uint64_t>(random()) << 32) ^ static_cast<std::uint64_t>(random());
  }
}

std::uint64_t KeyedHash::operator()(std::string_view text) const {
  Sip s{0x736f6d6570736575ULL ^ key_[0], 0x646f72616e646f6dULL ^ key_[1],
        0x6c7967656e657261ULL ^ key_[0], 0x7465646279746573ULL ^ key_[1]};
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; n -= 8, p += 8) {
    std::uint64_t m;
    std::memcpy(&m, p, 8);  // little-endian words, as the hash is defined
    s.absorb(m);
  }
  std::uint64_t last = static_cast<std::uint64_t>(text.size()) << 56;
  for (std::size_t i = 0; i < n; ++i) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  s.absorb(last);
  s.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace genlist
