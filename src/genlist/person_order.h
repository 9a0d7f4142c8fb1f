// The order of people on the linked page: by surname, first and middle names, birth year and
// record number, people without a surname last.
#ifndef GENLIST_PERSON_ORDER_H
#define GENLIST_PERSON_ORDER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "genlist/collation.h"
#include "genlist/record_lines.h"
#include "genlist/record_table.h"

namespace genlist {

/// The year a date names: the first run of three or four digits standing alone, or 0.
int birth_year(std::string_view date);

/// People of one surname, who follow each other on the page.
struct SurnameGroup {
  std::uint32_t first;   ///< page position of the first of them
  std::uint32_t count;   ///< how many carry the surname
  std::uint32_t bucket;  ///< the index letter the surname comes under
};

/// Where every record stands on the page.
struct PersonOrder {
  std::vector<std::uint32_t> records;  ///< record numbers in page order
  std::vector<SurnameGroup> surnames;  ///< in page order; everyone after them has no surname
  std::size_t named = 0;               ///< how many people have a surname
};

/// The page order built record by record, in file order, then sorted once every record is in,
/// so that a writer can read each record once for all it takes of it.
class OrderBuilder {
 public:
  /// Ready for `count` records.
  explicit OrderBuilder(std::size_t count);
  OrderBuilder(const OrderBuilder&) = delete;
  OrderBuilder& operator=(const OrderBuilder&) = delete;
  ~OrderBuilder();
  /// The lines add() takes of a record: the names and the birth date.
  static constexpr LineSet kLines = {KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname,
                                     KvrLine::kBirthDate};
  /// Takes record n's lines, at least those of kLines.
  void add(std::size_t n, const RecordLines& r);
  /// The page order under `collation`, the names read as UTF-8 or not, as person_order() gives
  /// it; once, after every record is added.
  PersonOrder finish(const Collation& collation, bool utf8);

 private:
  struct Names;
  std::unique_ptr<Names> names_;
};

/// The page order of the table's records under `collation`, their text read as UTF-8 or not:
/// sorted by one 64-bit key a person where the ranks fit and fast_paths() allows, by the tuple
/// of ranks otherwise; the order is the same.
PersonOrder person_order(const RecordTable& table, const Collation& collation, bool utf8);

}  // namespace genlist

#endif  // GENLIST_PERSON_ORDER_H
