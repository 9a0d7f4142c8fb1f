// Reading a RESN value: whether it asks for a record to be kept from the public.
#ifndef GENLIST_IMPORT_RESTRICTION_H
#define GENLIST_IMPORT_RESTRICTION_H

#include <cstdint>
#include <string_view>

namespace genlist::import {

/// The word of a RESN value that keeps a record from the public.
enum class Restriction : std::uint8_t { kNone, kPrivacy, kConfidential };

/// The first word of a RESN value that is "privacy" or "confidential", in any case, or kNone:
/// one word as GEDCOM 5.5.1 writes it, or a list as 7.0 does ("CONFIDENTIAL, LOCKED"), its
/// words parted by anything that is not a letter ("privacy;locked").
Restriction restriction_of(std::string_view resn_value);

/// True when a RESN value lists "privacy" or "confidential", in any case: one word as GEDCOM
/// 5.5.1 writes it, or a list as 7.0 does ("CONFIDENTIAL, LOCKED"), its words parted by
/// anything that is not a letter ("privacy;locked"). "locked" alone restricts editing, not
/// viewing.
bool restriction_hides(std::string_view resn_value);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_RESTRICTION_H
