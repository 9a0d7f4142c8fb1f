// The privacy rule over the whole index: every date is read once, then each family passes its
// partners' and children's years to one another, so the rule runs in time linear in the file.
#include "import/privacy.h"

#include <algorithm>
#include <string>

#include "import/gedcom_date.h"
#include "import/gedcom_index.h"
#include "import/parallel.h"

namespace genlist::import {

namespace {

// What a person's own events say.
struct OwnYears {
  // The latest year of their births and baptisms, and of their deaths and burials.
  EventYear born, death;
  // The latest year of a lower bound on a birth or baptism (AFT 1900), which no estimate of
  // theirs may come before.
  EventYear floor;
  // The first death, burial or cremation that is undated, or dated by a year read up to today,
  // when there is one.
  bool died = false;
  EventYear death_shown;
  // The first birth or baptism whose date is there but cannot be read, when there is one.
  std::uint32_t unreadable = kNone;
};

// `y` when it is later than `latest` (the first of equal years stays).
void keep_latest(EventYear& latest, const EventYear& y) {
  if (y.year != kNoYear && (latest.year == kNoYear || y.year > latest.year)) latest = y;
}

OwnYears own_years(const GedcomIndex& index, const EventSpan& span, int today,
                   std::string& storage) {
  OwnYears own;
  for (std::uint32_t e = span.first; e < span.first + span.count; ++e) {
    const EventDate& event = index.events[e];
    if (event.date_line == EventDate::kUndated) {
      if (!own.died) own.death_shown = EventYear{kNoYear, event.tag};
      own.died = true;
      continue;
    }
    if (event.date_size == EventDate::kTooLong) {
      // Too long to be read: a date that is there all the same, which proves no death.
      if (!event.death && own.unreadable == kNone) own.unreadable = e;
      continue;
    }
    const std::string_view value = date_value(index, event, storage);
    if (value.find_first_not_of(' ') == std::string_view::npos) {
      // An empty DATE says nothing, as none would.
      if (event.death) {
        if (!own.died) own.death_shown = EventYear{kNoYear, event.tag};
        own.died = true;
      }
      continue;
    }
    const DateReading date = read_date(value);
    if (event.death) {
      // Only a date read as a year up to today proves the death: "(Living)", "unknown", "?" or
      // a date to come are what people type into the death of someone alive.
      if (date.read && date.year && *date.year <= today / 10000 && date.earliest_day <= today) {
        if (!own.died) own.death_shown = EventYear{*date.year, event.tag};
        own.died = true;
      }
      if (date.year) keep_latest(own.death, EventYear{*date.year, event.tag});
    } else if (!date.read) {
      if (own.unreadable == kNone) own.unreadable = e;
    } else if (date.year) {
      keep_latest(own.born, EventYear{*date.year, event.tag});
    } else {
      keep_latest(own.floor, EventYear{date.named_year, event.tag, true});
    }
  }
  if (own.born.year != kNoYear && own.floor.year > own.born.year) own.born = own.floor;
  return own;
}

// What a person's relatives say, gathered family by family.
struct Evidence {
  // The latest estimate of the person's birth year, or kNoYear, and whose year it comes from.
  int estimate = kNoYear;
  std::uint32_t from = kNone;
  // The oldest child born long enough ago to show the person by itself, or kNone.
  std::uint32_t old_child = kNone;
  Relation relation = Relation::kNobody;

