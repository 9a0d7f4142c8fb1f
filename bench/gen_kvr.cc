// Writes a realistic data file of N individuals to standard output, the same bytes for the same
// seed: names from several languages with accents, most dates present, places, notes on about a
// third of the records, and parents and spouses as identifiers. With --section the records are
// followed by the section after the end-of-data line: a family for each pair of parents, with
// their children, a marriage date and place, and a person block for about a tenth of everyone;
// the records are the same bytes as without it.
//
// Usage: gen_kvr [--section] N [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rng.h"

namespace {

// The order and number of entries in these tables are part of the output: adding or moving one
// changes what a seed produces, and the bytes pinned in gen_kvr_test.cc with it.
constexpr std::string_view kFemale[] = {
    "Anna",       "Maria",  "Åse",    "Ingrid",    "Zofia",   "Małgorzata", "Renée",
    "Françoise",  "Hélène", "Zoë",    "Søs",       "Karen",   "Elżbieta",   "Jūratė",
    "María José", "Begoña", "Chloé",  "Dorotéia",  "Ľudmila", "Ágnes",      "Sigríður",
    "Giulia",     "Märta",  "Élodie", "Conceição", "Aoife"};
constexpr std::string_view kMale[] = {
    "Søren",    "Bjørn", "Anders",   "José",  "Jürgen",   "Mateo",  "François",
    "Łukasz",   "Tomáš", "Ólafur",   "Håkon", "Jean-Luc", "Nuño",   "Grzegorz",
    "Ferenc",   "Dāvis", "Giovanni", "Ángel", "Pádraig",  "Mikkel", "Olof",
    "Wojciech", "Jiří",  "Zoltán",   "João",  "Erik"};
constexpr std::string_view kSurname[] = {
    "Kjær",      "Øvergård", "Núñez",      "Wiśniewska",   "Lefèvre",   "Dubois",       "Müller",
    "Szabó",     "Novák",    "Jónsdóttir", "García López", "Ó Briain",  "Nowak",        "Åkesson",
    "Bäckström", "Rossi",    "Dvořák",     "Kowalczyk",    "Gonçalves", "Van der Berg", "Lindqvist",
    "Horváth",   "Berzinš",  "Fernández",  "MacLeòid",     "Hansen"};
constexpr std::string_view kPlace[] = {"Ribe Domkirkesogn, Ribe Amt, Danmark",
                                       "Kraków, Województwo małopolskie, Polska",
                                       "Sevilla, Andalucía, España",
                                       "Genève, Canton de Genève, Suisse",
                                       "Sankt Nikolaj Sogn, København, Danmark",
                                       "Trondheim, Sør-Trøndelag, Norge",
                                       "Lille, Nord, Hauts-de-France, France",
                                       "Brno, Jihomoravský kraj, Česko",
                                       "Pécs, Baranya vármegye, Magyarország",
                                       "Göteborgs domkyrkoförsamling, Sverige",
                                       "Reykjavík, Gullbringusýsla, Ísland",
                                       "Cork, County Cork, Éire",
                                       "Porto, Distrito do Porto, Portugal",
                                       "Buenos Aires, Argentina",
                                       "Minneapolis, Hennepin County, Minnesota, USA",
                                       "Łódź, Województwo łódzkie, Polska",
                                       "Zürich, Kanton Zürich, Schweiz",
                                       "Tórshavn, Streymoy, Føroyar"};
constexpr std::string_view kMonth[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// The last entry is empty on purpose of the data: some records get an OC line with no value.
constexpr std::string_view kOccupation[] = {
    "Landmand", "Skibstømrer", "Lærer", "Sygeplejerske", "Bäcker",   "Cordonnier", "Marinero",
    "Ingeniør", "Fotograf",    "Kowal", "Tkadlec",       "Pescador", "Husmand",    ""};
constexpr std::string_view kNoteWords[] = {
    "baptised",  "in",       "the",    "parish", "church",  "of",     "Sankt",       "Nikolaj",
    "witnesses", "were",     "his",    "uncle",  "and",     "aunt",   "emigrated",   "to",
    "America",   "with",     "family", "record", "damaged", "date",   "uncertain",   "según",
    "el",        "registro", "civil",  "née",    "wg",      "księgi", "metrykalnej", "farm",
    "named",     "Øvre",     "Gård",   "after",  "war"};

// Gives four shapes: `1790`, `ABT 1790`, `3 OCT 1790` and `ABT 3 OCT 1790`. The year is the
// caller's and is always present.
std::string date(Rng& r, int year) {
  std::string d;
  if (r.chance(8)) d = "ABT ";
  if (!r.chance(10)) {
    // The month is drawn before the day, each in a statement of its own, so that the bytes for
    // a seed do not depend on the order a compiler evaluates operands in.
    const std::string_view month = r.pick(kMonth);
    // Days run from 1 to 28, which exist in every month, so no month length or leap year is
    // needed.
    const int day = 1 + r.below(28);
    d += std::to_string(day) + " " + std::string(month) + " ";
  }
  return d + std::to_string(year);
}

std::string note(Rng& r) {
  std::string n;
  // At most 148 characters, so the note's line (with its prefix) fits the read whole.
  std::size_t target = r.below(std::size_t{149});
  // Whole words are added until the target is reached or passed, and the excess is cut below. A
  // target of 3 with `damaged` as the first word gives `dam`; a target of 0 gives an empty note.
  // The target counts bytes, not letters.
  while (n.size() < target) {
    if (!n.empty()) n += ' ';
    n += r.pick(kNoteWords);
  }
  // Cut at the target length on a character boundary, so a note stays valid text.
  while (n.size() > target && n.size() > 0) n.pop_back();
  while (!n.empty() && (static_cast<unsigned char>(n.back()) & 0xC0) == 0x80) n.pop_back();
  // With its continuation bytes gone, a lead byte is left at the end and must go too. This drops
  // the last character even if the cut left it whole: `księgi` cut just after the `ę` becomes
  // `ksi`.
  if (!n.empty() && static_cast<unsigned char>(n.back()) >= 0xC0) n.pop_back();
  return n;
}

// The section of the records' parents, drawn from a generator of its own so that the records do
// not change: families in the order of their first child.
void put_section(std::string& out, const std::vector<std::uint32_t>& father,
                 const std::vector<std::uint32_t>& mother, std::uint64_t seed) {
  Rng r{seed + 0x5EC7};
  struct Family {
    std::uint32_t husband, wife;
    std::vector<std::uint32_t> children;
  };
  std::vector<Family> families;
  std::unordered_map<std::uint64_t, std::size_t> by_parents;
  for (std::size_t i = 0; i < father.size(); ++i) {
    if (father[i] == 0 && mother[i] == 0) continue;
    const std::uint64_t key = std::uint64_t{father[i]} << 32 | mother[i];
    const auto [at, added] = by_parents.emplace(key, families.size());
    if (added) families.push_back({father[i], mother[i], {}});
    families[at->second].children.push_back(static_cast<std::uint32_t>(i + 1));
  }
  auto flush = [&out] {
    if (out.size() > (1 << 20) - 4096) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  for (const Family& f : families) {
    out += "FAM\n";
    if (f.husband != 0) out += "HU: I" + std::to_string(f.husband) + "\n";
    if (f.wife != 0) out += "WI: I" + std::to_string(f.wife) + "\n";
    if (r.chance(80)) out += "MD: " + date(r, 1700 + static_cast<int>(r.below(300))) + "\n";
    if (r.chance(70)) out += "MP: " + std::string(r.pick(kPlace)) + "\n";
    if (r.chance(5)) out += "DV: \n";
    for (const std::uint32_t c : f.children) out += "CH: I" + std::to_string(c) + "\n";
    out += "END\n";
    flush();
  }
  for (std::size_t i = 1; i <= father.size(); ++i) {
    if (!r.chance(10)) continue;
    out += "PER\nID: I" + std::to_string(i) + "\n";
    if (r.chance(30)) out += "NS: Jr.\n";
    if (r.chance(50)) out += "NI: " + std::string(r.pick(kMale)) + "\n";
    if (r.chance(60)) out += "BU: " + date(r, 1750 + static_cast<int>(r.below(250))) + "\n";
    out += "END\n";
    flush();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool section = argc > 1 && std::string_view(argv[1]) == "--section";
  if (section) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: gen_kvr [--section] N [SEED]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  Rng r{seed};
  std::vector<std::uint32_t> father, mother;
  std::string out;
  out.reserve(1 << 20);
  auto line = [&out](std::string_view prefix, std::string_view value) {
    out += prefix;
    out += value;
    out += '\n';
  };
  for (long i = 1; i <= count; ++i) {
    const bool female = r.chance(50);
    const bool unknown = r.chance(2);
    const int born = 1700 + static_cast<int>(r.below(300));
    out += "REC\n";
    line("ID: I", std::to_string(i));
    line("FN: ", female ? r.pick(kFemale) : r.pick(kMale));
    line("MN: ", r.chance(30) ? std::string_view() : (female ? r.pick(kFemale) : r.pick(kMale)));
    line("SN: ", r.pick(kSurname));
    line("SX: ", unknown ? "U" : female ? "F" : "M");
    line("BD: ", r.chance(88) ? date(r, born) : "");
    line("BP: ", r.chance(92) ? r.pick(kPlace) : "");
    line("BN: ", r.chance(25) ? note(r) : "");
    const bool dead = born < 1940 && r.chance(85);
    line("DD: ", dead ? date(r, born + 1 + static_cast<int>(r.below(90))) : "");
    line("DP: ", dead && r.chance(85) ? r.pick(kPlace) : "");
    line("DN: ", dead && r.chance(25) ? note(r) : "");
    line("UP: ", dead && r.chance(75) ? r.pick(kPlace) : "");
    line("UN: ", dead && r.chance(20) ? note(r) : "");
    line("ED: ", r.chance(30) ? "Folkeskole og realeksamen" : "");
    line("OC: ", r.pick(kOccupation));
    line("RE: ", r.chance(60)   ? "Evangelisk-luthersk"
                 : r.chance(50) ? "Católica apostólica romana"
                                : "");
    line("GN: ", r.chance(33) ? note(r) : "");
    auto relative = [&](unsigned percent) {
      return i > 2 && r.chance(percent)
                 ? "I" + std::to_string(1 + r.below(static_cast<std::size_t>(i - 1)))
                 : std::string();
    };
    const std::string fa = relative(70);
    const std::string mo = relative(70);
    line("FA: ", fa);
    line("MO: ", mo);
    if (section) {
      father.push_back(fa.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(fa.substr(1))));
      mother.push_back(mo.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(mo.substr(1))));
    }
    line("SP: ", relative(55));
    out += "END\n";
    if (out.size() > (1 << 20) - 4096) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  out += "EOF\n";
  if (section) put_section(out, father, mother, seed);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
