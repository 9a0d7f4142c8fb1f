// Arbitrary bytes as the data file, written as a site in memory with limits small enough that
// surnames split into parts and letters onto pages of their own: every link resolves to a file
// of the site and an id on it, each person has one entry, and no page of more than one entry or
// surname passes the limit.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/reader.h"
#include "genlist/site_output.h"
#include "genlist/site_page.h"
#include "support/site_crawl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The data's text is HTML and reaches the pages as it is: attributes of its own would be
  // crawled as the site's.
  for (const std::string_view attribute : {"href=", "id=", "src="}) {
    if (input.find(attribute) != std::string_view::npos) return 0;
  }
  genlist::RecordTable table;
  genlist::Writer console;
  std::string messages;
  genlist::Diagnostics diag("genlist", &messages);
  table.set_source(input);
  const genlist::AfterRecords after = genlist::read_records(input, table, console, diag);

  // The limits follow from the input, so that the fuzzer reaches each way of splitting.
  const genlist::SiteLimits limits{1 + size % 5, 1500 + (size * 37) % 12000};
  genlist::PageOptions options;
  options.locale = "";
  genlist::SiteInMemory site;
  const bool written = genlist::write_site(table, options, site, diag,
                                           {after.bytes, after.first_line, &diag}, limits);
  check(written, "the site in memory is written");
  const genlist::test::SiteCrawl crawl = genlist::test::crawl_site(site.files(), site.copies());
  check(crawl.faults.empty(), "every link resolves and every page is plain");
  check(crawl.entries == table.size() && crawl.entry_page.size() == table.size(),
        "each person has one entry");
  for (const auto& [name, bytes] : site.files()) {
    const std::size_t entries = genlist::test::count_of(bytes, "<p id=");
    check(entries <= limits.people, "no page holds more people than the limit");
    // Only a page of one entry or one surname may pass the limit, by what that one holds.
    check(entries + genlist::test::count_of(bytes, "<li>") <= 1 || bytes.size() <= limits.bytes,
          "no page passes the limit of bytes");
  }
  return 0;
}
