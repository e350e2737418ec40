// The program on Qt with a bundled example: its window shows the run's text.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "korv_test_shell.h"

namespace supercell_qt_test {

namespace fs = std::filesystem;

TEST(SupercellQt, ExampleRunShowsText) {
  const fs::path dir = fs::current_path() / "example";
  // A folder left by an earlier run goes first, so that an old shot.png or .sup cannot satisfy the
  // checks below.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(SUPERCELL_EXAMPLES) / "planted_2x1x1.sat", dir / "planted_2x1x1.sat");
  // The cd makes the bare input name, the snapshot and the .sup land in the test's folder.
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " + korv::test::shell_quoted(SUPERCELL_EXE) +
                          " --snapshot shot.png planted_2x1x1.sat > out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  // std::system gives a wait status; WEXITSTATUS has a meaning only once WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(rc)) << rc;
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  QImage img(QString::fromStdString((dir / "shot.png").string()));
  ASSERT_FALSE(img.isNull());
  // Counts pixels of gray below 100: an evenly light window gives 0.
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(dark, 200);
  std::ifstream sup(dir / "planted_2x1x1.sup");
  EXPECT_TRUE(sup.good());
}


}  // namespace supercell_qt_test
