// The diagnostics channel: one line per message behind the program's name.
#include "diagnostics.h"

#include <unistd.h>

#include "writer.h"

namespace genlist {

std::string at_line(std::string_view file, std::uint64_t line) {
  return std::string(file) + ":" + std::to_string(line) + ": ";
}

void Diagnostics::emit(std::string_view message) {
  if (flush_first_ != nullptr) flush_first_->flush();
  std::string line = program_;
  line += ": ";
  line += message;
  line += '\n';
  if (sink_ != nullptr) {
    *sink_ += line;
  } else {
    // Nothing sensible is left to do when standard error itself fails.
    (void)write_all(STDERR_FILENO, line);
  }
}

void Diagnostics::error(std::string_view message) {
  emit(message);
}

void Diagnostics::warning(std::string_view message) {
  ++warnings_;
  if (warnings_ <= kMaxShownWarnings) emit(message);
}

void Diagnostics::finish_warnings() {
  if (warnings_ > kMaxShownWarnings) {
    emit(std::to_string(warnings_ - kMaxShownWarnings) + " more warnings not shown");
  }
}

}  // namespace genlist
