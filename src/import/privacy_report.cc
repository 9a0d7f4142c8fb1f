// The report's reasons, worded from the verdict's evidence, and its lines made safe.
#include "import/privacy_report.h"

#include "common/diagnostics.h"
#include "import/gedcom_line.h"
#include "import/unicode_text.h"

namespace genlist::import {

namespace {

// What the person did at the event: "born", "buried".
std::string_view verb(EventTag tag) {
  switch (tag) {
    case EventTag::kBirth:
      return "born";
    case EventTag::kChristening:
      return "christened";
    case EventTag::kBaptism:
      return "baptised";
    case EventTag::kDeath:
      return "died";
    case EventTag::kBurial:
      return "buried";
    case EventTag::kCremation:
      return "cremated";
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return "born";
}

// The event's name before "date": "birth", "baptism".
std::string_view noun(EventTag tag) {
  switch (tag) {
    case EventTag::kBirth:
      return "birth";
    case EventTag::kChristening:
      return "christening";
    case EventTag::kBaptism:
      return "baptism";
    case EventTag::kDeath:
      return "death";
    case EventTag::kBurial:
      return "burial";
    case EventTag::kCremation:
      return "cremation";
  }
  return "birth";
}

std::string_view relation_name(Relation r) {
  switch (r) {
    case Relation::kFather:
      return "father";
    case Relation::kMother:
      return "mother";
    case Relation::kChild:
      return "child";
    case Relation::kSpouse:
      return "spouse";
    case Relation::kNobody:
      break;
  }
  return "relative";
}

// True for the bytes that may start a character blanked_length() blanks.
bool may_be_blanked(unsigned char u) {
  // A cheap filter: blanked_length() still decides, but a byte left out here is copied without
  // being asked about. The bytes of "é" (C3 A9) pass straight through, while "£" (C2 A3) stops at
  // C2.
  return u < 0x20 || u == 0x7F || u == 0xC2 || u == 0xE2;
}

// A year as dates write it: "1950", "44 BC".
std::string year_text(int year) {
  // Widened before negating, since the lowest int has no positive counterpart in int.
  return year < 0 ? std::to_string(-static_cast<long long>(year)) + " BC" : std::to_string(year);
}

// "born 1890", "christened after 1900", "buried (undated)".
std::string event_year(const EventYear& y) {
  std::string s(verb(y.tag));
  s += ' ';
  // Must come before year_text(), which would print kNoYear as a huge BC year.
  if (y.year == kNoYear) return s + "(undated)";
  if (y.after) s += "after ";
  return s + year_text(y.year);
}

}  // namespace

std::string privacy_reason(const Verdict& v, const GedcomIndex& index) {
  switch (v.privacy) {
    case Privacy::kRestricted:
      return v.restriction == Restriction::kConfidential ? "RESN confidential on the person"
                                                         : "RESN privacy on the person";
    case Privacy::kDied:
    case Privacy::kBornLongAgo:
    case Privacy::kBornRecently:
      return event_year(v.own);
    case Privacy::kDateUnreadable: {
      std::string s(noun(v.own.tag));
      s += " date unreadable";
      // Also covers the default kNone, which is beyond any list of events.
      if (v.event >= index.events.size()) return s;
      const EventDate& event = index.events[v.event];
      // kTooLong is a marker and no length, so it is tested before date_value() is called.
      if (event.date_size == EventDate::kTooLong) return s + " (too long to read)";
      std::string storage;
      return s + ": " + clipped(trim(date_value(index, event, storage)));
    }
    case Privacy::kRelativesLongAgo:
    case Privacy::kRelativesRecently: {
      std::string s(relation_name(v.relation));
      s += ' ';
      s += event_year(v.relative);
      // A child born long ago shows the person by itself.
      if (v.estimate == kNoYear) return s;
      // A father born 1890 gives "no year of their own; father born 1890, so about 1910".
      s = "no year of their own; " + s + ", so about " + year_text(v.estimate);
      // decide_privacy() leaves a year here only when the person's own lower bound is later than
      // the estimate: with AFT 1930 the line goes on ", but born after 1930".
      if (v.own.year != kNoYear) s += ", but " + event_year(v.own);
      return s;
    }
    case Privacy::kNothingKnown:
      if (v.own.year == kNoYear) return "nothing to go on";
      return "nothing to go on (" + event_year(v.own) + " gives no year)";
  }
  return "nothing to go on";
}

// Appends to out without clearing it. The tabs and the final line feed bypass field(), which might
// blank them.
void append_report_line(std::string& out, std::string_view identifier, std::string_view written,
                        std::initializer_list<std::string_view> name, Published published,
                        std::string_view reason) {
  auto field = [&out](std::string_view v) {
    for (std::size_t i = 0; i < v.size();) {
      // Runs of bytes that start no blanked character go in whole.
      std::size_t run = i;
      while (run < v.size() && !may_be_blanked(static_cast<unsigned char>(v[run]))) ++run;
      out.append(v.substr(i, run - i));
      if (run == v.size()) break;
      i = run;
      const std::size_t len = blanked_length(v, i);
      // Not to be blanked after all: one byte is copied so that the loop moves on, and any
      // continuation bytes follow with the next run.
      if (len == 0) {
        out += v[i++];
      } else {
        // A blanked character becomes one space however many bytes it takes, and a NUL vanishes.
        if (v[i] != '\0') out += ' ';
        i += len;
      }
    }
  };
  field(identifier);
  out += '\t';
  field(written);
  out += '\t';
  bool first = true;
  for (const std::string_view part : name) {
    const std::string_view p = trim(part);
    // Skipped before the separator is added, so "Ann", "" and "Lee" give "Ann Lee" with a single
    // space.
    if (p.empty()) continue;
    if (!first) out += ' ';
    field(p);
    first = false;
  }
  out += '\t';
  out += published == Published::kShown    ? "shown"
         : published == Published::kMasked ? "masked"
                                           : "omitted";
  out += '\t';
  field(reason);
  out += '\n';
}

}  // namespace genlist::import
