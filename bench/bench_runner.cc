// Times a program against the floor of its I/O, alternating the commands, and reports median
// wall times, their ratios and peak resident memory.
//
// Usage: bench_runner GENLIST IO_FLOOR RUNS DIR...
//          Each DIR holds an idata.kvr. Times `wc -l idata.kvr`, `IO_FLOOR PAGE_BYTES out.html`
//          (PAGE_BYTES: the size of the page genlist wrote) and `GENLIST out.html`, and prints
//          a table with one line per DIR, then the growth from each DIR to the next.
//        bench_runner --alternate RUNS DIR -- COMMAND... [-- COMMAND...]...
//          Times the commands in DIR, alternating, and prints one line per command:
//          `median INDEX SECONDS PEAK_KB` (INDEX from 1, PEAK_KB the largest of its runs).
//        bench_runner --alternate-warm RUNS DIR -- ...
//          The same without the untimed first round, for commands the caller has just run
//          (a round of a slow command can take minutes).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  long peak_kb = 0;
};

using Command = std::vector<std::string>;

// Runs argv in dir with standard output to /dev/null; exits on failure, showing what the
// command said on standard error (kept apart, so a summary it prints each run does not fill the
// table). The file system is settled first, so that no run waits on the write-back of the
// output an earlier run left (an old output is replaced each time, and one still being written
// out is slow to drop).
Run run(const std::string& dir, const Command& argv) {
  std::FILE* err = std::tmpfile();
  if (err == nullptr) {
    std::perror("bench_runner: temporary file");
    std::exit(1);
  }
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(::fileno(err), 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::rewind(err);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, err)) > 0;) {
      std::fwrite(buf, 1, n, stderr);
    }
    std::fprintf(stderr, "bench_runner: %s failed in %s\n", argv[0].c_str(), dir.c_str());
    std::exit(1);
  }
  std::fclose(err);
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Timing {
  double median_seconds = 0;
  long peak_kb = 0;
};

// Runs each command once untimed unless `warm` (to warm the page cache), then all of them in
// turn, `runs` times, so that a slow minute of the machine falls on every command alike.
std::vector<Timing> alternate(const std::string& dir, const std::vector<Command>& commands,
                              int runs, bool warm = false) {
  if (!warm) {
    for (const Command& c : commands) run(dir, c);
  }
  std::vector<std::vector<double>> seconds(commands.size());
  std::vector<Timing> timings(commands.size());
  for (int i = 0; i < runs; ++i) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      const Run r = run(dir, commands[c]);
      seconds[c].push_back(r.seconds);
      timings[c].peak_kb = std::max(timings[c].peak_kb, r.peak_kb);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) timings[c].median_seconds = median(seconds[c]);
  return timings;
}

long long file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int parse_runs(const char* text) {
  const int runs = std::atoi(text);
  if (runs < 1) {
    std::fprintf(stderr, "bench_runner: RUNS must be at least 1, not %s\n", text);
    std::exit(2);
  }
  return runs;
}

int alternate_main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr,
                 "usage: bench_runner --alternate[-warm] RUNS DIR -- COMMAND... [-- ...]\n");
    return 2;
  }
  const int runs = parse_runs(argv[2]);
  std::vector<Command> commands;
  for (int a = 4; a < argc; ++a) {
    if (std::strcmp(argv[a], "--") == 0) {
      commands.emplace_back();
    } else {
      commands.back().emplace_back(argv[a]);
    }
  }
  for (const Command& c : commands) {
    if (c.empty()) {
      std::fprintf(stderr, "bench_runner: an empty command\n");
      return 2;
    }
  }
  const bool warm = std::strcmp(argv[1], "--alternate-warm") == 0;
  const std::vector<Timing> t = alternate(argv[3], commands, runs, warm);
  for (std::size_t c = 0; c < t.size(); ++c) {
    std::printf("median %zu %.6f %ld\n", c + 1, t[c].median_seconds, t[c].peak_kb);
  }
  return 0;
}

struct SizeResult {
  std::string label;
  double file_mb = 0;
  Timing wc, floor, genlist;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 &&
      (std::strcmp(argv[1], "--alternate") == 0 || std::strcmp(argv[1], "--alternate-warm") == 0)) {
    return alternate_main(argc, argv);
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_runner GENLIST IO_FLOOR RUNS DIR...\n");
    return 2;
  }
  const std::string genlist = argv[1];
  const std::string io_floor = argv[2];
  const int runs = parse_runs(argv[3]);
  std::printf("%-10s %8s %8s %9s %9s %9s %7s %7s %8s %9s\n", "data", "file MB", "page MB",
              "wc -l s", "floor s", "genlist s", "/floor", "/wc", "peak MB", "peak/file");
  std::vector<SizeResult> results;
  for (int d = 4; d < argc; ++d) {
    const std::string dir = argv[d];
    const long long input = file_size(dir + "/idata.kvr");
    if (input < 0) {
      std::fprintf(stderr, "bench_runner: no idata.kvr in %s\n", dir.c_str());
      return 1;
    }
    // The floor writes as much as genlist does, so genlist runs once first to tell how much,
    // on a fresh page: it replaces only a page, and an older floor's output may stand there.
    ::unlink((dir + "/out.html").c_str());
    run(dir, {genlist, "out.html"});
    const long long page = file_size(dir + "/out.html");
    if (page < 0) {
      std::fprintf(stderr, "bench_runner: genlist wrote no out.html in %s\n", dir.c_str());
      return 1;
    }
    const Command wc = {"wc", "-l", "idata.kvr"};
    const Command floor = {io_floor, std::to_string(page), "out.html"};
    // The sizing run was genlist's untimed round; the other two have theirs here, so that a
    // slow command is not run untimed twice.
    run(dir, wc);
    run(dir, floor);
    const std::vector<Timing> t = alternate(dir, {wc, floor, {genlist, "out.html"}}, runs, true);
    if (file_size(dir + "/out.html") != page) {
      std::fprintf(stderr, "bench_runner: genlist's page in %s changed size between runs\n",
                   dir.c_str());
      return 1;
    }
    SizeResult r;
    const std::size_t slash = dir.find_last_of('/');
    r.label = slash == std::string::npos ? dir : dir.substr(slash + 1);
    r.file_mb = static_cast<double>(input) / 1e6;
    r.wc = t[0];
    r.floor = t[1];
    r.genlist = t[2];
    const double peak_mb = static_cast<double>(r.genlist.peak_kb) * 1024 / 1e6;
    std::printf("%-10s %8.1f %8.1f %9.4f %9.4f %9.4f %7.2f %7.2f %8.1f %9.3f\n", r.label.c_str(),
                r.file_mb, static_cast<double>(page) / 1e6, r.wc.median_seconds,
                r.floor.median_seconds, r.genlist.median_seconds,
                r.genlist.median_seconds / r.floor.median_seconds,
                r.genlist.median_seconds / r.wc.median_seconds, peak_mb, peak_mb / r.file_mb);
    std::fflush(stdout);
    results.push_back(r);
  }
  for (std::size_t i = 1; i < results.size(); ++i) {
    const SizeResult& a = results[i - 1];
    const SizeResult& b = results[i];
    std::printf("growth %s to %s: file x%.2f, wc -l x%.2f, floor x%.2f, genlist x%.2f\n",
                a.label.c_str(), b.label.c_str(), b.file_mb / a.file_mb,
                b.wc.median_seconds / a.wc.median_seconds,
                b.floor.median_seconds / a.floor.median_seconds,
                b.genlist.median_seconds / a.genlist.median_seconds);
  }
  return 0;
}
