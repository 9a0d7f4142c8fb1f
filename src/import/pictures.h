// The two pictures genlist's page refers to, put beside a data file the importer writes.
#ifndef GENLIST_IMPORT_PICTURES_H
#define GENLIST_IMPORT_PICTURES_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"

namespace genlist::import {

/// The pictures' names, as the page refers to them.
inline constexpr std::array<std::string_view, 2> kPictureNames{"male.gif", "female.gif"};

/// Where the package keeps the pictures: the directory GENLIST_PICTURE_DIR names relative to the
/// running program's own directory, so any install prefix and the build tree both find theirs.
/// Empty when the program's path cannot be read.
std::string installed_picture_dir();

/// Copies each picture from `source_dir` into the directory of `data_file` where no file of its
/// name is there yet; an existing one is never replaced. A picture that cannot be read or
/// written is reported on `diag` and left out. Returns the names of the pictures added.
std::vector<std::string_view> add_pictures(const std::string& source_dir,
                                           const std::string& data_file, Diagnostics& diag);

/// The summary's words for the pictures added: "male.gif and female.gif added beside it", or
/// empty when none were.
std::string pictures_added(const std::vector<std::string_view>& added);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PICTURES_H
