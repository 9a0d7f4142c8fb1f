// The conversion: detect and decode the character set, index the records, then write each
// individual's block straight from its lines, reusing one set of buffers for all of them.
#include "import/import_gedcom.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/cpu_features.h"
#include "import/block_builder.h"
#include "import/charset.h"
#include "import/gedcom_index.h"
#include "import/gedcom_line.h"
#include "import/kvr_block.h"
#include "import/kvr_section_writer.h"
#include "import/name_finder.h"
#include "import/ordered_batches.h"
#include "import/parallel.h"
#include "import/privacy.h"
#include "import/privacy_report.h"
#include "import/unicode_text.h"
#include "import/written_ids.h"

namespace genlist::import {

namespace {

// Who and what is written masked.
struct Masking {
  // Individuals written masked, by index; empty when none is.
  std::vector<bool> people;
  // Events, attributes and notes whose own RESN says privacy or confidential are left out.
  bool restricted_parts = false;
  // For each individual the number of the identifier written in place of their own, or 0 for
  // their own; empty when every individual keeps theirs.
  std::vector<std::uint32_t> substitutes;
  // The masked are left out of the data file rather than written masked.
  bool omit = false;
  // The rule's verdicts, by index, when a report is made; else null.
  const std::vector<Verdict>* verdicts = nullptr;
  // The full names of the masked, looked for in the text of the people shown, and for each
  // name the first masked person who has it and how many do; null when there are none.
  const NameFinder* names = nullptr;
  std::vector<std::uint32_t> name_owner, name_owners;
  // Each name as its first owner's block reads it.
  std::vector<std::string> name_text;
};

// A plain numbered identifier (I123, I0042, P12): up to eight ASCII letters, then one to nine
// digits. It says nothing of the person; any other identifier may
// (@I_Jane_Doe_1990@), so a masked person's is not published.
bool plain_numbered_identifier(std::string_view xref) {
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::string_view digits = xref.substr(static_cast<std::size_t>(
      std::find_if_not(xref.begin(), xref.end(), is_letter) - xref.begin()));
  return xref.size() - digits.size() <= 8 && !digits.empty() && digits.size() <= 9 &&
         std::all_of(digits.begin(), digits.end(), is_digit);
}

// The identifier written in place of another, from its number.
std::string substitute_name(std::uint32_t number) {
  // Appended rather than "L" + ...: at -O3 the compiler warns of an overlap in that operator+
  // that cannot happen.
  std::string name(1, 'L');
  name += std::to_string(number);
  return name;
}

// Numbers the other identifiers of the masked people in file order, skipping every name a
// record of the file has, so a link never leads to another record. (An identifier written
// otherwise than it is spelt has a "_" where the file has a blank, so it is no such name.)
std::vector<std::uint32_t> number_substitutes(const GedcomIndex& index,
                                              const std::vector<bool>& masked) {
  std::vector<std::uint32_t> numbers;
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < masked.size(); ++i) {
    const std::string_view xref = index.xref_of(index.individuals[i]);
    if (!masked[i] || xref.empty() || plain_numbered_identifier(xref)) continue;
    if (numbers.empty()) numbers.resize(masked.size());
    do {
      ++next;
    } while (index.find_packed(substitute_name(next)) != kNone);
    numbers[i] = next;
  }
  return numbers;
}

// The links no line may give, in one pass over the people: none through a family marked
// private (its years still weighed in the privacy rule, decided by now), and under --living
// omit (`omit`) none to someone masked and so left out, the other parent kept.
void withhold_links(GedcomIndex& index, const std::vector<bool>& masked, bool omit) {
  for (std::size_t i = 0; i < index.people.size(); ++i) {
    PersonFacts& p = index.people[i];
    if (p.child_of != kNone && index.family_links[p.child_of].restricted) {
      p.father = p.mother = kNone;
    }
    if (p.partner_in != kNone && index.family_links[p.partner_in].restricted) p.spouse = kNone;
    if (!omit) continue;
    for (std::uint32_t* link : {&p.father, &p.mother, &p.spouse}) {
      if (*link != kNone && masked[*link]) *link = kNone;
    }
  }
}

// The first character of a value that its line shows: all a masked person's SEX keeps. What
// the line loses at its start (blanks, and the characters it blanks) is passed over here, not
// left to the joining, so a value joined whole keeps the same character.
std::string_view first_character(std::string_view v) {
  std::size_t b = 0;
  for (std::size_t len = 0; b < v.size() && (len = v[b] == ' ' ? 1 : blanked_length(v, b)) != 0;) {
    b += len;
  }
  if (b == v.size()) return {};
  const auto lead = static_cast<unsigned char>(v[b]);
  const std::size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return v.substr(b, size);
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// What writing a run of blocks gave: its warnings in file order, its counts and its lines of
// the report.
struct RangeResult {
  std::vector<std::string> messages;
  std::size_t individuals = 0, values_cut = 0, links_dropped = 0, names_in_text = 0;
  std::string report;
};

// The fields of a person shown that may hold other people's names.
constexpr KvrLine kTextFields[] = {
    KvrLine::kBirthPlace,  KvrLine::kBirthNote,  KvrLine::kDeathPlace, KvrLine::kDeathNote,
    KvrLine::kBurialPlace, KvrLine::kBurialNote, KvrLine::kEducation,  KvrLine::kOccupation,
    KvrLine::kReligion,    KvrLine::kNote};

// A masked person's full name, as the block reads the NAME: the given names and the surname;
// empty unless both are there.
void full_name(const KvrValues& values, std::string& name) {
  name.clear();
  const std::string_view first = trim(values[static_cast<std::size_t>(KvrLine::kFirstName)]);
  const std::string_view middle = trim(values[static_cast<std::size_t>(KvrLine::kMiddleName)]);
  const std::string_view surname = trim(values[static_cast<std::size_t>(KvrLine::kSurname)]);
  if (first.empty() || surname.empty()) return;
  name.append(first);
  name += ' ';
  if (!middle.empty()) {
    name.append(middle);
    name += ' ';
  }
  name.append(surname);
}

// The finder of the masked people's full names, each name's first owner and their number.
// The masked blocks are read in parts on up to `threads` threads, their names taken in file
// order.
void find_masked_names(const GedcomIndex& index, const WrittenIds& ids, NoteTexts& notes,
                       std::string_view file_name, const std::vector<bool>& masked,
                       unsigned threads, NameFinder& finder, Masking& masking) {
  const std::size_t n = masked.size();
  // Each part's different names (as the finder reads them), with the first of its masked who
  // has each, their number and the name as that one's block reads it: most names are shared.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Part {
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> numbers;
    std::vector<const std::string*> words;
    std::vector<std::string> names;
    std::vector<std::uint32_t> first, owners;
  };
  const std::size_t count = std::clamp<std::size_t>(n / 16384, 1, std::max(threads, 1u));
  std::vector<Part> parts(count);
  run_parallel(
      count, threads,
      [&](std::size_t k) {
        std::vector<std::string> ignored;  // the writing gives them again
        BlockBuilder builder(index, ids, notes, file_name, ignored, true);
        std::string name, words;
        Part& part = parts[k];
        for (std::size_t i = n * k / count; i < n * (k + 1) / count; ++i) {
          if (!masked[i]) continue;
          full_name(builder.build(i), name);
          ignored.clear();
          if (name.empty()) continue;
          words.clear();
          NameFinder::append_words(name, words);
          auto it = part.numbers.find(std::string_view(words));
          if (it == part.numbers.end()) {
            it = part.numbers.emplace(words, static_cast<std::uint32_t>(part.first.size())).first;
            part.words.push_back(&it->first);
            part.names.push_back(name);
            part.first.push_back(static_cast<std::uint32_t>(i));
            part.owners.push_back(0);
          }
          ++part.owners[it->second];
        }
      },
      [&](std::size_t k) {
        Part& part = parts[k];
        for (std::size_t j = 0; j < part.first.size(); ++j) {
          const std::uint32_t number = finder.add_words(*part.words[j]);
          if (number == NameFinder::kNoName) continue;
          if (number == masking.name_owner.size()) {
            masking.name_owner.push_back(part.first[j]);
            masking.name_owners.push_back(0);
            masking.name_text.push_back(std::move(part.names[j]));
          }
          masking.name_owners[number] += part.owners[j];
        }
        part = Part{};
      });
  finder.build();
  if (finder.names() != 0) masking.names = &finder;
}

// How many individuals ahead write_range() asks for the records of the people they link to,
// and half that for those records' identifiers where the text holds them.
constexpr std::size_t kLinksAhead = 32;

// Asks for what the blocks a few individuals after `i` (of those before `end`) will read of
// the people they link to: their records, and once those have come, their identifiers where
// the text holds them. Each is a cache miss anywhere in the file. With nearly every identifier
// held in its record (`individual_xrefs_held`) the second asking, which reads each record, only
// costs, and the few others are left to wait for (docs/performance.md, genlist-import against
// its I/O floor).
void prefetch_links(const GedcomIndex& index, std::size_t i, std::size_t end) {
  if (i + kLinksAhead < end) {
    const PersonFacts& p = index.people[i + kLinksAhead];
    for (const std::uint32_t person : {p.father, p.mother, p.spouse}) {
      if (person != kNone) __builtin_prefetch(&index.individuals[person]);
    }
  }
  if (!index.individual_xrefs_held && i + kLinksAhead / 2 < end) {
    const PersonFacts& p = index.people[i + kLinksAhead / 2];
    for (const std::uint32_t person : {p.father, p.mother, p.spouse}) {
      if (person == kNone) continue;
      const std::string_view xref = index.xref_of(index.individuals[person]);
      if (!xref.empty()) __builtin_prefetch(xref.data());
    }
  }
}

// Names each value of individual `i`'s block that `cut_lines` says was cut, in the order of
// the block's lines, by the line it came from, its tag and the individual. Each message is
// made in one string: a file may have a cut value for every few individuals.
void warn_of_cuts(const GedcomIndex& index, const BlockBuilder& builder, std::string_view file_name,
                  std::size_t i, std::uint32_t cut_lines, std::vector<std::string>& messages) {
  const std::string_view xref = index.xref_of(index.individuals[i]);
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    if (((cut_lines >> f) & 1) == 0) continue;
    const RecordLine* from = builder.source(static_cast<KvrLine>(f));
    if (from == nullptr) continue;  // every value cut came from a line
    std::string& m = messages.emplace_back();
    m.reserve(file_name.size() + xref.size() + from->tag.size() + 96);
    m.append(file_name).append(":").append(std::to_string(from->number)).append(": the ");
    m.append(kKvrLines[f].name).append(" (").append(clipped(from->tag)).append(") of ");
    if (xref.empty()) {
      m.append("the individual at line ").append(std::to_string(builder.record_line()));
    } else {
      m.append("@").append(clipped(xref)).append("@");
    }
    m.append(" is longer than ").append(std::to_string(kKvrLines[f].max_value));
    m.append(" bytes as HTML text and is cut");
  }
}

