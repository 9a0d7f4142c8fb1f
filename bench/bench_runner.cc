// Times genlist against the floor of reading the same file (`wc -l`), alternating the two, and
// reports median wall times, their ratio, and genlist's peak resident memory against the file.
//
// Usage: bench_runner GENLIST RUNS DIR...   (each DIR holds an idata.kvr)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  long peak_kb = 0;
};

// Runs argv in dir with standard output to /dev/null; exits on failure. The file system is
// settled first, so that no run waits on the write-back of the page an earlier run left (an
// old page is replaced each time, and a page still being written out is slow to drop).
Run run(const std::string& dir, const std::vector<std::string>& argv) {
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0 || ::chdir(dir.c_str()) != 0) _exit(126);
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
    std::fprintf(stderr, "bench: %s failed in %s\n", argv[0].c_str(), dir.c_str());
    std::exit(1);
  }
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_runner GENLIST RUNS DIR...\n");
    return 2;
  }
  const std::string genlist = argv[1];
  const int runs = std::atoi(argv[2]);
  std::printf("%-28s %10s %10s %10s %8s %10s %9s\n", "data", "file MB", "wc -l s", "genlist s",
              "ratio", "peak MB", "peak/file");
  std::vector<double> genlist_medians;
  for (int d = 3; d < argc; ++d) {
    const std::string dir = argv[d];
    struct stat st {};
    if (::stat((dir + "/idata.kvr").c_str(), &st) != 0) {
      std::fprintf(stderr, "bench: no idata.kvr in %s\n", dir.c_str());
      return 1;
    }
    std::vector<double> floor, times;
    long peak_kb = 0;
    // One untimed round warms the page cache for both.
    run(dir, {"wc", "-l", "idata.kvr"});
    run(dir, {genlist, "out.html"});
    for (int i = 0; i < runs; ++i) {
      floor.push_back(run(dir, {"wc", "-l", "idata.kvr"}).seconds);
      const Run g = run(dir, {genlist, "out.html"});
      times.push_back(g.seconds);
      peak_kb = std::max(peak_kb, g.peak_kb);
    }
    const double file_mb = static_cast<double>(st.st_size) / 1e6;
    const double peak_mb = static_cast<double>(peak_kb) * 1024 / 1e6;
    const double f = median(floor), g = median(times);
    genlist_medians.push_back(g);
    std::printf("%-28s %10.1f %10.4f %10.4f %8.2f %10.1f %9.3f\n", dir.c_str(), file_mb, f, g,
                g / f, peak_mb, peak_mb / file_mb);
  }
  if (genlist_medians.size() >= 2) {
    std::printf("genlist time, last data over first: %.2f\n",
                genlist_medians.back() / genlist_medians.front());
  }
  return 0;
}
