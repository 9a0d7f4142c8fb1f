// The build tree holds the programs in build/ and build/import/ and their pages in build/man/.
#include "common/built_manual.h"

#include <filesystem>
#include <system_error>

namespace genlist {

std::string built_manual_page(std::string_view program, std::string_view file) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(program).parent_path();
  for (const fs::path& man : {dir / "man", dir / ".." / "man"}) {
    std::error_code ec;
    const fs::path page = man / fs::path(file);
    if (fs::is_regular_file(page, ec)) return page.lexically_normal().string();
  }
  return {};
}

std::string built_manual_line(std::string_view file) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::string page = built_manual_page(self.string(), file);
  return page.empty() ? std::string() : "Built manual: man " + page + "\n";
}

}  // namespace genlist
