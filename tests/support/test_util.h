// Helpers shared by the tests: data file builders, readable dumps, file modes and running the real
// binary, as an unprivileged user where a test needs one.
#ifndef GENLIST_TEST_UTIL_H
#define GENLIST_TEST_UTIL_H

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/kvr_format.h"
#include "genlist/record_table.h"

namespace genlist::test {

/// The shown fields of one individual, without their four-character line prefixes.
struct Person {
  std::string id, first, middle, sur, sex, birth, death;
};

/// Twenty field lines (without line feeds) for a person, each behind its usual prefix.
std::array<std::string, kKvrLineCount> field_lines(const Person& p);
/// One 22-line record block: a start line, the twenty field lines and an end line.
std::string block(const std::array<std::string, kKvrLineCount>& fields,
                  std::string_view start = kKvrStart, std::string_view end = kKvrEnd);
/// A whole data file of these people, ended by the end-of-data line.
std::string data_file(const std::vector<Person>& people);
/// A data file of `count` individuals, the same for the same seed: every field filled with text
/// of its own length (accented letters among it), each line within its read, so megabytes of
/// well-formed records.
std::string generated_file(std::size_t count, unsigned seed);
/// Two people, one with every shown field filled and one with some empty, for whole runs.
inline const std::vector<Person> kFamily{
    {"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", "2 FEB 1980"},
    {"I2", "Ole", "", "Berg", "M", "", ""},
};

/// What reading bytes as the data file gave, in memory.
struct ReadOutcome {
  RecordTable table;  ///< refers to the bytes read, which must outlive it
  std::string console;
  std::string diagnostics;
};
/// Reads `input` as the data file's bytes.
ReadOutcome read(std::string_view input);

/// One record block of a data file, as its lines hold it.
struct KvrBlock {
  std::string start, end;                         ///< the start and end lines
  std::array<std::string, kKvrLineCount> values;  ///< each field line's text behind its prefix
  /// The value of the field with this two-letter key ("SN"); throws for an unknown key.
  const std::string& value(std::string_view key) const;
};
/// A data file read back block by block.
struct KvrFile {
  std::vector<KvrBlock> blocks;  ///< the whole blocks before any fault
  /// Empty when the file is blocks of "REC", the twenty field lines behind their prefixes in
  /// order and "END", then "EOF", every line ended by a line feed; else the first fault and
  /// its line.
  std::string fault;
  /// What follows the EOF line: the section of family and person blocks.
  std::string_view section;
};
/// Reads a data file as the importer writes them (and genlist reads them best).
KvrFile read_kvr(std::string_view kvr);

/// Bytes with every byte outside printable ASCII written as a C escape, for readable diffs.
std::string escape(std::string_view bytes);

/// What one run of the real program gave.
struct Outcome {
  int status = -1;  ///< exit status, or 128 + signal
  std::string out, err;
};

/// A fresh temporary directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The program under AddressSanitizer reserves far more address space than any memory limit a
// test could set, and its allocator ends the run instead of throwing.
#if defined(__SANITIZE_ADDRESS__)
/// Whether the programs are built with AddressSanitizer, where memory limits do not apply.
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

/// The unprivileged user a test running as root runs the program as, whom permissions bind.
inline constexpr uid_t kUser = 65534;
/// A shell command's prefix that runs the rest of the line as kUser, in its group alone.
inline constexpr char kAsUser[] = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
/// Whether the setpriv that kAsUser runs is installed.
bool have_setpriv();

/// Starts argv[0] in `dir`, input from /dev/null, output and messages to `out` and `err`.
pid_t spawn(const std::string& dir, const std::vector<std::string>& argv, int out, int err);
/// Waits for a child to end; its exit status, or 128 + the signal that ended it.
int wait_status(pid_t pid);
/// Runs the built genlist in `dir` with these arguments, standard input closed.
Outcome run_genlist(const std::string& dir, const std::vector<std::string>& args);
/// Runs a shell command line in `dir`; $GENLIST names the built program.
Outcome run_shell(const std::string& dir, const std::string& command);

/// Whole file contents; empty when it cannot be read.
std::string read_file(const std::string& path);
/// Writes a whole file; fails the test when it cannot.
void write_file(const std::string& path, std::string_view bytes);
/// Permission bits, with set-id and sticky bits, as four octal digits: "0640".
std::string octal_mode(mode_t mode);
/// A file's permission bits as octal_mode writes them, or "none" when there is no such file.
std::string mode_of(const std::string& path);
/// True when a file (or link, or anything) of that name exists.
bool exists(const std::string& path);
/// Gives a file the access and modification times of the first second of 2000.
void set_old_times(const std::string& path);
/// Waits out the kernel's clock tick (a few milliseconds), by which file times move on, so that
/// a change made next has a status-change time other than the last one's.
void wait_for_the_clock();
/// A way to change a program's input while it runs, for the tests that it notices.
struct InputChange {
  const char* name;                                           ///< what the case is called
  void (*change)(const std::string& path, std::size_t size);  ///< changes the file of that size
  bool may_crash;  ///< reading bytes cut off from the mapping ends the program with SIGBUS
};
/// Replaces a file by a copy of itself under the same name, as an editor that saves anew does.
void replace_by_copy(const std::string& path, std::size_t size);
/// Cuts a file of `size` bytes to its first half.
void cut_to_half(const std::string& path, std::size_t size);
/// Names in a directory, without "." and "..", sorted.
std::vector<std::string> list_dir(const std::string& dir);

}  // namespace genlist::test

#endif  // GENLIST_TEST_UTIL_H
