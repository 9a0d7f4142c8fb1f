// Reading a RESN value: whether it asks for a record to be kept from the public.
#ifndef GENLIST_IMPORT_RESTRICTION_H
#define GENLIST_IMPORT_RESTRICTION_H

#include <string_view>

namespace genlist::import {

/// True when a RESN value lists "privacy" or "confidential", in any case: one word as GEDCOM
/// 5.5.1 writes it, or a list as 7.0 does ("CONFIDENTIAL, LOCKED"), its words parted by
/// anything that is not a letter ("privacy;locked"). "locked" alone restricts editing, not
/// viewing.
bool restriction_hides(std::string_view resn_value);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_RESTRICTION_H
