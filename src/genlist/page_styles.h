// The page styles the command line chooses from, each the writer of a unit of its own: the one
// place that knows them all.
#ifndef GENLIST_PAGE_STYLES_H
#define GENLIST_PAGE_STYLES_H

#include <memory>
#include <span>
#include <string_view>

#include "genlist/page_writer.h"

namespace genlist {

/// One page style.
struct PageStyle {
  std::string_view option;  ///< the option that chooses it; empty for the default style
  std::string_view help;    ///< its lines of the usage text, each ending in a line feed
  /// Makes its writer.
  std::unique_ptr<PageWriter> (*make)(const PageOptions& options);
};

/// Every style, the default first.
std::span<const PageStyle> page_styles();

/// The style the option `option` chooses, or null for an option that chooses none.
const PageStyle* page_style_of(std::string_view option);

}  // namespace genlist

#endif  // GENLIST_PAGE_STYLES_H
