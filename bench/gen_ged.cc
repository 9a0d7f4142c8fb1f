// Writes a realistic GEDCOM 5.5.1 file of N individuals to standard output, the same bytes for
// the same seed, for benchmarking the importer: UTF-8 names and places of six languages, people
// in families over several generations (FAM records with HUSB, WIFE and CHIL; FAMC and FAMS on
// the individuals), birth, death and burial events with dates of every common form, occupations,
// source citations, and notes inline or in NOTE records, long ones split with CONC and CONT
// lines as exports do. About 265 bytes per individual, FAM, NOTE and SOUR records included.
//
// Usage: gen_ged N [SEED]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "floor_io.h"
#include "rng.h"

namespace {

// Both forms of one surname, kept apart because some Polish and Greek surnames change with the
// bearer's sex. A person stores the index of the pair, so a brother and sister with the same index
// can be written as Kowalski and Kowalska.
struct Surname {
  std::string_view male, female;
};

// The names, places and trades of one language; a family keeps its language down the lines.
struct Culture {
  // Views into the constant arrays below, not copies. Those arrays have static storage, so a
  // Culture can be held by reference anywhere in the program.
  std::span<const std::string_view> male, female;
  std::span<const Surname> surnames;
  std::span<const std::string_view> places, occupations;
  std::string_view source;
};

// The surnames are drawn by the length of their table and stored by position, so adding, removing
// or moving an entry changes the bytes written for a given seed. The other tables are drawn from
// in the same way.
constexpr std::string_view kDaMale[] = {"Søren",  "Niels",  "Jens",   "Hans", "Peder", "Christian",
                                        "Jørgen", "Rasmus", "Anders", "Mads", "Bjørn", "Poul"};
constexpr std::string_view kDaFemale[] = {"Ane",   "Karen",  "Maren",   "Kirsten",
                                          "Mette", "Inger",  "Johanne", "Else",
                                          "Åse",   "Birthe", "Søs",     "Dorthe"};
constexpr Surname kDaSurname[] = {{"Jensen", "Jensen"},
                                  {"Nielsen", "Nielsen"},
                                  {"Sørensen", "Sørensen"},
                                  {"Pedersen", "Pedersen"},
                                  {"Kjær", "Kjær"},
                                  {"Østergaard", "Østergaard"},
                                  {"Mølgaard", "Mølgaard"},
                                  {"Jørgensen", "Jørgensen"},
                                  {"Christensen", "Christensen"},
                                  {"Bæk", "Bæk"}};
constexpr std::string_view kDaPlace[] = {
    "Ribe Domkirkesogn, Ribe, Danmark", "Sankt Nikolaj, København", "Århus Domsogn, Danmark",
    "Ærøskøbing, Svendborg Amt",        "Tønder, Danmark",          "Næstved, Præstø Amt"};
constexpr std::string_view kDaTrade[] = {"Landmand", "Husmand",    "Skibstømrer",
                                         "Smed",     "Skolelærer", "Tjenestepige"};

constexpr std::string_view kFrMale[] = {"Jean",    "Pierre",  "François", "Louis",
                                        "Jacques", "Étienne", "André",    "Michel",
                                        "Jérôme",  "René",    "Benoît",   "Aimé"};
constexpr std::string_view kFrFemale[] = {"Marie",     "Jeanne",  "Françoise", "Marguerite",
                                          "Anne",      "Cécile",  "Hélène",    "Élise",
                                          "Geneviève", "Thérèse", "Renée",     "Joséphine"};
constexpr Surname kFrSurname[] = {{"Martin", "Martin"},     {"Dubois", "Dubois"},
                                  {"Lefèvre", "Lefèvre"},   {"Moreau", "Moreau"},
                                  {"Girard", "Girard"},     {"Lemaître", "Lemaître"},
                                  {"Fournier", "Fournier"}, {"Duchêne", "Duchêne"},
                                  {"Bézier", "Bézier"},     {"Mercier", "Mercier"}};
constexpr std::string_view kFrPlace[] = {"Lille, Nord, France",  "Besançon, Doubs, France",
                                         "Nîmes, Gard, France",  "Orléans, Loiret",
                                         "Saint-Étienne, Loire", "Genève, Suisse"};
constexpr std::string_view kFrTrade[] = {"Cultivateur", "Cordonnier", "Boulanger",
                                         "Tisserand",   "Journalier", "Institutrice"};

constexpr std::string_view kDeMale[] = {"Johann", "Friedrich", "Heinrich", "Wilhelm",
                                        "Karl",   "Georg",     "Jürgen",   "Günther",
                                        "Ludwig", "Matthäus",  "Ernst",    "Otto"};
constexpr std::string_view kDeFemale[] = {"Anna",   "Maria",      "Elisabeth", "Margarethe",
                                          "Käthe",  "Sophie",     "Dorothea",  "Gertrud",
                                          "Hedwig", "Lieselotte", "Ursula",    "Bärbel"};
constexpr Surname kDeSurname[] = {
    {"Müller", "Müller"}, {"Schmidt", "Schmidt"}, {"Weiß", "Weiß"}, {"Schäfer", "Schäfer"},
    {"Krüger", "Krüger"}, {"Köhler", "Köhler"},   {"Groß", "Groß"}, {"Hoffmann", "Hoffmann"},
    {"Wagner", "Wagner"}, {"Fischer", "Fischer"}};
constexpr std::string_view kDePlace[] = {"München, Bayern",         "Köln, Rheinprovinz, Preußen",
                                         "Nürnberg, Mittelfranken", "Lübeck, Deutschland",
                                         "Düsseldorf, Rheinland",   "Görlitz, Sachsen"};
constexpr std::string_view kDeTrade[] = {"Bauer",  "Schmied",    "Bäcker",
                                         "Müller", "Tagelöhner", "Schneiderin"};

constexpr std::string_view kEsMale[] = {"José",      "Juan",  "Antonio", "Manuel",
                                        "Francisco", "Ángel", "Jesús",   "Ramón",
                                        "Nuño",      "Íñigo", "Andrés",  "Joaquín"};
constexpr std::string_view kEsFemale[] = {"María",  "Carmen", "Dolores",    "Josefa",
                                          "Isabel", "Begoña", "Concepción", "Mercedes",
                                          "Pilar",  "Inés",   "Rocío",      "María José"};
constexpr Surname kEsSurname[] = {{"Núñez", "Núñez"},         {"García", "García"},
                                  {"Fernández", "Fernández"}, {"Martínez", "Martínez"},
                                  {"López", "López"},         {"Sánchez", "Sánchez"},
                                  {"Jiménez", "Jiménez"},     {"Muñoz", "Muñoz"},
                                  {"Álvarez", "Álvarez"},     {"Ibáñez", "Ibáñez"}};
constexpr std::string_view kEsPlace[] = {"Sevilla, Andalucía, España", "Cádiz, España",
                                         "Logroño, La Rioja",          "Córdoba, Andalucía",
                                         "A Coruña, Galicia",          "León, España"};
constexpr std::string_view kEsTrade[] = {"Labrador", "Marinero",  "Pescador",
                                         "Zapatero", "Jornalero", "Costurera"};

constexpr std::string_view kPlMale[] = {"Jan",     "Józef",     "Stanisław", "Andrzej",
                                        "Tadeusz", "Władysław", "Kazimierz", "Zbigniew",
                                        "Łukasz",  "Wojciech",  "Grzegorz",  "Piotr"};
constexpr std::string_view kPlFemale[] = {"Maria",      "Anna",     "Zofia",     "Jadwiga",
                                          "Małgorzata", "Elżbieta", "Halina",    "Krystyna",
                                          "Bożena",     "Wanda",    "Agnieszka", "Józefa"};
// Names such as Nowak that do not vary repeat the same form twice, so the writer can pick by sex
// without a special case.
constexpr Surname kPlSurname[] = {{"Kowalski", "Kowalska"},   {"Wiśniewski", "Wiśniewska"},
                                  {"Nowak", "Nowak"},         {"Wójcik", "Wójcik"},
                                  {"Kamiński", "Kamińska"},   {"Zieliński", "Zielińska"},
                                  {"Dąbrowski", "Dąbrowska"}, {"Woźniak", "Woźniak"},
                                  {"Szymański", "Szymańska"}, {"Kozłowski", "Kozłowska"}};
constexpr std::string_view kPlPlace[] = {"Kraków, Małopolska",   "Łódź, Polska",
                                         "Poznań, Wielkopolska", "Gdańsk, Pomorze",
                                         "Wrocław, Dolny Śląsk", "Częstochowa, Polska"};
constexpr std::string_view kPlTrade[] = {"Rolnik",  "Kowal",      "Szewc",
                                         "Młynarz", "Nauczyciel", "Służąca"};

constexpr std::string_view kElMale[] = {"Γεώργιος",  "Ιωάννης",    "Κωνσταντίνος", "Δημήτριος",
                                        "Νικόλαος",  "Παναγιώτης", "Βασίλειος",    "Χρήστος",
                                        "Αθανάσιος", "Μιχαήλ",     "Σπυρίδων",     "Ευάγγελος"};
constexpr std::string_view kElFemale[] = {"Μαρία",     "Ελένη",     "Αικατερίνη", "Βασιλική",
                                          "Σοφία",     "Αγγελική",  "Γεωργία",    "Δέσποινα",
                                          "Παρασκευή", "Ευαγγελία", "Ειρήνη",     "Αναστασία"};
constexpr Surname kElSurname[] = {{"Παπαδόπουλος", "Παπαδοπούλου"}, {"Οικονόμου", "Οικονόμου"},
                                  {"Γεωργίου", "Γεωργίου"},         {"Βλάχος", "Βλάχου"},
                                  {"Μαυρίδης", "Μαυρίδου"},         {"Καραγιάννης", "Καραγιάννη"},
                                  {"Δημητρίου", "Δημητρίου"},       {"Αντωνίου", "Αντωνίου"},
                                  {"Νικολάου", "Νικολάου"},         {"Ζαχαρίου", "Ζαχαρίου"}};
constexpr std::string_view kElPlace[] = {"Αθήνα, Αττική, Ελλάδα", "Θεσσαλονίκη, Μακεδονία",
                                         "Πάτρα, Αχαΐα",          "Ηράκλειο, Κρήτη",
                                         "Ιωάννινα, Ήπειρος",     "Βόλος, Μαγνησία"};
constexpr std::string_view kElTrade[] = {"Γεωργός",  "Ψαράς",  "Έμπορος",
                                         "Δάσκαλος", "Ράφτης", "Ναυτικός"};

// The position in this table is what Person::culture holds, and position plus one is the number of
// the SOUR record that main writes for it. The Danish entry, at 0, is therefore cited as @S1@.
constexpr Culture kCultures[] = {
    {kDaMale, kDaFemale, kDaSurname, kDaPlace, kDaTrade, "Kirkebog for Ribe Domkirkesogn"},
    {kFrMale, kFrFemale, kFrSurname, kFrPlace, kFrTrade, "Registres paroissiaux de Lille"},
    {kDeMale, kDeFemale, kDeSurname, kDePlace, kDeTrade, "Kirchenbuch St. Lorenz, Nürnberg"},
    {kEsMale, kEsFemale, kEsSurname, kEsPlace, kEsTrade, "Libro de bautismos, Santa Ana"},
    {kPlMale, kPlFemale, kPlSurname, kPlPlace, kPlTrade, "Księgi metrykalne, Kraków"},
    {kElMale, kElFemale, kElSurname, kElPlace, kElTrade, "Ληξιαρχικά βιβλία Αθηνών"}};
constexpr std::size_t kCultureCount = std::size(kCultures);

constexpr std::string_view kMonth[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Mixes ASCII words with words that hold or begin with multibyte characters, so that long notes
// give the CONC splitting in Out::text characters it must not cut in two.
constexpr std::string_view kNoteWords[] = {
    "baptised",  "in",       "the",    "parish", "church",  "of",          "Sankt",       "Nikolaj",
    "witnesses", "were",     "his",    "uncle",  "and",     "aunt",        "emigrated",   "to",
    "America",   "with",     "family", "record", "damaged", "date",        "uncertain",   "según",
    "el",        "registro", "civil",  "née",    "wg",      "księgi",      "metrykalnej", "farm",
    "named",     "Øvre",     "Gård",   "after",  "war",     "Kirchenbuch", "getauft",     "témoins",
    "présents",  "συζύγου",  "ενορία", "census", "1880",    "lived",       "at",          "Mølle"};

// Planned before anything is written, so that each INDI can name the families it is a child
// and a spouse in, and each FAM its children.
struct Person {
  // The family this person is a child in; make_plan sets it at creation, and founders keep 0.
  std::uint32_t famc = 0;  // family number, 0 for none
  // Room for two marriages, filled in order by add_spouse; 0 marks a free slot.
  std::uint32_t fams[2] = {0, 0};
  std::int16_t born = 0;
  // Index into kCultures. This and the surname index are narrowed to eight bits in new_person, so
  // neither table may grow beyond 256 entries.
  std::uint8_t culture = 0;
  // Index into the surname table of this person's own culture; it means nothing without `culture`.
  std::uint8_t surname = 0;
  // Decides the given names, the surname form and which pool the person marries from. The SEX line
  // follows it too, except for the few written as U.
  bool female = false;
};

// A family without a husband or without a wife is allowed, but make_plan never makes one that
// lacks both.
struct Family {
  std::uint32_t husband = 0, wife = 0;  // person numbers, 0 for none
  // The children are the people numbered first_child to first_child + children - 1, so no list is
  // stored. This holds because make_plan creates them one after another with no other person in
  // between. With no children, first_child is set but names nobody of this family.
  std::uint32_t first_child = 0, children = 0;
  std::int16_t married = 0;
};

// Entry 0 of both vectors is a placeholder, which lets 0 mean "none" in every link between people
// and families. Loops over the plan therefore start at 1.
struct Plan {
  std::vector<Person> people{1};  // numbered from 1
  std::vector<Family> families{1};
};

// Fills the first free slot. A third marriage would overwrite the second, so make_plan must not
// put a person with both slots used back into a pool.
void add_spouse(Person& p, std::uint32_t family) {
  p.fams[p.fams[0] == 0 ? 0 : 1] = family;
}

// Appends a person and returns its number. It does not check the planned count; callers test
// plan.people.size() first, which also keeps the vector within the space make_plan reserved.
std::uint32_t new_person(Plan& plan, bool female, std::size_t culture, std::size_t surname,
                         int born, std::uint32_t famc = 0) {
  Person p;
  p.female = female;
  p.culture = static_cast<std::uint8_t>(culture);
  p.surname = static_cast<std::uint8_t>(surname);
  p.born = static_cast<std::int16_t>(born);
  p.famc = famc;
  plan.people.push_back(p);
  return static_cast<std::uint32_t>(plan.people.size() - 1);
}

// Takes an unmarried person from the pool born within ten years of `born`, trying a few at
// random; 0 when none was found.
std::uint32_t take_from_pool(std::vector<std::uint32_t>& pool, const Plan& plan, Rng& r, int born) {
  // At most six draws, so a large pool with nobody of a fitting age costs little; the caller then
  // makes a new founder instead. The same person may be drawn more than once.
  for (int tries = 0; tries < 6 && !pool.empty(); ++tries) {
    const std::size_t at = r.below(pool.size());
    const std::uint32_t id = pool[at];
    // A `born` of 0 accepts any age; otherwise ten years either way is included, so 1700 accepts
    // 1690 to 1710.
    if (born == 0 || std::abs(plan.people[id].born - born) <= 10) {
      // The last entry takes the place of the one removed, which avoids shifting the rest. The
      // order of a pool carries no meaning, as draws from it are random.
      pool[at] = pool.back();
      pool.pop_back();
      return id;
    }
  }
  return 0;
}

// Founders without parents marry, and their children marry other people's children, so that
// most individuals have parents and a spouse, as in a well-researched tree.
Plan make_plan(std::size_t count, Rng& r) {
  Plan plan;
  // One more than the count, for the placeholder at 0. The size checks below keep to this, so
  // references into `people` stay valid while people are added.
  plan.people.reserve(count + 1);
  std::vector<std::uint32_t> men, women;
  // One family per pass, until exactly `count` people exist. A pass may add nobody, when both
  // spouses come from the pools and there are no children, so the loop counts people and not
  // families. A count of 0 gives an empty plan.
  while (plan.people.size() <= count) {
    // The number this family will have once it is pushed at the end of the pass. Spouses and
    // children are linked to it before then, so nothing else may be added to `families` in
    // between.
    const auto f = static_cast<std::uint32_t>(plan.families.size());
    Family fam;
    const bool has_husband = !r.chance(4);
    // Without a husband there must be a wife, so the second draw is made only when there is a
    // husband. This is what guarantees that `head` below is a real person.
    const bool has_wife = !has_husband || !r.chance(3);
    std::uint32_t husband = 0, wife = 0;
    if (has_husband) {
      // The husband is chosen first and from any year; the wife's age is then fitted to his. When
      // the draw or the pool fails, he becomes a founder born from 1650 to 1909.
      husband = r.chance(85) ? take_from_pool(men, plan, r, 0) : 0;
      if (husband == 0) {
        // Each draw in a statement of its own: the order of a call's arguments is the
        // compiler's choice, and the bytes for a seed must not depend on it.
        const int born = 1650 + r.below(260);
        const std::size_t culture = r.below(kCultureCount);
        husband =
            new_person(plan, false, culture, r.below(kCultures[culture].surnames.size()), born);
      }
    }
    // A new husband may have been the last person allowed. The family then stays without a wife,
    // so that the count is not exceeded.
    if (has_wife && plan.people.size() <= count) {
      const int near = husband != 0 ? plan.people[husband].born : 0;
      wife = r.chance(85) ? take_from_pool(women, plan, r, near) : 0;
      if (wife == 0) {
        // A new wife mostly shares her husband's language. Otherwise it is drawn from all of them,
        // which may still give his.
        const std::size_t culture =
            husband != 0 && r.chance(90) ? plan.people[husband].culture : r.below(kCultureCount);
        // From eight years older than the husband to five years younger: for a husband born in
        // 1700, from 1692 to 1705.
        const int born = near != 0 ? near - 8 + r.below(14) : 1650 + r.below(260);
        wife = new_person(plan, true, culture, r.below(kCultures[culture].surnames.size()), born);
      }
    }
    fam.husband = husband;
    fam.wife = wife;
    // The children take their language and surname from the husband, or from the wife when there
    // is no husband, so a surname normally passes down the male line.
    const Person& head = plan.people[husband != 0 ? husband : wife];
    int older = head.born;
    if (husband != 0 && wife != 0) older = std::max(older, int{plan.people[wife].born});
    // Counted from the younger spouse, so that both are at least 19. With births in 1700 and 1705
    // the marriage falls between 1724 and 1737.
    fam.married = static_cast<std::int16_t>(older + 19 + r.below(14));
    for (const std::uint32_t spouse : {husband, wife}) {
      if (spouse == 0) continue;
      // The link is made before the test below, so an empty second slot there means that this was
      // the person's first marriage. That test keeps anyone from marrying a third time.
      add_spouse(plan.people[spouse], f);
      // A widow or widower marries again now and then.
      if (plan.people[spouse].fams[1] == 0 && r.chance(6)) {
        (plan.people[spouse].female ? women : men).push_back(spouse);
      }
    }
    // Percentages for 0 to 7 children, adding up to 100 to match the roll. Each step takes off the
    // weight passed over: a roll of 30 becomes 20 after the first, 5 after the second, and 5 is
    // below 22, so there are two children. The bound on `children` stops the walk at the last
    // entry.
    static constexpr unsigned kChildWeights[] = {10, 15, 22, 20, 14, 9, 6, 4};
    unsigned roll = static_cast<unsigned>(r.below(std::size_t{100}));
    unsigned children = 0;
    while (children + 1 < std::size(kChildWeights) && roll >= kChildWeights[children]) {
      roll -= kChildWeights[children++];
    }
    // The number the next new person will get. It has to be read after the spouses exist and
    // before the first child does.
    fam.first_child = static_cast<std::uint32_t>(plan.people.size());
    const std::uint8_t culture = head.culture, surname = head.surname;
    int born = fam.married + 1 + r.below(2);
    // Stops early when the planned count is reached or a birth would fall after 2024, so a family
    // can end up with fewer children than were rolled, or none.
    for (unsigned c = 0; c < children && plan.people.size() <= count && born <= 2024; ++c) {
      const bool female = r.chance(49);
      const std::uint32_t id = new_person(plan, female, culture, surname, born, f);
      // Some children stay out of the pools and never marry, as do all born from 2000 on. The rest
      // wait for a later pass to take them as husband or wife.
      if (born < 2000 && r.chance(75)) (female ? women : men).push_back(id);
      ++fam.children;
      // Brothers and sisters are born one to four years apart, in rising order of their numbers.
      born += 1 + r.below(4);
    }
    plan.families.push_back(fam);
  }
  return plan;
}

// Collects lines in memory and passes them to standard output in blocks of about 1 MiB. There is
// no destructor that writes, so the caller must call flush at the end or lose the lines still
// held.
class Out {
 public:
  // The buffer passes the threshold by part of one line before it is flushed; the extra 64 KiB
  // takes that line without a reallocation.
  Out() { buf_.reserve(kFlushAt + 65536); }
  // The level is written as a single digit, so it must be 0 to 9. An empty value leaves out the
  // delimiter too, giving "1 BIRT" with no space after it. The value is not split or checked here:
  // text that may be long or hold line feeds must go through text().
  void line(int level, std::string_view tag, std::string_view value = {}) {
    buf_ += static_cast<char>('0' + level);
    buf_ += ' ';
    buf_ += tag;
    if (!value.empty()) {
      buf_ += ' ';
      buf_ += value;
    }
    buf_ += '\n';
    if (buf_.size() >= kFlushAt) flush();
  }
  // In a record's first line the identifier stands before the tag, as in "0 @I7@ INDI", so both
  // are passed to line() together as its tag.
  void record(std::string_view kind, char letter, std::size_t number, std::string_view value = {}) {
    line(0, xref(letter, number) + " " + std::string(kind), value);
  }
  static std::string xref(char letter, std::size_t number) {
    return "@" + std::string(1, letter) + std::to_string(number) + "@";
  }
  // Writes a text value as exports do: each paragraph on its own line (the first on `tag`'s
  // line, the others on CONT lines), each line cut into CONC lines where it is too long, never
  // beside a space (readers trim values) nor inside a character.
  void text(int level, std::string_view tag, std::string_view value) {
    bool first = true;
    while (true) {
      // With no line feed left, the paragraph is all that remains and the loop ends after it. An
      // empty paragraph still gets its line, a bare CONT, which keeps blank lines in a note.
      const std::size_t nl = value.find('\n');
      std::string_view para = value.substr(0, nl);
      std::string_view this_tag = first ? tag : "CONT";
      int this_level = first ? level : level + 1;
      // Being longer than the width also keeps para[cut] inside the paragraph below. The width is
      // taken again on each turn, as the tag changes to CONC after the first piece.
      while (para.size() > width(this_tag)) {
        std::size_t cut = width(this_tag);
        // Moves the cut back until it falls inside a word and between two characters. If
        // "emigrated to" had to be cut at 10, the cut would move to 8, giving "emigrate" and "d
        // to". Stopping at 1 means that every piece takes at least one byte, so the outer loop
        // ends.
        while (cut > 1 &&
               (is_continuation(para[cut]) || para[cut] == ' ' || para[cut - 1] == ' ')) {
          --cut;
        }
        line(this_level, this_tag, para.substr(0, cut));
        para.remove_prefix(cut);
        this_tag = "CONC";
        // CONC and CONT stand one level below the line they continue, and CONC after a CONT stays
        // at that same level rather than going deeper.
        this_level = level + 1;
      }
      line(this_level, this_tag, para);
      first = false;
      if (nl == std::string_view::npos) break;
      value.remove_prefix(nl + 1);
    }
  }
  // Empties the buffer whether or not the write succeeded; false means standard output took fewer
  // bytes than were held.
  bool flush() {
    const bool ok = std::fwrite(buf_.data(), 1, buf_.size(), stdout) == buf_.size();
    buf_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  // Values are cut at 240 bytes, or fewer after a long record line start, so that no line
  // (level, tag, delimiters and line feed included) is longer than the 255 allowed.
  static std::size_t width(std::string_view tag) {
    // The 1 is the line feed and the 3 are the level digit and two spaces. A plain NOTE gets the
    // full 240, while "@N123456@ NOTE", at 14 bytes, gets 237. The tag must stay well under 251
    // bytes, since the subtraction is unsigned.
    return std::min<std::size_t>(240, 255 - 1 - 3 - tag.size());
  }
  // True for the second and later bytes of a UTF-8 character, which have the form 10xxxxxx. For
  // "ø", bytes C3 B8, a cut before C3 is allowed and one before B8 is not.
  static bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
  std::string buf_;
};

std::string day_month_year(Rng& r, int year) {
  // The month is drawn before the day, each in a statement of its own, so that the bytes for a
  // seed do not depend on the order a compiler evaluates operands in.
  const std::string_view month = r.pick(kMonth);
  // Up to 28, so that the day exists in every month, February included.
  const int day = 1 + r.below(28);
  return std::to_string(day) + " " + std::string(month) + " " + std::to_string(year);
}

// The forms real trees hold, most often a full date.
std::string date(Rng& r, int year) {
  const std::string y = std::to_string(year);
  // One roll against rising limits, so each form's share is the gap to the limit before it: 70
  // percent full dates, 9 month and year, 9 the year alone, 6 ABT, and so on down to 1 for EST.
  const int roll = r.below(100);
  if (roll < 70) return day_month_year(r, year);
  if (roll < 79) return std::string(r.pick(kMonth)) + " " + y;
  if (roll < 88) return y;
  if (roll < 94) return "ABT " + y;
  if (roll < 96) return "BEF " + y;
  if (roll < 97) return "AFT " + y;
  // The second year is one to four after the first, so the range is never empty or reversed.
  if (roll < 99) return "BET " + y + " AND " + std::to_string(year + 1 + r.below(4));
  return "EST " + y;
}

// Strings random words together until the text has at least `target` bytes. The last word and the
// full stop can take it past that, so the target is a minimum and not a limit.
std::string sentence_run(Rng& r, std::size_t target) {
  std::string n;
  bool capital = true;
  while (n.size() < target) {
    if (!n.empty()) n += ' ';
    std::string w(r.pick(kNoteWords));
    // Only a first letter from a to z is raised. A word beginning with a multibyte character keeps
    // its case, since changing its first byte alone would break the character.
    if (capital && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    n += w;
    // One draw both ends the sentence after this word and makes the next word start with a
    // capital.
    capital = r.chance(12);
    if (capital) n += '.';
  }
  n += '.';
  return n;
}

// Mostly a sentence or two; now and then several paragraphs long enough to need CONC lines.
std::string note(Rng& r, bool long_note) {
  // From 20 bytes upward to about 130, and never with a line feed, so a short note fits on a
  // single line.
  if (!long_note) return sentence_run(r, 20 + r.below(std::size_t{110}));
  std::string n = sentence_run(r, 200 + r.below(std::size_t{350}));
  for (int p = r.below(3); p > 0; --p) {
    // Two line feeds leave an empty paragraph between the others, which Out::text writes as a CONT
    // line without a value.
    n += r.chance(30) ? "\n\n" : "\n";
    n += sentence_run(r, 40 + r.below(std::size_t{200}));
  }
  return n;
}

std::string given_names(Rng& r, const Culture& c, bool female) {
  const auto list = female ? c.female : c.male;
  std::string g(r.pick(list));
  if (r.chance(45)) {
    const std::string_view middle = r.pick(list);
    // Both names come from the same list, so the same one can be drawn twice; it is then written
    // once.
    if (middle != g) {
      g += ' ';
      g += middle;
    }
  }
  return g;
}

// Writes the event's own line and, by chance, its date and place one level below. Either or both
// may be missing. A caller may add further level 2 lines straight afterwards, and they belong to
// this event because they follow it.
void event(Out& out, Rng& r, std::string_view tag, int year, const Culture& c,
           unsigned date_percent, unsigned place_percent) {
  out.line(1, tag);
  if (r.chance(date_percent)) out.line(2, "DATE", date(r, year));
  if (r.chance(place_percent)) out.line(2, "PLAC", r.pick(c.places));
}

// Writes the records of a finished plan. All its methods draw from the one generator, so the order
// in which they are called, and the order of draws within them, is part of what fixes the bytes
// for a seed.
struct Writer {
  Out& out;
  Rng& r;
  // Rises as individuals are written, and main then writes that many NOTE records. All individuals
  // must therefore come before the notes.
  std::size_t notes = 0;  // NOTE records referred to so far

  void individual(const Plan& plan, std::size_t id) {
    const Person& p = plan.people[id];
    const Culture& c = kCultures[p.culture];
    out.record("INDI", 'I', id);
    const std::string given = given_names(r, c, p.female);
    if (r.chance(2)) {
      // A person of unknown surname: the slashes stay but hold nothing, and there is no SURN line.
      out.line(1, "NAME", given + " //");
      out.line(2, "GIVN", given);
    } else {
      const Surname& s = c.surnames[p.surname];
      const std::string_view surname = p.female ? s.female : s.male;
      out.line(1, "NAME", given + " /" + std::string(surname) + "/");
      out.line(2, "GIVN", given);
      out.line(2, "SURN", surname);
    }
    // U changes this line alone; the names and the place as husband or wife still follow the
    // planned sex.
    out.line(1, "SEX", r.chance(1) ? "U" : p.female ? "F" : "M");
    // Without a BIRT event the planned year goes unwritten, but it still governs the death, burial
    // and occupation below.
    if (r.chance(90)) {
      event(out, r, "BIRT", p.born, c, 95, 70);
      if (r.chance(8)) {
        // Level 2 puts the citation under the BIRT event just written, and PAGE at level 3 under
        // the citation. The number matches the SOUR records main writes at the end.
        out.line(2, "SOUR", Out::xref('S', p.culture + 1));
        out.line(3, "PAGE", "Folio " + std::to_string(1 + r.below(400)));
      }
      if (r.chance(3)) out.text(2, "NOTE", note(r, false));
    }
    // Of those born before 1930, 92 percent get a death; of those born from 1930 to 1989, 25
    // percent; those born later get none.
    const bool dead = p.born < 1930 ? r.chance(92) : p.born < 1990 && r.chance(25);
    if (dead) {
      // One to 90 years after birth, but no later than 2024: someone born in 1985 with 60 years
      // drawn would reach 2045 and is given 2024. The burial below uses the same year.
      const int died = std::min(2024, p.born + 1 + r.below(90));
      if (r.chance(8)) {
        // States that the person died when neither date nor place is given.
        out.line(1, "DEAT", "Y");
      } else {
        event(out, r, "DEAT", died, c, 90, 65);
      }
      if (r.chance(30)) event(out, r, "BURI", died, c, 50, 85);
    }
    if (p.born < 1995 && r.chance(33)) out.line(1, "OCCU", r.pick(c.occupations));
    if (r.chance(11)) out.text(1, "NOTE", note(r, r.chance(20)));
    // Raised before use, so the first reference is N1. Each reference has a number of its own, and
    // no two people share a NOTE record.
    if (r.chance(3)) out.line(1, "NOTE", Out::xref('N', ++notes));
    if (p.famc != 0) out.line(1, "FAMC", Out::xref('F', p.famc));
    // A zero is an unused marriage slot.
    for (const std::uint32_t f : p.fams) {
      if (f != 0) out.line(1, "FAMS", Out::xref('F', f));
    }
  }

  void family(const Plan& plan, std::size_t id) {
    const Family& f = plan.families[id];
    out.record("FAM", 'F', id);
    if (f.husband != 0) out.line(1, "HUSB", Out::xref('I', f.husband));
    if (f.wife != 0) out.line(1, "WIFE", Out::xref('I', f.wife));
    // Relies on the children having consecutive numbers, which also lists them in order of birth.
    for (std::uint32_t c = 0; c < f.children; ++c) {
      out.line(1, "CHIL", Out::xref('I', f.first_child + c));
    }
    // A marriage event needs both spouses, and even then a quarter of the couples get none. Its
    // place comes from the husband's language.
    if (f.husband != 0 && f.wife != 0 && r.chance(75)) {
      const Person& head = plan.people[f.husband];
      event(out, r, "MARR", f.married, kCultures[head.culture], 85, 70);
    }
  }
};

}  // namespace

// A count of 0 is accepted and gives a file with the header, the source records and the trailer
// but no people. The seed is 1 unless given.
int main(int argc, char** argv) {
  unsigned long long count = 0, seed = 1;
  if (argc < 2 || argc > 3 || !floor_io::parse_size(argv[1], count) ||
      (argc == 3 && !floor_io::parse_size(argv[2], seed))) {
    std::fprintf(stderr, "usage: gen_ged N [SEED]\n");
    return 2;
  }
  Rng plan_rng{seed};
  const Plan plan = make_plan(static_cast<std::size_t>(count), plan_rng);
  // The text draws from a generator of its own, so a change in what is written about people does
  // not change who is related to whom for the same seed.
  Rng r{seed ^ 0x5eedULL};
  Out out;
  out.line(0, "HEAD");
  out.line(1, "SOUR", "GEN_GED");
  out.line(2, "NAME", "genlist benchmark data");
  out.line(2, "VERS", "1.0");
  // A fixed date instead of today's, since the same seed must give the same bytes on any day.
  out.line(1, "DATE", "1 JAN 2026");
  out.line(1, "SUBM", "@U1@");
  out.line(1, "FILE", "family.ged");
  out.line(1, "GEDC");
  out.line(2, "VERS", "5.5.1");
  out.line(2, "FORM", "LINEAGE-LINKED");
  out.line(1, "CHAR", "UTF-8");
  out.record("SUBM", 'U', 1);
  out.line(1, "NAME", "Benchmark data");
  Writer w{out, r};
  // Families can follow individuals, although individuals already refer to them, because the plan
  // fixed every number beforehand.
  for (std::size_t i = 1; i < plan.people.size(); ++i) w.individual(plan, i);
  for (std::size_t f = 1; f < plan.families.size(); ++f) w.family(plan, f);
  // The count is known only now that all individuals are written; each number handed out gets its
  // record here, so no reference is left without one.
  for (std::size_t n = 1; n <= w.notes; ++n) {
    // The identifier goes in as part of the tag, so the note's text begins on the record's own
    // line and the width allows for the longer start.
    out.text(0, Out::xref('N', n) + " NOTE", note(r, r.chance(60)));
  }
  for (std::size_t s = 0; s < kCultureCount; ++s) {
    out.record("SOUR", 'S', s + 1);
    out.line(1, "TITL", kCultures[s].source);
  }
  out.line(0, "TRLR");
  // Writes what is left in the buffer, then what the C library still holds. The exit status is 0
  // only when both succeed.
  return out.flush() && std::fflush(stdout) == 0 ? 0 : 1;
}
