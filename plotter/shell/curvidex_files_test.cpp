// The built program and the files users keep: a start that opens nothing
// leaves the folder it starts in and the settings folder as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace curvidex_files_test {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

TEST(CurvidexFiles, FailedStartsLeaveTheFolders) {
  korv::test::Scratch_Dir dir("curvidex_2006_files");
  const fs::path home = dir.path / "home", settings = home / ".pvs", work = dir.path / "my data.v2";
  fs::create_directories(settings);
  fs::create_directories(work);
  // The older files of earlier sessions, and the inputs of the cases.  A
  // session that ends by Exit writes its recent list (five "-" when it
  // opened nothing); nothing else changes.
  korv::test::write_file((settings / "curvidex.dir").string(), work.string() + "\n");
  korv::test::write_file((work / "peak.aps").string(), "! an older peak list\n");
  korv::test::write_file((work / "empty.prf").string(), "");
  korv::test::write_file((work / "noextension").string(), "1 2\n");
  const auto both = [&] {
    Files f = korv::test::folder_files(work);
    for (const auto& [name, bytes] : korv::test::folder_files(settings)) f["settings/" + name] = bytes;
    return f;
  };
  const Files before = both();
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--help"}, {"missing.prf"}, {"empty.prf"}, {"noextension"}, {"missing.dat", "900", "600"}};
  for (const std::vector<std::string>& c : cases) {
    std::vector<std::string> args{"--record", "/dev/null", (dir.path / "log.txt").string()};
    args.insert(args.end(), c.begin(), c.end());
    const korv::test::Program_Run r = korv::test::run_program(
        CURVIDEX_PROGRAM, args, work, {{"HOME", home.string()}, {"PRAVELIN", (dir.path / "suite").string()}});
    const std::string shown = c.empty() ? "(no argument)" : c[0];
    EXPECT_EQ(r.status, 0) << shown << "\n" << r.output;
    Files now = both();
    if (const auto mlf = now.find("curvidex.mlf"); mlf != now.end()) {
      EXPECT_EQ(mlf->second, "-\n-\n-\n-\n-\n") << shown;
      now.erase(mlf);
    }
    EXPECT_EQ(now, before) << shown;
  }
}

}  // namespace curvidex_files_test
