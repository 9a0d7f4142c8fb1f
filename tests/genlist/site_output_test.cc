// The site in memory: each file by its name, a name given twice refused as a directory would.
#include "genlist/site_output.h"

#include <gtest/gtest.h>

#include <string>

namespace genlist {
namespace {

TEST(SiteInMemory, KeepsEachFileOnceByItsName) {
  SiteInMemory site;
  std::string messages;
  Diagnostics diag("genlist", &messages);
  EXPECT_TRUE(site.write_file("a.html", "<p>a</p>", diag));
  EXPECT_TRUE(site.copy_file("/pictures/male.gif", "male.gif", diag));
  EXPECT_FALSE(site.interrupted());
  EXPECT_EQ(messages, "");
  for (const char* name : {"a.html", "male.gif"}) {
    EXPECT_FALSE(site.write_file(name, "again", diag)) << name;
    EXPECT_FALSE(site.copy_file("/elsewhere", name, diag)) << name;
  }
  EXPECT_EQ(site.files().at("a.html"), "<p>a</p>");
  EXPECT_EQ(site.copies().at("male.gif"), "/pictures/male.gif");
  EXPECT_EQ(site.files().size() + site.copies().size(), 2u);
  EXPECT_NE(messages.find("genlist: the site's file a.html is written twice"), std::string::npos)
      << messages;
}

}  // namespace
}  // namespace genlist
