// Test support: the children of this process that have ended and were not
// reaped (state Z in /proc/PID/stat, parent this process).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korv::test {

inline std::vector<int> zombie_children() {
  std::vector<int> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // pid (comm) state ppid ...: the name may hold blanks and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (state == 'Z' && parent == static_cast<int>(::getpid())) found.push_back(std::stoi(name));
  }
  return found;
}

// Waits up to a second for pid to have ended (a zombie of ours); true when it has.
inline bool wait_until_zombie(int pid) {
  for (int i = 0; i < 200; ++i) {
    for (int z : zombie_children())
      if (z == pid) return true;
    ::usleep(5000);
  }
  return false;
}

}  // namespace korv::test