// Warns of each masked person's full name in the text of shown person `i`, by the names'
// finder, in the text as it is written.
void warn_of_names(const GedcomIndex& index, const WrittenIds& ids, const Masking& masking,
                   std::string_view file_name, std::uint64_t line, std::size_t i,
                   const KvrValues& values, RangeResult& r) {
  thread_local NameFinder::Scratch scratch;
  thread_local std::vector<std::uint32_t> found;
  std::string text;
  for (const KvrLine field : kTextFields) {
    const std::string_view written = cut_value(
        clean_value(values[static_cast<std::size_t>(field)], text), format(field).max_value);
    if (written.empty()) continue;
    found.clear();
    masking.names->find(written, true, found, scratch);
    for (const std::uint32_t name : found) {
      const std::uint32_t owner = masking.name_owner[name];
      // Appended rather than "@" + ...: at -O3 the compiler warns of an overlap in that
      // operator+ that cannot happen.
      std::string whom;
      if (masking.omit) {
        whom = '@';
        whom += clipped(index.xref_of(index.individuals[owner]));
        whom += '@';
      } else if (!masking.substitutes.empty() && masking.substitutes[owner] != 0) {
        whom = substitute_name(masking.substitutes[owner]);
      } else {
        whom = clipped(ids.of(owner));
      }
      whom += " (" + clipped(masking.name_text[name]) + "), who is " +
              (masking.omit ? "left out" : "masked");
      if (const std::uint32_t others = masking.name_owners[name] - 1; others == 1) {
        whom += ", as is 1 other of that name";
      } else if (others > 1) {
        whom += ", as are " + std::to_string(others) + " others of that name";
      }
      r.messages.push_back(at_line(file_name, line) + "the " + std::string(format(field).name) +
                           " of " + clipped(ids.of(i)) + " holds the name of " + whom);
      ++r.names_in_text;
    }
  }
}

