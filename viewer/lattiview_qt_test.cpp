// The program on Qt with the bundled rock-salt example: its window shows
// the Na and Cl colours on the grey ground, and its 600 x 480 exports are
// pictures, not blanks.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace lattiview_qt_test {

namespace fs = std::filesystem;

bool have_pil() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

TEST(LattiviewQt, RockSaltWindowAndExports) {
  const fs::path dir = fs::temp_directory_path() / ("lattiview_qt_example_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(LATTIVIEW_EXAMPLES) / "nacl.lvs", dir / "nacl.lvs");
  const std::string cmd = "cd '" + dir.string() + "' && '" LATTIVIEW_EXE
                          "' --snapshot shot.png --export e.bmp --export e.jpg --export e.pcx nacl.lvs > out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << rc;
  if (WEXITSTATUS(rc) != 0 && command_output("cat '" + (dir / "out.txt").string() + "'").find("OpenGL") != std::string::npos)
    GTEST_SKIP() << "no OpenGL here: " << command_output("cat '" + (dir / "out.txt").string() + "'");
  ASSERT_EQ(WEXITSTATUS(rc), 0) << command_output("cat '" + (dir / "out.txt").string() + "'");
  QImage img(QString::fromStdString((dir / "shot.png").string()));
  ASSERT_FALSE(img.isNull());
  // Na (0.70, 0.70, 0.15) is yellow, Cl (0.05, 0.90, 0.10) green, the ground
  // 0.9 grey; lit, each keeps its hue.
  int grey = 0, yellow = 0, green = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = img.pixel(x, y);
      int r = qRed(p), g = qGreen(p), b = qBlue(p);
      grey += std::abs(r - 230) <= 2 && std::abs(g - 230) <= 2 && std::abs(b - 230) <= 2;
      yellow += r > 120 && g > 120 && b < r / 2 && std::abs(r - g) < 25;
      green += g > 120 && r < g / 2 && b < g / 2;
    }
  const int all = img.width() * img.height();
  EXPECT_GT(grey, all / 50) << "the 0.9 grey ground";
  EXPECT_GT(yellow, all / 50) << "Na";
  EXPECT_GT(green, all / 50) << "Cl";
  if (!have_pil()) GTEST_SKIP() << "python3-pil not installed: the exports are not read";
  for (const char* name : {"e.bmp", "e.jpg", "e.pcx"}) {
    const std::string out = command_output(
        "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + (dir / name).string() +
        "').convert('RGB'); w,h=im.size; c=im.getcolors(w*h); print(w, h, len(c), max(n for n,_ in c))\"");
    int w = 0, h = 0, colours = 0, most = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d", &w, &h, &colours, &most), 4) << name << ": " << out;
    EXPECT_EQ(w, 600) << name;
    EXPECT_EQ(h, 480) << name;
    EXPECT_GT(colours, 50) << name;
    EXPECT_LT(most, w * h * 8 / 10) << name << ": one colour covers the picture";
  }
  fs::remove_all(dir);
}

}  // namespace lattiview_qt_test
