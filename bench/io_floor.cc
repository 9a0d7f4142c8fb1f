// genlist's I/O floor: the reads and writes a genlist run cannot do without and nothing else,
// to time genlist against. Maps idata.kvr from the current directory, touches every line, and
// replaces the page with as many bytes as genlist's page, written beside it and renamed over it.
//
// Usage: io_floor PAGE_BYTES PAGE   (prints the line count of idata.kvr)
#include <cstdio>

#include "floor_io.h"

int main(int argc, char** argv) {
  unsigned long long page_bytes = 0;
  if (argc != 3 || !floor_io::parse_size(argv[1], page_bytes)) {
    std::fprintf(stderr, "usage: io_floor PAGE_BYTES PAGE\n");
    return 2;
  }
  const long long lines = floor_io::count_lines_mapped("io_floor", "idata.kvr");
  if (lines < 0) return 1;
  if (!floor_io::write_beside_and_rename("io_floor", page_bytes, argv[2])) return 1;
  std::printf("%lld\n", lines);
  return 0;
}
