// The HEAD record's CHAR and GEDC VERS, however many of its lines come before them.
#include "import/gedcom_header.h"

#include "import/gedcom_version.h"
#include "import/line_scanner.h"

namespace genlist::import {

void GedcomHeaderReader::line(int level, const GedcomLine& l) {
  if (level == 1) {
    in_gedc_ = l.code == tag_code("GEDC");
    if (l.code == tag_code("CHAR") && header_.charset.empty()) {
      const std::size_t last = l.value.find_last_not_of(" \t");
      if (last != std::string_view::npos) header_.charset = l.value.substr(0, last + 1);
    }
  } else if (level == 2 && in_gedc_ && l.code == tag_code("VERS")) {
    header_.gedcom7 = is_gedcom7_version(l.value);
    header_.has_version = true;
  }
}

GedcomHeader read_gedcom_header(std::string_view text) {
  GedcomHeaderReader reader;
  // A few lines, read once a file: the portable twin serves.
  LineScanner<false> scan(text);
  std::string_view raw;
  GedcomLine l;
  bool seen_record = false;
  int previous = 0;
  while (scan.next(raw)) {
    if (parse_gedcom_line(raw, l) != LineKind::kLine) continue;
    const int level = seen_record ? clamp_level(previous, l.level) : 0;
    previous = level;
    if (level == 0) {
      if (seen_record) break;  // the record after the header
      seen_record = true;
      continue;
    }
    reader.line(level, l);
  }
  return reader.header();
}

}  // namespace genlist::import
