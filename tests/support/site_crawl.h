// A site's files read back as a browser follows them, for the tests and the fuzz target: each
// link's file and anchor found, each person's entry counted.
#ifndef GENLIST_TESTS_SUPPORT_SITE_CRAWL_H
#define GENLIST_TESTS_SUPPORT_SITE_CRAWL_H

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace genlist::test {

/// What crawl_site() found.
struct SiteCrawl {
  std::map<std::string, std::string> entry_page;  ///< each entry's id, with the page it is on
  std::size_t entries = 0;                        ///< every `<p id=` of the site
  std::vector<std::string> faults;                ///< each broken promise, said
};

/// How many times `what` occurs in `bytes`.
inline std::size_t count_of(std::string_view bytes, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(what); at != std::string_view::npos;
       at = bytes.find(what, at + 1)) {
    ++n;
  }
  return n;
}

/// The values of every `attribute="..."` in `html`.
inline std::vector<std::string_view> attribute_values(std::string_view html,
                                                      std::string_view attribute) {
  std::vector<std::string_view> out;
  const std::string lead = " " + std::string(attribute) + "=\"";
  for (std::size_t at = html.find(lead); at != std::string_view::npos;
       at = html.find(lead, at + 1)) {
    const std::size_t begin = at + lead.size();
    const std::size_t end = html.find('"', begin);
    if (end == std::string_view::npos) break;
    out.push_back(html.substr(begin, end - begin));
  }
  return out;
}

/// Crawls `files` (by name) with `copies` beside them: every href and src names a file of the
/// site and, after '#', an id on it; every page but index.html links to it; no two entries have
/// one id; names of pages are ASCII letters, digits and '-' before ".html". The data's own
/// markup reaches the pages as it is, so data that holds attributes of its own can fail it.
inline SiteCrawl crawl_site(const std::map<std::string, std::string>& files,
                            const std::map<std::string, std::string>& copies) {
  SiteCrawl crawl;
  std::map<std::string, std::set<std::string_view>> ids;
  for (const auto& [name, bytes] : files) {
    for (const std::string_view id : attribute_values(bytes, "id")) ids[name].insert(id);
  }
  const auto has = [&](std::string_view name) {
    return files.count(std::string(name)) != 0 || copies.count(std::string(name)) != 0;
  };
  for (const auto& [name, bytes] : files) {
    if (!name.ends_with(".html")) continue;
    const std::string_view base = std::string_view(name).substr(0, name.size() - 5);
    bool plain = !base.empty();
    for (const char c : base) {
      plain &=
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    }
    if (!plain) crawl.faults.push_back("a page's name is not plain: " + name);
    for (std::size_t at = bytes.find("<p id=\""); at != std::string::npos;
         at = bytes.find("<p id=\"", at + 1)) {
      const std::size_t end = bytes.find('"', at + 7);
      const std::string id = bytes.substr(at + 7, end - at - 7);
      ++crawl.entries;
      if (!crawl.entry_page.emplace(id, name).second) {
        crawl.faults.push_back("entry " + id + " on " + name + " and " + crawl.entry_page[id]);
      }
    }
    bool home = name == "index.html";
    for (const std::string_view href : attribute_values(bytes, "href")) {
      const std::size_t hash = href.find('#');
      const std::string_view file = href.substr(0, hash);
      home |= file == "index.html";
      if (file.empty() || file.find(':') != std::string_view::npos || !has(file)) {
        crawl.faults.push_back("a link from " + name +
                               " to no file of the site: " + std::string(href));
        continue;
      }
      if (hash != std::string_view::npos) {
        const auto found = ids.find(std::string(file));
        if (found == ids.end() || found->second.count(href.substr(hash + 1)) == 0) {
          crawl.faults.push_back("a link from " + name + " to no id: " + std::string(href));
        }
      }
    }
    for (const std::string_view src : attribute_values(bytes, "src")) {
      if (!has(src)) crawl.faults.push_back("a picture that is not there: " + std::string(src));
    }
    if (!home) crawl.faults.push_back("no link back to index.html: " + name);
  }
  return crawl;
}

}  // namespace genlist::test

#endif  // GENLIST_TESTS_SUPPORT_SITE_CRAWL_H
