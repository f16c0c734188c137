// Running benchmarks for ratios: each benchmark five times, its median counting, and a reporter that
// keeps the medians for the ratios it prints at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "machine.hpp"

namespace qm::bench {

// Keeps, for each benchmark, the median run's value of `measure` and its counters.
template <class Measure>
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  explicit MedianReporter(Measure measure) : measure_(measure) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (const auto value = measure_(run)) values_[run.run_name.str()] = *value;
      for (const auto& [name, kept] : run.counters) counters_[run.run_name.str()][name] = kept;
    }
    ConsoleReporter::ReportRuns(runs);
  }

 protected:
  // The kept value of the benchmark `name`; 0 when it did not run.
  double value(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? 0.0 : it->second;
  }
  // The kept value of the counter `which` of the benchmark `name`; 0 when it did not run.
  double counter(const std::string& name, const std::string& which) const {
    const auto it = counters_.find(name);
    if (it == counters_.end()) return 0.0;
    const auto c = it->second.find(which);
    return c == it->second.end() ? 0.0 : c->second.value;
  }

 private:
  Measure measure_;
  std::map<std::string, double> values_;
  std::map<std::string, benchmark::UserCounters> counters_;
};

// Each benchmark runs five times and its median counts, so one busy moment of the machine does not
// decide a ratio. (Not interleaved: the peers' large frees return memory to the system between
// turns, and the allocator's page faults would then be billed to whichever side runs next.)
inline int run_for_medians(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_machine();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qm::bench
