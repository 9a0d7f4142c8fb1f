// The site in memory.
#include "genlist/site_output.h"

namespace genlist {

namespace {

// Checks both maps, so a written file and a copied one cannot share a name either.
bool taken(const SiteInMemory& site, std::string_view name, Diagnostics& diag) {
  const std::string key(name);
  if (site.files().count(key) == 0 && site.copies().count(key) == 0) return false;
  diag.error("the site's file " + key + " is written twice");
  return true;
}

}  // namespace

bool SiteInMemory::write_file(std::string_view name, std::string_view bytes, Diagnostics& diag) {
  if (taken(*this, name, diag)) return false;
  // On a repeated name emplace alone would silently keep the earlier bytes.
  files_.emplace(name, bytes);
  return true;
}

bool SiteInMemory::copy_file(const std::string& from, std::string_view name, Diagnostics& diag) {
  if (taken(*this, name, diag)) return false;
  // Keyed by the name in the site, so one source may be copied under several names.
  copies_.emplace(name, from);
  return true;
}

}  // namespace genlist
