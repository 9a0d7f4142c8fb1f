// genlist-import's I/O floor: the reads and writes an import cannot do without and nothing
// else, to time the importer against. Maps the GEDCOM file, touches every line, and replaces
// the output with as many bytes as the importer's, written beside it and renamed over it.
//
// Usage: import_floor OUT_BYTES OUT FILE.ged   (prints the line count of FILE.ged)
#include <cstdio>

#include "floor_io.h"

int main(int argc, char** argv) {
  unsigned long long out_bytes = 0;
  if (argc != 4 || !floor_io::parse_size(argv[1], out_bytes)) {
    std::fprintf(stderr, "usage: import_floor OUT_BYTES OUT FILE.ged\n");
    return 2;
  }
  const long long lines = floor_io::count_lines_mapped("import_floor", argv[3]);
  if (lines < 0) return 1;
  if (!floor_io::write_beside_and_rename("import_floor", out_bytes, argv[2])) return 1;
  std::printf("%lld\n", lines);
  return 0;
}
