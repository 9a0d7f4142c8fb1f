// The page styles: a new style is its unit (a writer that names its option and help), its test,
// and its line here.
#include "genlist/page_styles.h"

#include "genlist/classic_page.h"
#include "genlist/linked_page.h"

namespace genlist {

namespace {

template <class Style>
std::unique_ptr<PageWriter> make(const PageOptions& options) {
  return std::make_unique<Style>(options);
}

// A style's entry, from what its writer says of itself.
template <class Style>
constexpr PageStyle style() {
  return {Style::kOption, Style::kHelp, make<Style>};
}

constexpr PageStyle kStyles[] = {
    style<ClassicPage>(),
    style<LinkedPage>(),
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
