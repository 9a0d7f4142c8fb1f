// The privacy rule over the whole index: every date is read once, then each family passes its
// partners' and children's years to one another, so the rule runs in time linear in the file.
#include "import/privacy.h"

#include <algorithm>
#include <climits>
#include <string>

#include "import/gedcom_date.h"
#include "import/gedcom_index.h"
#include "import/parallel.h"

namespace genlist::import {

namespace {

constexpr int kNoYear = INT_MIN;

// What a person's own events say.
struct OwnYears {
  // The latest year of their births and baptisms, and of their deaths and burials.
  int born = kNoYear, death = kNoYear;
  // The latest year of a lower bound on a birth or baptism (AFT 1900), which no estimate of
  // theirs may come before.
  int floor = kNoYear;
  // A death, burial or cremation that is undated, or dated by a year read up to today.
  bool died = false;
  // A birth or baptism date is there but cannot be read.
  bool unreadable = false;
};

OwnYears own_years(const GedcomIndex& index, const EventSpan& span, int today,
                   std::string& storage) {
  OwnYears own;
  for (std::uint32_t e = span.first; e < span.first + span.count; ++e) {
    const EventDate& event = index.events[e];
    if (event.date_line == EventDate::kUndated) {
      own.died = true;
      continue;
    }
    if (event.date_size == EventDate::kTooLong) {
      // Too long to be read: a date that is there all the same, which proves no death.
      if (!event.death) own.unreadable = true;
      continue;
    }
    const std::string_view value = date_value(index, event, storage);
    if (value.find_first_not_of(' ') == std::string_view::npos) {
      // An empty DATE says nothing, as none would.
      if (event.death) own.died = true;
      continue;
    }
    const DateReading date = read_date(value);
    if (event.death) {
      // Only a date read as a year up to today proves the death: "(Living)", "unknown", "?" or
      // a date to come are what people type into the death of someone alive.
      if (date.read && date.year && *date.year <= today / 10000 && date.earliest_day <= today) {
        own.died = true;
      }
      if (date.year) own.death = std::max(own.death, *date.year);
    } else if (!date.read) {
      own.unreadable = true;
    } else if (date.year) {
      own.born = std::max(own.born, *date.year);
    } else {
      own.floor = std::max(own.floor, date.named_year);
    }
  }
  if (own.born != kNoYear) own.born = std::max(own.born, own.floor);
  return own;
}

// What a person's relatives say, gathered family by family.
struct Evidence {
  // The latest estimate of the person's birth year, or kNoYear.
  int estimate = kNoYear;
  // A child was born long enough ago to show the person by itself.
  bool old_child = false;

  void estimate_from(int relative_year, int offset) {
    if (relative_year != kNoYear) estimate = std::max(estimate, relative_year + offset);
  }
};

}  // namespace

std::vector<Privacy> decide_privacy(const GedcomIndex& index, const PrivacyRule& rule,
                                    unsigned threads) {
  const std::size_t n = index.people.size();
  // Born in this year or later: presumed living.
  const int recent = rule.this_year - rule.living_years;
  const int today = rule.today != 0 ? rule.today : rule.this_year * 10000 + 1231;
  // A relative's year falls back on their death or burial, the latest they can have been
  // born, which keeps the estimate on the living side.
  std::vector<OwnYears> own(n);
  std::vector<int> relative_year(n, kNoYear);
  auto read_years = [&](std::size_t begin, std::size_t end) {
    std::string storage;
    for (std::size_t i = begin; i < end; ++i) {
      // An index read without its events has no spans: no events then.
      own[i] = own_years(index, index.event_spans.empty() ? EventSpan{} : index.event_spans[i],
                         today, storage);
      relative_year[i] = own[i].born != kNoYear ? own[i].born : own[i].death;
    }
  };
  // Reading the dates is most of the rule's work, and each person's are their own: with them
  // shared by eight threads the whole rule went from 0.41 s to 0.17 s on a million
  // individuals (1.7 million dates, every birth's and death's read).
  const std::size_t parts = std::clamp<std::size_t>(n / 16384, 1, std::max(threads, 1u));
  run_parallel(parts, threads,
               [&](std::size_t k) { read_years(n * k / parts, n * (k + 1) / parts); });

  // Each family's children's latest and earliest years.
  const std::size_t families = index.family_links.size();
  std::vector<int> youngest_child(families, kNoYear), oldest_child(families, INT_MAX);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t f = index.people[i].child_of;
    if (f == kNone || relative_year[i] == kNoYear) continue;
    youngest_child[f] = std::max(youngest_child[f], relative_year[i]);
    oldest_child[f] = std::min(oldest_child[f], relative_year[i]);
  }

  std::vector<Evidence> evidence(n);
  for (std::size_t f = 0; f < families; ++f) {
    const FamilyLinks& fam = index.family_links[f];
    for (const std::uint32_t partner : {fam.husband, fam.wife}) {
      if (partner == kNone) continue;
      Evidence& e = evidence[partner];
      const std::uint32_t other = partner == fam.husband ? fam.wife : fam.husband;
      if (other != kNone && other != partner) e.estimate_from(relative_year[other], 0);
      e.estimate_from(youngest_child[f], -20);
      if (oldest_child[f] != INT_MAX && oldest_child[f] < recent) e.old_child = true;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PersonFacts& p = index.people[i];
    for (const std::uint32_t parent : {p.father, p.mother}) {
      if (parent != kNone && parent != i) evidence[i].estimate_from(relative_year[parent], 20);
    }
  }

  std::vector<Privacy> verdicts(n);
  for (std::size_t i = 0; i < n; ++i) {
    const PersonFacts& p = index.people[i];
    const Evidence& e = evidence[i];
    Privacy& v = verdicts[i];
    const OwnYears& o = own[i];
    if (p.restricted) {
      v = Privacy::kRestricted;
    } else if (o.died) {
      v = Privacy::kDied;
    } else if (o.unreadable) {
      v = Privacy::kDateUnreadable;
    } else if (o.born != kNoYear) {
      v = o.born < recent ? Privacy::kBornLongAgo : Privacy::kBornRecently;
    } else if (e.old_child) {
      v = Privacy::kRelativesLongAgo;
    } else if (e.estimate != kNoYear) {
      const int estimate = std::max(e.estimate, o.floor);
      v = estimate < recent ? Privacy::kRelativesLongAgo : Privacy::kRelativesRecently;
    } else {
      v = Privacy::kNothingKnown;
    }
  }
  return verdicts;
}

}  // namespace genlist::import
