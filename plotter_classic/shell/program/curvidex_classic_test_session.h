// Helpers of the sessions of the built program: a scratch home with its
// settings folder, a job folder the program starts in, a folder of
// programs on PATH, the run on the recording backend and the curves of the
// plot file written at the quit.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_test {

struct Session : ::testing::Test {
  korv::test::Scratch_Dir dir;
  explicit Session(const char* tag) : dir(tag) {}
  std::filesystem::path home() const { return dir.path / "home"; }
  std::filesystem::path pvs() const { return home() / ".pvs"; }
  std::filesystem::path job() const { return dir.path / "job"; }
  std::filesystem::path bin() const { return dir.path / "bin"; }
  // The suite folder the program is given in PRAVELIN ("" leaves it unset).
  std::string pravelin;
  void SetUp() override {
    for (const std::filesystem::path& d : {pvs(), job(), bin()}) std::filesystem::create_directories(d);
  }
  std::string read(const std::filesystem::path& p) const {
    return std::filesystem::exists(p) ? korv::test::read_file(p.string()) : "";
  }
  std::string log() const { return read(dir.path / "log.txt"); }
  std::string out() const { return read(dir.path / "out.txt"); }
  // The program in the job folder with the scratch home, its settings
  // folder and bin first on PATH; actions are the recording script.
  // A GSAS file (code 11) named on the command line first asks the kind of
  // its data: constant wavelength, unless the actions answer it themselves.
  int curvidex(const std::string& actions, const std::string& arguments = "") const {
    const bool gsas = arguments.size() >= 3 && arguments.compare(arguments.size() - 3, 3, " 11") == 0 &&
                      actions.rfind("select 1 ", 0) != 0;
    korv::test::write_file((dir.path / "script.txt").string(), (gsas ? "select 1 1\nbutton 3\n" : "") + actions);
    using korv::test::shell_quoted;
    const std::string suite = pravelin.empty() ? "env -u PRAVELIN" : "env PRAVELIN=" + shell_quoted(pravelin);
    const std::string line = "cd " + shell_quoted(job().string()) + " && " + suite + " HOME=" +
                             shell_quoted(home().string()) + " CURVIDEX=" + shell_quoted(pvs().string()) +
                             " PATH=" + shell_quoted(bin().string() + ":/usr/bin:/bin") + " " +
                             shell_quoted(CURVIDEX_CLASSIC_PROGRAM) + " --record " +
                             shell_quoted((dir.path / "script.txt").string()) + " " +
                             shell_quoted((dir.path / "log.txt").string()) + " " + arguments + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  // The point counts and the (X, Y) points of the patterns of last.cgf.
  std::vector<int> last_plot_counts() const {
    std::vector<int> counts;
    for (const std::string& l : korv::test::split_lines(read(pvs() / "last.cgf")))
      if (l.find("NUMBER OF POINTS :") != std::string::npos) counts.push_back(std::stoi(l.substr(l.find(':') + 1)));
    return counts;
  }
  std::vector<std::vector<std::pair<double, double>>> last_plot_curves() const {
    const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
    std::vector<std::vector<std::pair<double, double>>> curves;
    for (size_t i = 0; i < cgf.size(); ++i) {
      if (cgf[i].find("DATA: X Y") == std::string::npos) continue;
      curves.emplace_back();
      for (size_t k = i + 1; k < cgf.size() && !cgf[k].empty() && cgf[k][0] != '#' && cgf[k][0] != '>'; ++k) {
        std::istringstream in(cgf[k]);
        double x = 0.0, y = 0.0;
        if (in >> x >> y) curves.back().push_back({x, y});
      }
    }
    return curves;
  }
};

}  // namespace curvidex_classic_test
