// Whether an existing file looks like a page.
#include "genlist/page_lead.h"

namespace genlist {

namespace {

// Whether `text` begins with `word`, ASCII letters in any case.
bool starts_without_case(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

bool looks_like_page(std::string_view lead) {
  if (lead.empty()) return true;
  if (lead.starts_with("\xEF\xBB\xBF")) lead.remove_prefix(3);
  const std::size_t text = lead.find_first_not_of(" \t\r\n");
  if (text == std::string_view::npos) return false;
  lead.remove_prefix(text);
  return starts_without_case(lead, "<html") || starts_without_case(lead, "<!doctype html");
}

}  // namespace genlist
