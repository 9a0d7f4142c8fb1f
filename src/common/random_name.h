// The random part of a temporary name beside a user's file, so that two runs at once, or a run
// and what an earlier one left, pick different names.
#ifndef GENLIST_COMMON_RANDOM_NAME_H
#define GENLIST_COMMON_RANDOM_NAME_H

#include <string>

namespace genlist {

/// Six letters and digits from the kernel's random bytes, or from the clock and the process's
/// number where those cannot be had; clashes are retried, so they need only be unlikely to
/// repeat, not secret.
std::string random_name_part();

}  // namespace genlist

#endif  // GENLIST_COMMON_RANDOM_NAME_H
