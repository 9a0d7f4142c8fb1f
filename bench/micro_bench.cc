// Micro-benchmarks of the hot paths on in-memory data: bounded line reads, the whole reader, and
// the clean-up with the page.
#include <benchmark/benchmark.h>

#include <string>

#include "common/cpu_features.h"
#include "common/writer.h"
#include "genlist/classic_page.h"
#include "genlist/line_reader.h"
#include "genlist/reader.h"
#include "genlist/record_table.h"

namespace {

// A record much like the generator's, repeated.
std::string sample(std::size_t records) {
  const std::string block =
      "REC\nID: I12345\nFN: Søren\nMN: Peder\nSN: Kjær\nSX: M\nBD: 3 MAR 1841\n"
      "BP: Ribe, Danmark\nBN: \nDD: 17 NOV 1910\nDP: Ribe, Danmark\nDN: \nUP: \nUN: \n"
      "ED: \nOC: Skibstømrer\nRE: Lutheran\n"
      "GN: Emigrated briefly to Hamburg in 1866 and came back with his brother and wife\n"
      "FA: I12\nMO: I13\nSP: I14\nEND\n";
  std::string s;
  s.reserve(block.size() * records + 4);
  for (std::size_t i = 0; i < records; ++i) s += block;
  return s + "EOF\n";
}

// Bounded reads of every line, finding the line ends each way the processor can: byte by byte
// (0), with 16-byte (1) or 32-byte (2) compares.
void BM_LineReads(benchmark::State& state) {
  const auto level = static_cast<genlist::VectorLevel>(state.range(0));
  if (!genlist::can_use(level)) {
    state.SkipWithError("this processor cannot find line ends that way");
    return;
  }
  const genlist::PathCap cap(level);
  const std::string data = sample(10000);
  for (auto _ : state) {
    genlist::LineReader in(data);
    std::string_view line;
    std::uint64_t dropped = 0;
    std::size_t bytes = 0;
    while (in.read(54, line, dropped) == genlist::LineReader::Status::kLine) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * data.size()));
}
BENCHMARK(BM_LineReads)->DenseRange(0, 2);

void BM_ReadData(benchmark::State& state) {
  const std::string data = sample(10000);
  for (auto _ : state) {
    genlist::RecordTable table;
    genlist::Writer console;
    std::string diag_text;
    genlist::Diagnostics diag("genlist", &diag_text);
    genlist::read_data(data, table, console, diag);
    benchmark::DoNotOptimize(table.size());
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * data.size()));
}
BENCHMARK(BM_ReadData);

void BM_CleanAndWritePage(benchmark::State& state) {
  const std::string data = sample(10000);
  for (auto _ : state) {
    state.PauseTiming();
    genlist::RecordTable table;
    genlist::Writer console;
    std::string diag_text;
    genlist::Diagnostics diag("genlist", &diag_text);
    genlist::read_data(data, table, console, diag);
    genlist::Writer page;
    state.ResumeTiming();
    genlist::write_classic_page(table, page);
    benchmark::DoNotOptimize(page.str().size());
  }
}
BENCHMARK(BM_CleanAndWritePage);

}  // namespace

BENCHMARK_MAIN();
