// GEDCOM files made to find work that grows faster than the file: long runs of combining marks
// (UTF-8 and ANSEL), one long note shared by many people, identifiers that collide in the
// standard library's string hash or once their blanks are written as "_", one value split over
// very many CONC lines, and CONC lines that each follow lines below the value. Used by the
// benchmark (gen_hostile) and by the importer's tests, which time them at two sizes.
#ifndef GENLIST_BENCH_HOSTILE_GED_H
#define GENLIST_BENCH_HOSTILE_GED_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rng.h"

namespace hostile_ged {

/// The header every file here starts with, declaring `charset`.
inline std::string header(std::string_view charset) {
  return "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR " + std::string(charset) + "\n";
}

/// One individual named "A" and the run: `A` followed by `pairs` times U+0301 U+0316, whose
/// classes (230, 220) normal form C must sort.
inline std::string combining_marks(std::size_t pairs) {
  std::string s = header("UTF-8") + "0 @I1@ INDI\n1 NAME Ann /Marks/\n1 NOTE A";
  for (std::size_t k = 0; k < pairs; ++k) s += "\xCC\x81\xCC\x96";
  return s + "\n0 TRLR\n";
}

/// The same in ANSEL, where the marks (acute 0xE2, dot below 0xF2) stand before the letter.
inline std::string ansel_marks(std::size_t pairs) {
  std::string s = header("ANSEL") + "0 @I1@ INDI\n1 NAME Ann /Marks/\n1 NOTE ";
  for (std::size_t k = 0; k < pairs; ++k) s += "\xE2\xF2";
  return s + "A\n0 TRLR\n";
}

/// `people` individuals whose notes all point at one NOTE record of `lines` CONC lines of 100
/// bytes each.
inline std::string shared_note(std::size_t people, std::size_t lines) {
  std::string s = header("UTF-8") + "0 @N1@ NOTE A long note";
  const std::string piece(100, 'x');
  for (std::size_t k = 0; k < lines; ++k) s += "\n1 CONC " + piece;
  s += '\n';
  for (std::size_t i = 1; i <= people; ++i) {
    const std::string n = std::to_string(i);
    s += "0 @I" + n + "@ INDI\n1 NAME Person" + n + " /Noted/\n1 NOTE @N1@\n";
  }
  return s + "0 TRLR\n";
}

// Inverse of an odd number modulo 2^64, by Newton's iteration (each step doubles the bits).
constexpr std::uint64_t inverse(std::uint64_t a) {
  std::uint64_t x = a;
  for (int k = 0; k < 6; ++k) x *= 2 - a * x;
  return x;
}

/// The 64-bit string hash of the standard library this was built with: MurmurHash64A with the
/// seed that std::hash gives it.
struct StdHash {
  static constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995ULL;
  static constexpr std::uint64_t kSeed = 0xc70f6907ULL;
  static constexpr std::uint64_t kInv = inverse(kMul);
  static constexpr std::uint64_t shift_mix(std::uint64_t v) { return v ^ (v >> 47); }
  // What one 8-byte block mixes into the state, and its inverse.
  static constexpr std::uint64_t mix(std::uint64_t k) { return shift_mix(k * kMul) * kMul; }
  static constexpr std::uint64_t unmix(std::uint64_t d) { return shift_mix(d * kInv) * kInv; }
};

/// `count` distinct identifiers of 48 bytes (letters, digits, `_` and `-`) that std::hash
/// maps to one value, so every one of them lands on the same slot of a table that uses it.
/// Each is three 16-byte pieces; the pieces of a round all take the hash's state from one
/// value to the next, so any choice of one piece a round gives the same hash.
inline std::vector<std::string> colliding_ids(std::size_t count) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  constexpr std::size_t kRounds = 3;
  std::size_t per_round = 1;
  while (per_round * per_round * per_round < count) ++per_round;
  Rng rng{2026};
  std::array<bool, 256> in_alphabet{};
  for (const char c : kAlphabet) in_alphabet[static_cast<unsigned char>(c)] = true;
  auto allowed = [&in_alphabet](std::uint64_t word) {
    for (int b = 0; b < 8; ++b) {
      if (!in_alphabet[static_cast<unsigned char>(word >> (8 * b))]) return false;
    }
    return true;
  };
  auto word_of = [](std::uint64_t w) {
    std::string s(8, '\0');
    for (int b = 0; b < 8; ++b) s[static_cast<std::size_t>(b)] = static_cast<char>(w >> (8 * b));
    return s;
  };
  std::array<std::vector<std::string>, kRounds> pieces;
  std::uint64_t state = StdHash::kSeed ^ (16 * kRounds * StdHash::kMul);
  for (auto& round : pieces) {
    const std::uint64_t target = rng.next();
    while (round.size() < per_round) {
      std::uint64_t first = 0;
      const std::uint64_t bits = rng.next();  // six bits a letter of the 64
      for (int b = 0; b < 8; ++b) {
        first |= static_cast<std::uint64_t>(kAlphabet[(bits >> (6 * b)) & 63]) << (8 * b);
      }
      const std::uint64_t mid = (state ^ StdHash::mix(first)) * StdHash::kMul;
      const std::uint64_t second = StdHash::unmix((target * StdHash::kInv) ^ mid);
      if (allowed(second)) round.push_back(word_of(first) + word_of(second));
    }
    state = target;
  }
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::size_t k = 0; ids.size() < count; ++k) {
    ids.push_back(pieces[0][k % per_round] + pieces[1][k / per_round % per_round] +
                  pieces[2][k / per_round / per_round % per_round]);
  }
  return ids;
}

