// The page styles: a new style is its unit, its test and its line here.
#include "genlist/page_styles.h"

#include "genlist/classic_page.h"
#include "genlist/linked_page.h"

namespace genlist {

namespace {

template <class Style>
std::unique_ptr<PageWriter> make(const PageOptions& options) {
  return std::make_unique<Style>(options);
}

constexpr PageStyle kStyles[] = {
    {"", "", make<ClassicPage>},
    {"--linked",
     "      --linked      write the linked page instead: sorted by surname under an index,\n"
     "                    with places, and links to father, mother, spouse and children\n"
     "                    (sorted by the collation of LC_ALL, LC_COLLATE or LANG)\n",
     make<LinkedPage>},
};

}  // namespace

std::span<const PageStyle> page_styles() {
  return kStyles;
}

const PageStyle* page_style_of(std::string_view option) {
  for (const PageStyle& s : kStyles) {
    if (!s.option.empty() && s.option == option) return &s;
  }
  return nullptr;
}

}  // namespace genlist