  void estimate_from(const std::vector<EventYear>& years, std::uint32_t relative, int offset,
                     Relation r) {
    const int year = years[relative].year;
    if (year == kNoYear || (estimate != kNoYear && year + offset <= estimate)) return;
    estimate = year + offset;
    from = relative;
    relation = r;
  }
};

// What the person's own record and events decide: a RESN, a death, an unreadable date or the
// year of their own, born before `recent` or not; else kNothingKnown for now, with a lower
// bound of their own for the relatives' step.
Verdict own_verdict(const GedcomIndex& index, const OwnYears& o, Restriction restriction,
                    int recent) {
  Verdict v;
  if (restriction != Restriction::kNone) {
    v.privacy = Privacy::kRestricted;
    v.restriction = restriction;
  } else if (o.died) {
    v.privacy = Privacy::kDied;
    v.own = o.death_shown;
  } else if (o.unreadable != kNone) {
    v.privacy = Privacy::kDateUnreadable;
    v.event = o.unreadable;
    v.own.tag = index.events[o.unreadable].tag;
  } else if (o.born.year != kNoYear) {
    v.privacy = o.born.year < recent ? Privacy::kBornLongAgo : Privacy::kBornRecently;
    v.own = o.born;
  } else {
    v.own = o.floor;
  }
  return v;
}

}  // namespace

std::vector<Verdict> decide_privacy(const GedcomIndex& index, const PrivacyRule& rule,
                                    unsigned threads) {
  const std::size_t n = index.people.size();
  // Born in this year or later: presumed living.
  const int recent = rule.this_year - rule.living_years;
  const int today = rule.today != 0 ? rule.today : rule.this_year * 10000 + 1231;
  // What their own events say decides most people at once; the rest (kNothingKnown so far)
  // keep a lower bound of their own in `own`, for the relatives' step. A relative's year falls
  // back on their death or burial, the latest they can have been born, which keeps the
  // estimate on the living side.
  std::vector<Verdict> verdicts(n);
  std::vector<EventYear> relative_year(n);
  auto read_years = [&](std::size_t begin, std::size_t end) {
    std::string storage;
    for (std::size_t i = begin; i < end; ++i) {
      // An index read without its events has no spans: no events then.
      const OwnYears o = own_years(
          index, index.event_spans.empty() ? EventSpan{} : index.event_spans[i], today, storage);
      relative_year[i] = o.born.year != kNoYear ? o.born : o.death;
      verdicts[i] = own_verdict(index, o, index.people[i].restriction, recent);
    }
  };
  // Reading the dates is most of the rule's work, and each person's are their own, so threads
  // share them (docs/performance.md, measurements behind the code).
  const std::size_t parts = std::clamp<std::size_t>(n / 16384, 1, std::max(threads, 1u));
  run_parallel(parts, threads,
               [&](std::size_t k) { read_years(n * k / parts, n * (k + 1) / parts); });

  // Each family's children with the latest and the earliest years (the first of equal ones).
  const std::size_t families = index.family_links.size();
  std::vector<std::uint32_t> youngest_child(families, kNone), oldest_child(families, kNone);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t f = index.people[i].child_of;
    const int year = relative_year[i].year;
    if (f == kNone || year == kNoYear) continue;
    const auto child = static_cast<std::uint32_t>(i);
    if (youngest_child[f] == kNone || year > relative_year[youngest_child[f]].year) {
      youngest_child[f] = child;
    }
    if (oldest_child[f] == kNone || year < relative_year[oldest_child[f]].year) {
      oldest_child[f] = child;
    }
  }

  std::vector<Evidence> evidence(n);
  for (std::size_t f = 0; f < families; ++f) {
    const FamilyLinks& fam = index.family_links[f];
    for (const std::uint32_t partner : {fam.husband, fam.wife}) {
      if (partner == kNone) continue;
      Evidence& e = evidence[partner];
      const std::uint32_t other = partner == fam.husband ? fam.wife : fam.husband;
      if (other != kNone && other != partner) {
        e.estimate_from(relative_year, other, 0, Relation::kSpouse);
      }
      if (youngest_child[f] != kNone) {
        e.estimate_from(relative_year, youngest_child[f], -20, Relation::kChild);
      }
      const std::uint32_t child = oldest_child[f];
      if (child != kNone && relative_year[child].year < recent &&
          (e.old_child == kNone || relative_year[child].year < relative_year[e.old_child].year)) {
        e.old_child = child;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PersonFacts& p = index.people[i];
    for (const std::uint32_t parent : {p.father, p.mother}) {
      if (parent != kNone && parent != i) {
        evidence[i].estimate_from(relative_year, parent, 20,
                                  parent == p.father ? Relation::kFather : Relation::kMother);
      }
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    Verdict& v = verdicts[i];
    if (v.privacy != Privacy::kNothingKnown) continue;
    const Evidence& e = evidence[i];
    const EventYear floor = v.own;
    if (e.old_child != kNone) {
      v.privacy = Privacy::kRelativesLongAgo;
      v.relation = Relation::kChild;
      v.relative = relative_year[e.old_child];
      v.own = EventYear{};
    } else if (e.estimate != kNoYear) {
      const int estimate = std::max(e.estimate, floor.year);
      v.privacy = estimate < recent ? Privacy::kRelativesLongAgo : Privacy::kRelativesRecently;
      v.relation = e.relation;
      v.relative = relative_year[e.from];
      v.estimate = e.estimate;
      if (floor.year <= e.estimate) v.own = EventYear{};
    }
  }
  return verdicts;
}

}  // namespace genlist::import