// Writes the blocks of individuals [begin, end), their lines of the report when asked, and to
// `people` the person blocks of the section for those shown who have one.
void write_range(const GedcomIndex& index, const WrittenIds& ids, NoteTexts& notes,
                 std::string_view file_name, const Masking& masking, std::size_t begin,
                 std::size_t end, Writer& out, Writer& people, RangeResult& r) {
  BlockBuilder builder(index, ids, notes, file_name, r.messages, masking.restricted_parts);
  const std::vector<bool>& masked = masking.people;
  std::string scratch, written_id;
  KvrValues shown, instead;
  std::array<std::string, 4> names;  // of `instead`
  for (std::size_t i = begin; i < end; ++i) {
    prefetch_links(index, i, end);
    const KvrValues& values = builder.build(i);
    const bool hide = !masked.empty() && masked[i];
    const bool leave_out = hide && masking.omit;
    written_id.clear();
    if (!leave_out) {
      const KvrValues* written = &values;
      if (hide) {
        shown = values;
        shown[static_cast<std::size_t>(KvrLine::kSex)] =
            first_character(values[static_cast<std::size_t>(KvrLine::kSex)]);
        written = &shown;
      }
      const KvrValues* substitutes = nullptr;
      if (!masking.substitutes.empty()) {
        const PersonFacts& p = index.people[i];
        const std::pair<KvrLine, std::uint32_t> linked[] = {
            {KvrLine::kId, static_cast<std::uint32_t>(i)},
            {KvrLine::kFather, p.father},
            {KvrLine::kMother, p.mother},
            {KvrLine::kSpouse, p.spouse}};
        instead = {};
        for (std::size_t k = 0; k < names.size(); ++k) {
          const auto [field, person] = linked[k];
          if (person == kNone || masking.substitutes[person] == 0) continue;
          names[k] = substitute_name(masking.substitutes[person]);
          instead[static_cast<std::size_t>(field)] = names[k];
          substitutes = &instead;
        }
      }
      const BlockChanges changes = write_block(*written, hide, out, scratch, substitutes,
                                               masking.verdicts != nullptr ? &written_id : nullptr);
      r.values_cut += changes.cut;
      r.links_dropped += changes.dropped;
      if (changes.id_dropped) {
        const std::size_t max = kKvrLines[0].max_value;
        r.messages.push_back(at_line(file_name, builder.record_line()) + "the identifier @" +
                             clipped(values[0]) + "@ is longer than " + std::to_string(max) +
                             (values[0].size() > max ? " bytes" : " bytes as HTML text") +
                             "; the individual is written without one");
      }
      if (changes.cut_lines != 0) {
        warn_of_cuts(index, builder, file_name, i, changes.cut_lines, r.messages);
      }
      ++r.individuals;
    }
    if (!hide && masking.names != nullptr) {
      warn_of_names(index, ids, masking, file_name, builder.record_line(), i, values, r);
    }
    if (masking.verdicts != nullptr) {
      auto part = [&values](KvrLine f) { return values[static_cast<std::size_t>(f)]; };
      append_report_line(
          r.report, index.xref_of(index.individuals[i]), written_id,
          {part(KvrLine::kFirstName), part(KvrLine::kMiddleName), part(KvrLine::kSurname)},
          leave_out ? Published::kOmitted
          : hide    ? Published::kMasked
                    : Published::kShown,
          privacy_reason((*masking.verdicts)[i], index));
    }
    // A record whose identifier an earlier one has is not the one that identifier names.
    SectionPersonValues person;
    if (!hide && builder.section_values(person) &&
        index.find(index.xref_of(index.individuals[i]), RecordKind::kIndividual) == i) {
      person.id = values[static_cast<std::size_t>(KvrLine::kId)];
      (void)write_person_block(person, people, scratch);
    }
  }
}

