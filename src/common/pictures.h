// The two pictures genlist's pages refer to: where the package keeps them, and their copies beside
// a data file the importer writes.
#ifndef GENLIST_COMMON_PICTURES_H
#define GENLIST_COMMON_PICTURES_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"

namespace genlist {

/// The pictures' names, as the page refers to them.
inline constexpr std::array<std::string_view, 2> kPictureNames{"male.gif", "female.gif"};

/// Where the package keeps the pictures: the directory GENLIST_PICTURE_DIR names relative to the
/// running program's own directory, so any install prefix and the build tree both find theirs.
/// Empty when the program's path cannot be read.
std::string installed_picture_dir();

/// Where a program looks for the pictures, in order: installed_picture_dir(), then the build
/// tree's copy by GENLIST_BUILD_PICTURE_DIR relative to the program's directory. Empty when the
/// program's path cannot be read.
std::vector<std::string> picture_dirs();

/// The path of the picture `name` in the first of `dirs` holding a regular file of that name;
/// when none does, its path in the first (which a message about it then names), or empty when
/// `dirs` is.
std::string find_picture(std::string_view name,
                         const std::vector<std::string>& dirs = picture_dirs());

/// Copies each picture from `source_dir` into the directory of `data_file` where no file of its
/// name is there yet; an existing one is never replaced. A picture that cannot be read or
/// written is reported on `diag` and left out. Returns the names of the pictures added.
std::vector<std::string_view> add_pictures(const std::string& source_dir,
                                           const std::string& data_file, Diagnostics& diag);

/// The summary's words for the pictures added: "male.gif and female.gif added beside it", or
/// empty when none were.
std::string pictures_added(const std::vector<std::string_view>& added);

}  // namespace genlist

#endif  // GENLIST_COMMON_PICTURES_H
