// What the importer makes of each GEDCOM tag: the one table that both passes read, the index
// for the links and what the privacy rule weighs, the block builder for the lines of a block.
#ifndef GENLIST_IMPORT_GEDCOM_TAGS_H
#define GENLIST_IMPORT_GEDCOM_TAGS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/kvr_format.h"
#include "import/gedcom_line.h"
#include "import/person_facts.h"

namespace genlist::import {

/// The records a level-0 line opens that the importer reads.
enum class RecordTag : std::uint8_t { kOther, kHeader, kIndividual, kFamily, kNote, kTrailer };

/// What an individual's first level-1 line of a tag fills in the block (see kFactLines).
enum class Fact : std::uint8_t {
  kName,
  kSex,
  kBirth,
  kDeath,
  kBurial,
  kEducation,
  kOccupation,
  kReligion,
  kNote,
  kNoFact,
};

/// Number of facts, kNoFact aside.
inline constexpr std::size_t kFactCount = static_cast<std::size_t>(Fact::kNoFact);

/// What the privacy rule makes of an individual's level-1 line.
enum class Weighed : std::uint8_t { kNothing, kBirth, kDeath };

/// The link a level-1 line gives: an individual's (FAMC, FAMS) or a family's (HUSB, WIFE).
enum class Link : std::uint8_t { kNoLink, kChildOf, kPartnerIn, kHusband, kWife };

/// What a line directly below a fact's line is to it.
enum class FactPart : std::uint8_t { kDate, kPlace, kNote, kSharedNote, kGiven, kSurname, kNoPart };

/// Number of parts, kNoPart aside.
inline constexpr std::size_t kPartCount = static_cast<std::size_t>(FactPart::kNoPart);

/// How a continuation line goes on with the value above it.
enum class Continues : std::uint8_t { kNo, kJoined, kNewLine };

/// Everything a tag means, each field in the context it is read in.
struct TagMeaning {
  /// tag_code() of the tag; 0 for a tag the table does not name.
  std::uint64_t code = 0;
  /// As a level-0 line.
  RecordTag record = RecordTag::kOther;
  /// As an individual's level-1 line.
  Fact fact = Fact::kNoFact;
  /// As an individual's level-1 line, for the privacy rule.
  Weighed weighs = Weighed::kNothing;
  /// Which event the privacy rule names in its reason, where it weighs the line.
  EventTag event = EventTag::kBirth;
  /// As a level-1 line of an individual or a family.
  Link link = Link::kNoLink;
  /// Directly below a fact's line.
  FactPart part = FactPart::kNoPart;
  /// CONC and CONT, at any level.
  Continues continues = Continues::kNo;
  /// RESN: a value of privacy or confidential keeps what the line is below from the public.
  bool restricts = false;
};

/// The tags the importer reads, as a table: a new tag is a new entry, and nothing else names it.
struct TagEntry {
  /// The tag, in capitals (files may write it in any case); at most seven bytes.
  std::string_view tag;
  /// What it means.
  TagMeaning meaning;
};

/// Every tag the importer reads and what it means.
inline constexpr TagEntry kTags[] = {
    {"HEAD", {.record = RecordTag::kHeader}},
    {"TRLR", {.record = RecordTag::kTrailer}},
    {"INDI", {.record = RecordTag::kIndividual}},
    {"FAM", {.record = RecordTag::kFamily}},
    {"NAME", {.fact = Fact::kName}},
    {"SEX", {.fact = Fact::kSex}},
    {"BIRT", {.fact = Fact::kBirth, .weighs = Weighed::kBirth}},
    {"CHR", {.weighs = Weighed::kBirth, .event = EventTag::kChristening}},
    {"BAPM", {.weighs = Weighed::kBirth, .event = EventTag::kBaptism}},
    {"DEAT", {.fact = Fact::kDeath, .weighs = Weighed::kDeath, .event = EventTag::kDeath}},
    {"BURI", {.fact = Fact::kBurial, .weighs = Weighed::kDeath, .event = EventTag::kBurial}},
    {"CREM", {.weighs = Weighed::kDeath, .event = EventTag::kCremation}},
    {"EDUC", {.fact = Fact::kEducation}},
    {"OCCU", {.fact = Fact::kOccupation}},
    {"RELI", {.fact = Fact::kReligion}},
    // A note record, an individual's note, and an event's note.
    {"NOTE", {.record = RecordTag::kNote, .fact = Fact::kNote, .part = FactPart::kNote}},
    // The same in GEDCOM 7; below an event it stands in only where no NOTE is.
    {"SNOTE", {.record = RecordTag::kNote, .fact = Fact::kNote, .part = FactPart::kSharedNote}},
    {"FAMC", {.link = Link::kChildOf}},
    {"FAMS", {.link = Link::kPartnerIn}},
    {"HUSB", {.link = Link::kHusband}},
    {"WIFE", {.link = Link::kWife}},
    {"DATE", {.part = FactPart::kDate}},
    {"PLAC", {.part = FactPart::kPlace}},
    {"GIVN", {.part = FactPart::kGiven}},
    {"SURN", {.part = FactPart::kSurname}},
    {"CONC", {.continues = Continues::kJoined}},
    {"CONT", {.continues = Continues::kNewLine}},
    {"RESN", {.restricts = true}},
};

/// The block's lines a fact fills (kNoKvrLine for none).
inline constexpr auto kNoKvrLine = static_cast<KvrLine>(kKvrLineCount);

/// Which lines of the block a fact fills, from its own value and from the parts below it.
struct FactLines {
  /// The value is a name: the first given name, the other given names and the surname, which
  /// GIVN and SURN below it stand in for.
  bool name = false;
  /// Filled with the line's own value as text, or as a note (in place, or a NOTE record's).
  KvrLine value = kNoKvrLine, note_value = kNoKvrLine;
  /// Filled with the DATE, the PLAC and the NOTE (or SNOTE) directly below it.
  KvrLine date = kNoKvrLine, place = kNoKvrLine, note = kNoKvrLine;
  /// Under --private, every line it fills is left out when a RESN directly below says so.
  bool hidden_by_resn = false;
};

/// The lines each fact fills, indexed by Fact.
inline constexpr std::array<FactLines, kFactCount> kFactLines = {{
    {.name = true},
    {.value = KvrLine::kSex},
    {.date = KvrLine::kBirthDate,
     .place = KvrLine::kBirthPlace,
     .note = KvrLine::kBirthNote,
     .hidden_by_resn = true},
    {.date = KvrLine::kDeathDate,
     .place = KvrLine::kDeathPlace,
     .note = KvrLine::kDeathNote,
     .hidden_by_resn = true},
    {.place = KvrLine::kBurialPlace, .note = KvrLine::kBurialNote, .hidden_by_resn = true},
    {.value = KvrLine::kEducation, .hidden_by_resn = true},
    {.value = KvrLine::kOccupation, .hidden_by_resn = true},
    {.value = KvrLine::kReligion, .hidden_by_resn = true},
    {.note_value = KvrLine::kNote},
}};

/// How the table is looked up, made when the program is compiled: by a perfect hash of the
/// code, one multiplication, one shift and one compare a line.
namespace tags_detail {

/// The slots' number, as bits of the hash.
inline constexpr unsigned kSlotBits = 7;
/// Slots for the tags, most of them empty.
inline constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

/// The slot of `code` under `multiplier`.
constexpr std::size_t slot_of(std::uint64_t code, std::uint64_t multiplier) {
  return static_cast<std::size_t>((code * multiplier) >> (64 - kSlotBits));
}

/// The first multiplier that puts every tag of kTags in a slot of its own; 0 when none does.
consteval std::uint64_t find_multiplier() {
  std::uint64_t m = 0x9E3779B97F4A7C15u;
  for (int tries = 0; tries < 10000; ++tries) {
    std::array<bool, kSlots> taken{};
    bool apart = true;
    for (const TagEntry& e : kTags) {
      const std::size_t s = slot_of(tag_code(e.tag), m);
      apart = apart && !taken[s];
      taken[s] = true;
    }
    if (apart) return m;
    m = m * 6364136223846793005u + 1442695040888963407u;
    m |= 1;
  }
  return 0;
}

/// The multiplier of the hash.
inline constexpr std::uint64_t kMultiplier = find_multiplier();
static_assert(kMultiplier != 0, "no multiplier keeps the tags apart: widen kSlotBits");

/// Each tag's meaning in its slot, with its code.
consteval std::array<TagMeaning, kSlots> make_slots() {
  std::array<TagMeaning, kSlots> slots{};
  for (const TagEntry& e : kTags) {
    TagMeaning m = e.meaning;
    m.code = tag_code(e.tag);
    slots[slot_of(m.code, kMultiplier)] = m;
  }
  return slots;
}

/// The slots.
inline constexpr std::array<TagMeaning, kSlots> kSlotsOfTags = make_slots();

/// For each first byte of a tag (in capitals), bit n set when a link or restriction of the
/// table has n bytes and begins with it.
consteval std::array<std::uint16_t, 256> make_link_or_restrict_lengths() {
  std::array<std::uint16_t, 256> lengths{};
  for (const TagEntry& e : kTags) {
    if (e.meaning.link == Link::kNoLink && !e.meaning.restricts) continue;
    lengths[static_cast<unsigned char>(e.tag[0])] |= static_cast<std::uint16_t>(1u << e.tag.size());
  }
  return lengths;
}

/// The lengths of links and restrictions by their first byte.
inline constexpr std::array<std::uint16_t, 256> kLinkOrRestrictLengths =
    make_link_or_restrict_lengths();

/// The number of continuation tags.
consteval std::size_t count_continuations() {
  std::size_t n = 0;
  for (const TagEntry& e : kTags) n += e.meaning.continues != Continues::kNo ? 1 : 0;
  return n;
}

/// The codes of the continuation tags.
consteval std::array<std::uint64_t, count_continuations()> make_continuation_codes() {
  std::array<std::uint64_t, count_continuations()> codes{};
  std::size_t n = 0;
  for (const TagEntry& e : kTags) {
    if (e.meaning.continues != Continues::kNo) codes[n++] = tag_code(e.tag);
  }
  return codes;
}

/// The codes of the continuation tags.
inline constexpr auto kContinuationCodes = make_continuation_codes();

}  // namespace tags_detail

/// What the tag of `code` (tag_code of a line's tag) means; every field empty for a tag the
/// table does not name.
[[gnu::always_inline]] inline const TagMeaning& tag_meaning(std::uint64_t code) {
  static constexpr TagMeaning kNothing{};
  const TagMeaning& m =
      tags_detail::kSlotsOfTags[tags_detail::slot_of(code, tags_detail::kMultiplier)];
  return m.code == code ? m : kNothing;
}

/// tag_meaning(code).continues != Continues::kNo, by a compare with each continuation's code:
/// the block builder asks it of every line it keeps.
[[gnu::always_inline]] inline bool is_continuation(std::uint64_t code) {
  for (const std::uint64_t c : tags_detail::kContinuationCodes) {
    if (code == c) return true;
  }
  return false;
}

/// False when an individual's level-1 line whose tag begins with `first` and has `length` bytes
/// is surely no link and no restriction, told from those two alone: the first pass, which
/// without the events reads only those, then need not take the line apart.
inline bool may_link_or_restrict(char first, std::size_t length) {
  return length < 16 &&
         ((tags_detail::kLinkOrRestrictLengths[kTagBytes[static_cast<unsigned char>(first)]] >>
           length) &
          1u) != 0;
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_TAGS_H