// The identifier individual `p` is written with in every line that names them; `storage`
// holds a substitute.
std::string_view id_written(const WrittenIds& ids, const Masking& masking, std::uint32_t p,
                            std::string& storage) {
  if (!masking.substitutes.empty() && masking.substitutes[p] != 0) {
    storage = substitute_name(masking.substitutes[p]);
    return storage;
  }
  return ids.of(p);
}

// Writes the family blocks of families [begin, end) as the records link them: a family whose
// RESN keeps it from the public (under --private) is left out, one with a masked partner keeps
// only its links, the left out are named nowhere, and a block that would say nothing is not
// written.
void write_families(const GedcomIndex& index, const WrittenIds& ids, const Masking& masking,
                    std::size_t begin, std::size_t end, Writer& out) {
  FamilyBuilder builder(index, masking.restricted_parts);
  const std::vector<bool>& masked = masking.people;
  std::string scratch;
  std::vector<std::string> names;
  std::vector<std::string_view> children;
  for (std::size_t f = begin; f < end; ++f) {
    const FamilyFacts& fam = builder.build(f);
    if (masking.restricted_parts && fam.restricted) continue;
    const std::uint32_t wife = fam.wife != fam.husband ? fam.wife : kNone;
    // Under --living omit, the left out are named by no line.
    auto shown = [&](std::uint32_t p) { return p != kNone && !(masking.omit && masked[p]); };
    names.resize(std::max(names.size(), fam.children.size() + 2));
    SectionFamilyValues v;
    if (shown(fam.husband)) v.husband = id_written(ids, masking, fam.husband, names[0]);
    if (shown(wife)) v.wife = id_written(ids, masking, wife, names[1]);
    children.clear();
    for (std::size_t k = 0; k < fam.children.size(); ++k) {
      if (!shown(fam.children[k])) continue;
      children.push_back(id_written(ids, masking, fam.children[k], names[k + 2]));
    }
    v.children = children;
    const bool masked_partner = !masked.empty() && ((fam.husband != kNone && masked[fam.husband]) ||
                                                    (wife != kNone && masked[wife]));
    if (!masked_partner) {
      v.marriage_date = fam.marriage_date;
      v.marriage_place = fam.marriage_place;
      v.divorced = fam.divorced;
      v.divorce_date = fam.divorce_date;
    }
    if (v.husband.empty() && v.wife.empty() && v.children.empty() && v.marriage_date.empty() &&
        v.marriage_place.empty() && !v.divorced) {
      continue;
    }
    (void)write_family_block(v, out, scratch);
  }
}

