// Writing the section's blocks with the records' cleaning and cutting, so the section holds
// HTML text as every field of the file does and every line fits its read.
#include "import/kvr_section_writer.h"

#include "common/kvr_format.h"

namespace genlist::import {

namespace {

// Writes one value line unless its value is empty (and `even_empty` is false); an identifier
// too long for its line is left out and counted, a text cut and counted.
void put_line(const KvrLineFormat& format, std::string_view value, Writer& out,
              std::string& scratch, BlockChanges& changes, bool even_empty = false) {
  std::string_view v = clean_value(value, scratch);
  if (v.size() > format.max_value) {
    if (format.identifier) {
      ++changes.dropped;
      return;
    }
    ++changes.cut;
    v = cut_value(v, format.max_value);
  }
  if (v.empty() && !even_empty) return;
  out.put(format.prefix);
  out.put(v);
  out.put('\n');
}

void put_mark(std::string_view mark, Writer& out) {
  out.put(mark);
  out.put('\n');
}

}  // namespace

BlockChanges write_family_block(const SectionFamilyValues& family, Writer& out,
                                std::string& scratch) {
  BlockChanges changes;
  put_mark(kKvrFamilyStart, out);
  put_line(format(KvrFamilyLine::kHusband), family.husband, out, scratch, changes);
  put_line(format(KvrFamilyLine::kWife), family.wife, out, scratch, changes);
  put_line(format(KvrFamilyLine::kMarriageDate), family.marriage_date, out, scratch, changes);
  put_line(format(KvrFamilyLine::kMarriagePlace), family.marriage_place, out, scratch, changes);
  if (family.divorced) {
    put_line(format(KvrFamilyLine::kDivorceDate), family.divorce_date, out, scratch, changes, true);
  }
  for (const std::string_view child : family.children) {
    put_line(format(KvrFamilyLine::kChild), child, out, scratch, changes);
  }
  put_mark(kKvrSectionEnd, out);
  return changes;
}

BlockChanges write_person_block(const SectionPersonValues& person, Writer& out,
                                std::string& scratch) {
  BlockChanges changes;
  const KvrLineFormat& id = format(KvrPersonLine::kId);
  const std::string_view cleaned = clean_value(person.id, scratch);
  if (cleaned.empty()) return changes;
  if (cleaned.size() > id.max_value) {
    ++changes.dropped;
    changes.id_dropped = true;
    return changes;
  }
  put_mark(kKvrPersonStart, out);
  out.put(id.prefix);
  out.put(cleaned);
  out.put('\n');
  put_line(format(KvrPersonLine::kNameSuffix), person.name_suffix, out, scratch, changes);
  put_line(format(KvrPersonLine::kNickname), person.nickname, out, scratch, changes);
  put_line(format(KvrPersonLine::kBurialDate), person.burial_date, out, scratch, changes);
  put_mark(kKvrSectionEnd, out);
  return changes;
}

}  // namespace genlist::import
