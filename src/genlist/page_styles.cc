// The page styles: a new style is its unit (a writer that names its option and help), its test,
// and its line here.
#include "genlist/page_styles.h"

#include "genlist/classic_page.h"
#include "genlist/linked_page.h"
#include "genlist/site_page.h"

namespace genlist {

namespace {

template <class Style>
std::unique_ptr<PageWriter> make(const PageOptions& options) {
  return std::make_unique<Style>(options);
}

// Where a style's output goes: what its writer says, else the page's file.
template <class Style>
std::unique_ptr<PageSink> sink(const std::string& name) {
  if constexpr (requires { Style::make_sink(name); }) {
    return Style::make_sink(name);
  } else {
    return std::make_unique<PageFile>(name);
  }
}

// A style's entry, from what its writer says of itself.
template <class Style>
constexpr PageStyle style() {
  std::string_view synopsis = Style::kOption;
  std::string_view name_needed;
  if constexpr (requires { Style::kNameNeeded; }) {
    synopsis = Style::kSynopsis;
    name_needed = Style::kNameNeeded;
  }
  return {Style::kOption, Style::kHelp, synopsis, make<Style>, sink<Style>, name_needed};
}

constexpr PageStyle kStyles[] = {
    style<ClassicPage>(),
    style<LinkedPage>(),
    style<SitePage>(),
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
