// The generic data file (.gdf) read into the graph model: its header, blocks,
// point lines and options, each error text, and a failed read that leaves
// the model as it was.
#include "curvidex_generic_model.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_test_dir.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_generic_model_test {

using namespace curvidex;
namespace gui = korv::gui;

struct GdfFile : curvidex_test_dir::Plotter_Test {
  void SetUp() override {
    Plotter_Test::SetUp();
    start("");
    Generic_Graph = Generic_Graph_Type{};
  }
  // The text written to a file and read into g.
  bool read(const std::string& text, Generic_Graph_Type& g, std::string& message) {
    korv::test::write_file("t.gdf", text);
    return Read_GDF("t.gdf", g, message);
  }
};

const char* Two_Curves =
    "TITLE Two runs\n"
    "N_PLOTS 2\n"
    "LEGEND_X Temperature (K)\n"
    "legend_y Cell volume\n"
    "PLOT_TYPE Polyline\n"
    "{/ Run 12\n"
    "N_POINTS 3\n"
    "1.0 10.0 0.5\n"
    "2.0 20.0 0.25 99\n"
    "3.0\n"
    "Marker\n"
    "/}\n"
    "{/Run 13\n"
    "errbar\n"
    "N_POINTS 2\n"
    "4 40\n"
    "5 50\n"
    "markers\n"
    "legend:\n"
    "legend\n"
    "/}\n";