// Individuals per batch: big enough that a thread's start is nothing beside its work, small
// enough that the batches of one round take a few megabytes.
constexpr std::size_t kBatch = 4096;

// Individuals per batch of the ring, whose buffers (about 0.5 MB each) are all held at once.
constexpr std::size_t kRingBatch = 2048;

// Blocks are built by several threads, a batch of kRingBatch at a time, into a ring of reused
// buffers, and written in file order by this one as soon as each is done, rather than in rounds
// of one batch a thread each started afresh: make(begin, end, slot) fills a slot with the blocks
// of [begin, end) of `count`, then use(slot) writes it. The output is the same bytes as one
// thread gives.
template <class Slot, class Make, class Use>
void in_ring_batches(std::size_t count, unsigned threads, const Make& make, const Use& use) {
  const std::size_t batches = (count + kRingBatch - 1) / kRingBatch;
  const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads, batches));
  std::vector<Slot> ring(workers + 2);
  run_in_order(
      batches, workers, ring,
      [&](std::size_t b, Slot& slot) {
        const std::size_t begin = b * kRingBatch;
        make(begin, std::min(count, begin + kRingBatch), slot);
      },
      [&](std::size_t, Slot& slot) { use(slot); });
}

// The most threads the default takes: the time falls to the number of cores and no further
// (docs/performance.md, genlist-import against its I/O floor), so every core the process may
// run on is taken; past them a thread only waits for one.
constexpr unsigned kMostUsefulThreads = 16;

}  // namespace

