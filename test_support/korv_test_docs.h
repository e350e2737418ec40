// The examples of the user documentation (docs/user) as tests run them.
//
// A page's examples are its fenced blocks opened with "```sh": each is a
// shell script run with bash from a directory of its own, empty at the
// start, with B the build directory, S its suite directory and EX the
// examples folder of the source tree set, and standard input from /dev/null.  A block opened with
// "```pcr PATH" quotes the control file PATH (relative to the source tree)
// whole.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_shell.h"

namespace korv::test {

struct Doc_Block {
  std::string info;  // what follows the opening ``` ("sh", "pcr examples/...")
  std::string text;  // the lines between the fences, each with its line end
};

// The fenced blocks of the page whose info string starts with kind.
inline std::vector<Doc_Block> doc_blocks(const std::string& page, const std::string& kind) {
  std::ifstream in(page);
  std::vector<Doc_Block> blocks;
  std::string line;
  bool inside = false, wanted = false;
  Doc_Block b;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (!inside) {
        b = Doc_Block{line.substr(3), ""};
        wanted = b.info == kind || b.info.rfind(kind + " ", 0) == 0;
        inside = true;
      } else {
        if (wanted) blocks.push_back(b);
        inside = false;
      }
      continue;
    }
    if (inside) b.text += line + "\n";
  }
  return blocks;
}

// Runs a shell example in dir (made afresh); its screen (both streams) goes
// to screen.  Returns the exit status, -1 when the shell did not end normally.
inline int run_doc_example(const std::string& script, const std::filesystem::path& dir, const std::string& build_dir,
                           const std::string& source_dir, std::string& screen) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir.string() + ".sh", log = dir.string() + ".screen";
  std::ofstream(file) << "set -e\nB=" << shell_quoted(build_dir) << "\nS=" << shell_quoted(build_dir + "/suite")
                       << "\nEX=" << shell_quoted(source_dir + "/examples") << "\n"
                       << script;
  const std::string cmd = "cd " + shell_quoted(dir.string()) + " && bash " + shell_quoted(file.string()) +
                          " < /dev/null > " + shell_quoted(log.string()) + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  screen = s.str();
  std::filesystem::remove(file);
  std::filesystem::remove(log);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace korv::test