TEST_F(GdfFile, HeaderBlocksPointsAndOptions) {
  Generic_Graph_Type g;
  std::string message;
  ASSERT_TRUE(read(Two_Curves, g, message)) << message;
  EXPECT_EQ(g.title, "Two runs");
  EXPECT_EQ(g.x_legend, "Temperature (K)");
  EXPECT_EQ(g.y_legend, "Cell volume");  // keywords in any case
  EXPECT_EQ(g.plot_kind, "polyl");
  ASSERT_EQ(g.nplots, 2);
  EXPECT_EQ(g.npts[0], 3);
  EXPECT_EQ(g.npts[1], 2);
  // The text after the block line's first word.
  EXPECT_EQ(g.legend_text[0], "Run 12");
  EXPECT_EQ(g.legend_text[1], "13");
  // Tables of the largest count, zero past a curve's own points.
  ASSERT_EQ(g.X.rows(), 3);
  ASSERT_EQ(g.X.cols(), 2);
  EXPECT_FLOAT_EQ(g.Y(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(g.S(2, 1), 0.25f);  // a fourth number ignored
  EXPECT_FLOAT_EQ(g.X(3, 1), 3.0f);   // one number: y and S 0
  EXPECT_FLOAT_EQ(g.Y(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(g.S(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(g.Y(2, 2), 50.0f);
  EXPECT_FLOAT_EQ(g.X(3, 2), 0.0f);
  // Option words: exactly the word in the first seven characters, before or after the points.
  EXPECT_TRUE(g.marker[0]);
  EXPECT_FALSE(g.errbar[0]);
  EXPECT_FALSE(g.marker[1]);  // "markers" is no option
  EXPECT_TRUE(g.errbar[1]);
  EXPECT_TRUE(g.legend[1]);  // "legend:" is none, "legend" is
  EXPECT_FALSE(g.legend[0]);
  EXPECT_EQ(Generic_Points(g, 1), 3);
  EXPECT_EQ(Generic_Points(g, 3), 0);
}

// Each error of the reading with its text.
TEST_F(GdfFile, EachErrorHasItsText) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "No lines could be read"},
      {"TITLE x\n{/ a\nN_POINTS 1\n1 2\n/}\n", "Error reading the number of Plots!"},
      {"N_PLOTS 1 2\n{/ a\nN_POINTS 1\n1 2\n/}\n", "Error reading the number of Plots!"},
      {"N_PLOTS 0\n", "Number of plots to draw is zero!"},
      // Three openings, two closings: two complete blocks.
      {"N_PLOTS 3\n{/ a\nN_POINTS 1\n1 2\n/}\n{/ b\nN_POINTS 1\n1 2\n/}\n{/ c\nN_POINTS 1\n1 2\n",
       "Plot information incompatible with the number of curves!"},
      {"N_PLOTS 1\n{/ a\n1 2\n/}\n", "Error reading the maximum points for curves!"},
      {"N_PLOTS 2\n{/ a\nN_POINTS 1\n1 2\n/}\n{/ b\nN_POINTS 1 2\n1 2\n/}\n",
       "Error in the number of points for this data set"},
      // Five announced, three given: the closing line is no point.
      {"N_PLOTS 1\n{/ a\nN_POINTS 5\n1 2\n2 3\n3 4\n/}\n", "Error reading data!"},
      {"N_PLOTS 1\n{/ a\nN_POINTS 1\nx 2\n/}\n", "Error reading data!"},
      {"N_PLOTS 1\nPLOT_TYPE PieChart\n{/ a\nN_POINTS 1\n1 two label\n/}\n", "Error reading data!"},
  };
  for (const auto& c : cases) {
    Generic_Graph_Type g;
    std::string message;
    if (*c.text == '\0') {
      EXPECT_FALSE(Read_GDF("absent.gdf", g, message));
    } else {
      EXPECT_FALSE(read(c.text, g, message)) << c.text;
    }
    EXPECT_EQ(message, c.message) << c.text;
  }
}

// A block whose count is below 0 is a curve without points; the other
// curves of the file are read and drawn as usual.
TEST_F(GdfFile, NegativePointCountIsACurveWithoutPoints) {
  Generic_Graph_Type g;
  std::string message;
  ASSERT_TRUE(read("N_PLOTS 2\n{/ a\nN_POINTS -3\n/}\n{/ b\nN_POINTS 2\n1 2\n3 4\n/}\n", g, message)) << message;
  ASSERT_EQ(g.nplots, 2);
  EXPECT_EQ(Generic_Points(g, 1), 0);
  EXPECT_EQ(Generic_Points(g, 2), 2);
  EXPECT_FLOAT_EQ(g.Y(2, 2), 4.0f);
}

// The count of a last block running past the file's end reads nothing past it.
TEST_F(GdfFile, PointCountPastTheEndOfTheFile) {
  Generic_Graph_Type g;
  std::string message;
  EXPECT_FALSE(read("N_PLOTS 1\n{/ a\nN_POINTS 4\n1 2\n/}\n2 3\n", g, message));
  EXPECT_EQ(message, "Error reading data!");
}

TEST_F(GdfFile, MoreThanFortyBlocksAreRefused) {
  std::string text = "N_PLOTS 40\n";
  for (int k = 0; k < 41; ++k) text += "{/ c\nN_POINTS 1\n1 2\n/}\n";
  Generic_Graph_Type g;
  std::string message;
  EXPECT_FALSE(read(text, g, message));
  EXPECT_EQ(message, "Plot information incompatible with the number of curves!");
  std::string big = "N_PLOTS 41\n";
  for (int k = 0; k < 41; ++k) big += "{/ c\nN_POINTS 1\n1 2\n/}\n";
  EXPECT_FALSE(read(big, g, message));
  EXPECT_EQ(message, "Plot information incompatible with the number of curves!");
}

TEST_F(GdfFile, PlotKindsByTheirFirstFiveLetters) {
  const struct {
    const char* word;
    const char* kind;
  } cases[] = {{"Polyline", "polyl"}, {"POLYLINE", "polyl"}, {"polyl", "polyl"}, {"Scatter", "scatt"},
               {"histogram", "histo"}, {"PolarPlot", "polar"}, {"PieChart", "piech"}, {"bars", "bars"}};
  for (const auto& c : cases) {
    Generic_Graph_Type g;
    std::string message;
    ASSERT_TRUE(read(std::string("N_PLOTS 1\nPLOT_TYPE ") + c.word + "\n{/ a\nN_POINTS 1\n1 2 x\n/}\n", g, message))
        << message;
    EXPECT_EQ(g.plot_kind, c.kind) << c.word;
  }
  // No PLOT_TYPE: the kind read before stays.
  Generic_Graph_Type g;
  g.plot_kind = "histo";
  std::string message;
  ASSERT_TRUE(read("N_PLOTS 1\n{/ a\nN_POINTS 1\n1 2\n/}\n", g, message));
  EXPECT_EQ(g.plot_kind, "histo");
}

// A pie file: labels from the point lines, every block from the first label on.
TEST_F(GdfFile, PieLabelsOfEveryBlockFromTheFirst) {
  Generic_Graph_Type g;
  std::string message;
  ASSERT_TRUE(read("N_PLOTS 2\nPLOT_TYPE piechart\n"
                   "{/ first\nN_POINTS 3\n1 200.39 Ca\n2 92.92 P\n3 191.99 O\n/}\n"
                   "{/ second\nN_POINTS 2\n1 5 Na\n2 6 Cl\n/}\n",
                   g, message))
      << message;
  EXPECT_EQ(g.plot_kind, "piech");
  EXPECT_EQ(g.legend_text[0], "Na");
  EXPECT_EQ(g.legend_text[1], "Cl");
  EXPECT_EQ(g.legend_text[2], "O");
  EXPECT_FLOAT_EQ(g.Y(1, 1), 200.39f);
  EXPECT_FLOAT_EQ(g.Y(3, 1), 191.99f);
}

// A second file sets its own options; a failed one leaves the model whole.
TEST_F(GdfFile, SecondFileAndFailedRead) {
  Generic_Graph_Type& g = Generic_Graph;
  std::string message;
  ASSERT_TRUE(read(Two_Curves, g, message));
  ASSERT_TRUE(read("TITLE Plain\nN_PLOTS 2\n{/ a\nN_POINTS 1\n1 2\n/}\n{/ b\nN_POINTS 1\n1 2\n/}\n", g, message));
  EXPECT_FALSE(g.marker[0]);
  EXPECT_FALSE(g.errbar[1]);
  EXPECT_FALSE(g.legend[1]);
  // Three curves, the third unreadable.
  const std::string bad =
      "TITLE Broken\nN_PLOTS 3\n{/ a\nN_POINTS 7\n1 2\n2 2\n3 2\n4 2\n5 2\n6 2\n7 2\n/}\n"
      "{/ b\nN_POINTS 1\n1 2\n/}\n{/ c\nN_POINTS 1\nq 2\n/}\n";
  int failure = 0;
  korv::test::write_file("bad.gdf", bad);
  Read_GDF_File("bad.gdf", failure);
  EXPECT_EQ(failure, 1);
  EXPECT_NE(gui::recording_log().find("Error reading data!"), std::string::npos) << "the error box";
  EXPECT_EQ(g.title, "Plain");
  EXPECT_EQ(g.nplots, 2);
  EXPECT_EQ(g.X.rows(), 1);
  EXPECT_EQ(g.lines.size(), 10);
}

// The title keyword anywhere in a line: an earlier line that holds it wins.
TEST_F(GdfFile, HeaderKeywordsAnywhereInALine) {
  Generic_Graph_Type g;
  std::string message;
  ASSERT_TRUE(read("! comment with title\nSubtitle of run 5\nTITLE Real title\nN_PLOTS 1\n{/ a\nN_POINTS 1\n1 2\n/}\n",
                   g, message));
  EXPECT_EQ(g.title, "of run 5");
}

// The extension: four characters from the whole name's last "." on, a
// folder's dot included.
TEST(GenericNames, ExtensionFromTheLastDot) {
  const struct {
    const char* name;
    const char* ext;
  } cases[] = {{"run.GDF", ".gdf"}, {"a/b.c/run.seq", ".seq"}, {"in.dir/plain", ".dir"}, {"w/x.gdf/data", ".gdf"},
               {"x.gdfile", ".gdf"}, {"noext", ""}};
  for (const auto& c : cases) EXPECT_EQ(Generic_Extension(c.name), c.ext) << c.name;
}

}  // namespace curvidex_generic_model_test