/// `people` individuals with identifiers from colliding_ids().
inline std::string colliding_people(std::size_t people) {
  const std::vector<std::string> ids = colliding_ids(people);
  std::string s = header("UTF-8");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    s += "0 @" + ids[i] + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Hashed/\n";
  }
  return s + "0 TRLR\n";
}

/// One individual whose note is `lines` CONC lines of four letters.
inline std::string long_conc(std::size_t lines) {
  std::string s = header("UTF-8") + "0 @I1@ INDI\n1 NAME Ann /Long/\n1 NOTE Start";
  s.reserve(s.size() + lines * 12 + 16);
  for (std::size_t k = 0; k < lines; ++k) s += "\n2 CONC abcd";
  return s + "\n0 TRLR\n";
}

/// `people` individuals whose identifiers, `A` and then blanks and tabs, are all written alike.
inline std::string blank_people(std::size_t people) {
  // Every order of blanks and tabs of one length: all are written as `A___...`, so each
  // identifier after the first gets a number.
  std::size_t width = 1;
  while (width < 64 && (std::size_t{1} << width) < people) ++width;
  std::string s = header("UTF-8");
  s.reserve(s.size() + people * (width + 24) + 8);
  for (std::size_t i = 0; i < people; ++i) {
    s += "0 @A";
    for (std::size_t b = 0; b < width; ++b) s += ((i >> b) & 1) != 0 ? '\t' : ' ';
    s += "@ INDI\n1 NAME A /B/\n";
  }
  return s + "0 TRLR\n";
}

/// One individual whose note has `lines` CONC lines, each after a line of its own level.
inline std::string conc_after_siblings(std::size_t lines) {
  // Each CONC line (`2 CONC y`) must find the note again above the line before it (`2 _A x`).
  std::string s = header("UTF-8") + "0 @I1@ INDI\n1 NAME Ann /Siblings/\n1 NOTE x";
  s.reserve(s.size() + lines * 16 + 16);
  for (std::size_t k = 0; k < lines; ++k) s += "\n2 _A x\n2 CONC y";
  return s + "\n0 TRLR\n";
}

/// The same, each CONC line after lines of levels 2 to 51, one below the other.
inline std::string conc_after_sawtooth(std::size_t lines) {
  std::string tooth;
  for (int level = 2; level <= 51; ++level) tooth += "\n" + std::to_string(level) + " _A x";
  tooth += "\n2 CONC y";
  std::string s = header("UTF-8") + "0 @I1@ INDI\n1 NAME Ann /Sawtooth/\n1 NOTE x";
  s.reserve(s.size() + lines * tooth.size() + 16);
  for (std::size_t k = 0; k < lines; ++k) s += tooth;
  return s + "\n0 TRLR\n";
}

/// The kinds of file, by the name gen_hostile takes.
struct Kind {
  std::string_view name, what;
  std::function<std::string(std::size_t)> make;
};

/// Every kind, scaled by one number n so that the file grows in proportion to it.
inline std::array<Kind, 8> kinds() {
  return {{
      {"marks", "n pairs of combining marks after one letter (UTF-8)", combining_marks},
      {"ansel", "n pairs of combining marks before one letter (ANSEL)", ansel_marks},
      {"note", "n people sharing one note of n/10 CONC lines",
       [](std::size_t n) { return shared_note(n, n / 10 + 1); }},
      {"collide", "n people whose identifiers collide in std::hash", colliding_people},
      {"conc", "one note of n CONC lines", long_conc},
      {"blanks", "n people whose identifiers differ only in their blanks and tabs", blank_people},
      {"siblings", "one note of n CONC lines, each after a line below the note",
       conc_after_siblings},
      {"sawtooth", "one note of n CONC lines, each after lines of levels 2 to 51",
       conc_after_sawtooth},
  }};
}

}  // namespace hostile_ged

#endif  // GENLIST_BENCH_HOSTILE_GED_H
