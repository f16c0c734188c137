// What every benchmark prints beside its figures, so a figure can be compared with one taken elsewhere:
// the processor, the build type and how busy the machine was.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

namespace qm::bench {

inline std::string cpu_model() {
#if defined(__APPLE__)
  char name[256] = {};
  size_t size = sizeof name;
  if (sysctlbyname("machdep.cpu.brand_string", name, &size, nullptr, 0) == 0) return name;
#else
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
  }
#endif
  return "unknown";
}

// One line: the processor, the build type this benchmark was compiled as, and the load averages over
// 1, 5 and 15 minutes as the line is printed (at the end of a run, the last minute is the run's).
inline void print_machine() {
  double load[3] = {-1, -1, -1};
  getloadavg(load, 3);
  const std::string build = QM_BUILD_TYPE;
  std::printf("\nMachine: %s; build %s; load average %.2f %.2f %.2f\n", cpu_model().c_str(),
              build.empty() ? "without a type" : build.c_str(), load[0], load[1], load[2]);
}

}  // namespace qm::bench