unsigned default_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  unsigned available = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    available = static_cast<unsigned>(CPU_COUNT(&set));
  if (available == 0) available = std::thread::hardware_concurrency();
  return std::clamp(available, 1u, kMostUsefulThreads);
}

ImportResult import_gedcom(std::string_view bytes, std::string_view file_name, Writer& out,
                           Diagnostics& diag, const ImportOptions& options,
                           const ReleaseInput& release) {
  ImportResult result;
  if (options.report != nullptr) options.report->clear();
  const unsigned threads = options.threads != 0 ? options.threads : default_threads();
  // Read once: PathCap(VectorLevel::kPortable) sends every stage to its general twin.
  const bool general = !fast_paths();
  Utf8Judge judge(threads);
  Utf8Judge* const fast_judge = general ? nullptr : &judge;
  const Detection how = detect_charset(bytes, fast_judge);
  if (how.utf32) {
    diag.error(std::string(file_name) + ": UTF-32 is not supported; save the file as UTF-8");
    return result;
  }
  DecodeStats stats;
  // Holds the decoded text when it is not the input itself; `text` views one or the other.
  std::string storage;  // cppcheck-suppress variableScope
  std::string_view text;
  try {
    text =
        decode_text(bytes, how, stats, storage, release, std::size_t{1} << 24, threads, fast_judge);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // The system's converter lacks this character set: nothing sensible can be written.
    diag.error(std::string(file_name) + ": cannot decode " +
               std::string(charset_name(how.charset)) + ": " + e.what());
    return result;
  }

  GedcomIndex index;
  // What the judge read is the text only when no decoding made it anew.
  const bool no_cr = fast_judge != nullptr && text.data() != storage.data() && judge.no_cr_in(text);
  if (!build_index(text, file_name, diag, index, threads, options.min_part_bytes,
                   options.privacy.has_value(), no_cr)) {
    diag.finish_warnings();
    return result;
  }
  const std::string note = detection_note(how);
  if (!note.empty()) diag.warning(std::string(file_name) + ": " + note);
  const std::string unreadable =
      " could not be read as " + std::string(charset_name(how.charset)) + " and became U+FFFD";
  std::size_t named = 0;  // replacements a line's warning has told of
  for (const ReplacedLine& r : stats.lines) {
    diag.warning(at_line(file_name, r.line) +
                 counted(r.count, "byte or sequence", "bytes or sequences") + unreadable);
    named += r.count;
  }
  if (stats.replaced > named) {
    diag.warning(std::string(file_name) + ": " +
                 counted(stats.replaced - named,
                         named == 0 ? "byte or sequence" : "more byte or sequence",
                         named == 0 ? "bytes or sequences" : "more bytes or sequences") +
                 unreadable);
  }
  result.links_dropped = index.broken_links;
  result.no_trailer = !index.has_trailer;
  const WrittenIds ids(index, file_name, diag, threads);

  Masking masking;
  std::vector<Verdict> verdicts;
  if (options.privacy) {
    result.privacy = true;
    masking.restricted_parts = true;
    masking.omit = options.living == Living::kOmit;
    result.omitted = masking.omit;
    verdicts = decide_privacy(index, *options.privacy, threads);
    std::vector<bool>& masked = masking.people;
    masked.resize(verdicts.size());
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
      masked[i] = is_masked(verdicts[i].privacy);
      if (verdicts[i].privacy == Privacy::kRestricted) {
        ++result.masked_restricted;
      } else if (masked[i]) {
        ++result.masked_living;
      }
    }
    // The left out need no identifier in place of theirs: nothing names them.
    if (!masking.omit) masking.substitutes = number_substitutes(index, masked);
    withhold_links(index, masked, masking.omit);
    if (options.report != nullptr) {
      masking.verdicts = &verdicts;
      options.report->emplace_back(kReportHeader);
    }
  }

  auto take = [&](RangeResult& r) {
    for (const std::string& m : r.messages) diag.warning(m);
    result.individuals += r.individuals;
    result.values_cut += r.values_cut;
    result.links_dropped += r.links_dropped;
    result.names_in_text += r.names_in_text;
    // Kept as it was made, the report is never copied as it grows.
    if (options.report != nullptr && !r.report.empty()) {
      options.report->push_back(std::move(r.report));
    }
  };
  const std::size_t n = index.individuals.size();
  NoteTexts notes(index, options.whole_values);
  NameFinder finder;
  if (result.masked_living + result.masked_restricted != 0) {
    find_masked_names(index, ids, notes, file_name, masking.people, threads, finder, masking);
  }
  // The person blocks, held until the section is written after the records.
  Writer people;
  if (threads <= 1 || n < 2 * kBatch) {
    for (std::size_t begin = 0; begin < n; begin += kBatch) {
      RangeResult r;
      write_range(index, ids, notes, file_name, masking, begin, std::min(n, begin + kBatch), out,
                  people, r);
      take(r);
    }
  } else {
    // Each batch holds its records, its person blocks and what it counted of them.
    struct Batch {
      Writer out, people;
      RangeResult result;
    };
    in_ring_batches<Batch>(
        n, threads,
        [&](std::size_t begin, std::size_t end, Batch& batch) {
          batch.out.clear();
          batch.people.clear();
          batch.result = RangeResult{};
          write_range(index, ids, notes, file_name, masking, begin, end, batch.out, batch.people,
                      batch.result);
        },
        [&](Batch& batch) {
          out.put(batch.out.str());
          people.put(batch.people.str());
          take(batch.result);
        });
  }
  write_end_of_data(out);
  // The section: every family in file order, then the person blocks.
  const std::size_t families = index.families.size();
  if (threads <= 1 || families < 2 * kBatch) {
    write_families(index, ids, masking, 0, families, out);
  } else {
    in_ring_batches<Writer>(
        families, threads,
        [&](std::size_t begin, std::size_t end, Writer& batch) {
          batch.clear();
          write_families(index, ids, masking, begin, end, batch);
        },
        [&](Writer& batch) { out.put(batch.str()); });
  }
  out.put(people.str());
  diag.finish_warnings();
  result.ok = true;
  return result;
}

