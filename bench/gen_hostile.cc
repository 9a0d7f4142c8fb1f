// Writes one of the hostile GEDCOM files of hostile_ged.h to standard output, scaled by N, for
// timing the importer on them (bench/hostile_run.sh).
//
// Usage: gen_hostile KIND N    (gen_hostile with no arguments lists the kinds)
#include <cstdio>
#include <string>
#include <string_view>

#include "floor_io.h"
#include "hostile_ged.h"

int main(int argc, char** argv) {
  unsigned long long n = 0;
  const auto kinds = hostile_ged::kinds();
  if (argc == 3 && floor_io::parse_size(argv[2], n)) {
    for (const auto& kind : kinds) {
      if (kind.name != argv[1]) continue;
      const std::string text = kind.make(static_cast<std::size_t>(n));
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
          std::fflush(stdout) != 0) {
        std::perror("gen_hostile: standard output");
        return 1;
      }
      return 0;
    }
  }
  std::fprintf(stderr, "usage: gen_hostile KIND N, KIND one of:\n");
  for (const auto& kind : kinds) {
    std::fprintf(stderr, "  %-8.*s %.*s\n", static_cast<int>(kind.name.size()), kind.name.data(),
                 static_cast<int>(kind.what.size()), kind.what.data());
  }
  return 2;
}
