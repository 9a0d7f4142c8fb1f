// The page styles the command line chooses from, each the writer of a unit of its own: the one
// place that knows them all.
#ifndef GENLIST_PAGE_STYLES_H
#define GENLIST_PAGE_STYLES_H

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "genlist/page_sink.h"
#include "genlist/page_writer.h"

namespace genlist {

/// One page style.
struct PageStyle {
  std::string_view option;    ///< the option that chooses it; empty for the default style
  std::string_view help;      ///< its lines of the usage text, each ending in a line feed
  std::string_view synopsis;  ///< how the usage line shows it: the option, with what follows
  /// Makes its writer.
  std::unique_ptr<PageWriter> (*make)(const PageOptions& options);
  /// Makes where its output named `name` goes: the page's file, or the site's directory.
  std::unique_ptr<PageSink> (*sink)(const std::string& name);
  /// The usage error when the command line names no output or several; empty where the default
  /// name stands in.
  std::string_view name_needed;
};

/// Every style, the default first.
std::span<const PageStyle> page_styles();

/// The style the option `option` chooses, or null for an option that chooses none.
const PageStyle* page_style_of(std::string_view option);

}  // namespace genlist

#endif  // GENLIST_PAGE_STYLES_H