std::string summary_line(std::string_view file_name, std::string_view output_name,
                         const ImportResult& result, std::size_t warnings) {
  std::string masked;
  if (result.privacy) {
    const std::string why = " (" + std::to_string(result.masked_living) + " presumed living, " +
                            std::to_string(result.masked_restricted) + " marked private)";
    const std::size_t count = result.masked_living + result.masked_restricted;
    masked =
        ", " + std::to_string(count) + (result.omitted ? " left out" : " of them masked") + why;
  }
  std::string names;
  if (result.names_in_text != 0) {
    const std::string_view what =
        result.names_in_text == 1 ? "a masked person's name" : "masked people's names";
    names = warnings == 1
                ? " (" + std::string(what)
                : " (" + std::to_string(result.names_in_text) + " of them " + std::string(what);
    names += " in shown text)";
  }
  return std::string(file_name) + ": " + counted(result.individuals, "individual", "individuals") +
         " written to " + std::string(output_name) + masked + "; " +
         counted(result.values_cut, "value", "values") + " cut, " +
         counted(result.links_dropped, "link", "links") + " dropped, " +
         counted(warnings, "warning", "warnings") + names +
         (result.no_trailer ? "; the file may have been cut short (it has no 0 TRLR)" : "");
}

}  // namespace genlist::import
