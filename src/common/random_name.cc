/*
 * Draws six bytes, from the kernel or a clock-based fallback, and maps each to one character.
 */
#include "common/random_name.h"

#include <sys/random.h>
#include <unistd.h>

#include <ctime>

namespace genlist {

std::string random_name_part() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  // Without waiting early in boot; a short or failed read takes the fallback, which overwrites all
  // six bytes.
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^
                             static_cast<unsigned long long>(::getpid());
    for (unsigned char& r : random) {
      r = static_cast<unsigned char>(mix);
      mix >>= 8;
    }
  }
  std::string part;
  // The modulus of 62 leaves out the terminating zero: byte 255 gives index 7, 'H'.
  for (const unsigned char r : random) part += kChars[r % (sizeof kChars - 1)];
  return part;
}

}  // namespace genlist
