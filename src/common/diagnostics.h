// The diagnostics channel: every warning and error of a run, one line each behind the
// program's name, on standard error.
#ifndef GENLIST_DIAGNOSTICS_H
#define GENLIST_DIAGNOSTICS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace genlist {

class Writer;

/// The start of a message about one line of an input: "idata.kvr:30: ".
std::string at_line(std::string_view file, std::uint64_t line);

/// Bytes for a message, in double quotes, with control characters written as escapes.
std::string quoted(std::string_view bytes);

/// The most bytes of a value or identifier that clipped() keeps for a message.
inline constexpr std::size_t kMaxClippedBytes = 60;

/// A value for a message: its first kMaxClippedBytes bytes, cut on a UTF-8 boundary, and "...".
std::string clipped(std::string_view value);

/// The message with everything a terminal would act on (C0 and C1 controls, DEL, bytes that are
/// not UTF-8, line and paragraph separators, bidirectional controls) written as escapes.
std::string console_safe(std::string_view message);

/// Where errors, warnings and information go: each message on its own line behind "<program>: ".
class Diagnostics {
 public:
  /// Reports to standard error, or into `sink` (for tests) when one is given.
  explicit Diagnostics(std::string_view program = "genlist", std::string* sink = nullptr)
      : program_(program), sink_(sink) {}

  /// Flushes `out` before each message, so a report and a message keep their order.
  void flush_first(Writer* out) { flush_first_ = out; }
  /// Reports a failure of the run.
  void error(std::string_view message);
  /// Reports what the run did (a summary, say); neither a failure nor a warning.
  void info(std::string_view message);
  /// Reports a problem in the input that the run works around; repeats are summarised.
  void warning(std::string_view message);
  /// Says how many warnings were held back, if any; call once at the end of a stage.
  void finish_warnings();
  /// Number of warnings reported or held back.
  std::size_t warnings() const { return warnings_; }

  /// Warnings beyond this many are counted, not printed, so a broken file cannot flood the
  /// console.
  static constexpr std::size_t kMaxShownWarnings = 20;

 private:
  void emit(std::string_view message);
  std::string program_;
  std::string* sink_;
  Writer* flush_first_ = nullptr;
  std::size_t warnings_ = 0;
};

}  // namespace genlist

#endif  // GENLIST_DIAGNOSTICS_H
