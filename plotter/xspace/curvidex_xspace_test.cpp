// The variable of the main plot: titles and menu for every value, every cell
// of the merge table and of the conversion table with their texts, and the
// dialogs of the plotter's resource file answered by script.
#include "curvidex_xspace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_xspace_test {

using namespace curvidex;
namespace gui = korv::gui;

// The messages break their lines with a lone carriage return, so the expected texts are joined
// with this string and not with a newline.
const std::string CR(1, '\r');

// Stands in for the program's menu with one popup. checked() and enabled() dereference what
// find_menu_item returns without testing it, so a command id queried in a test has to be in this
// list.
gui::Menu xspace_menu() {
  gui::MenuItem pop;
  pop.text = "&X space";
  const std::pair<int, const char*> items[] = {{40042, "2theta"},   {40043, "Time (TOF)"},
                                               {40017, "d-space"},  {40089, "Q-space"},
                                               {40081, "s-space"},  {40087, "Change wavelength"},
                                               {40088, "Change ddt1/dtt2"}};
  for (auto [c, t] : items) {
    gui::MenuItem it;
    it.command = c;
    it.text = t;
    it.checkable = true;
    pop.items.push_back(it);
  }
  return {pop};
}

// The code under test works on globals: the current variable, the two axis titles, the mixed flag
// and the profile store. A test therefore calls begin() first to put them in a known state, then
// fills the store with add().
struct XSpace : gui::fixture::Recording_Test {
  // The script holds the answers for the dialogs of the whole test, used up in order; an empty
  // script is for tests that expect no dialog. The return type has to stay void because
  // ASSERT_TRUE returns from the function without a value.
  void begin(const std::string& script) {
    start(script);
    gui::ResourceSet set;
    std::string error;
    ASSERT_TRUE(gui::resource_load(std::string(KORV_TEST_DATA_DIR) + "/curvidex2006.res", set, error)) << error;
    ASSERT_TRUE(gui::set_menu(0, xspace_menu()));
    // "----" is the state before a variable is chosen, in which the merge table accepts a file of
    // each known type. The strings are padded to fixed widths, 20 here and 40 for the titles, so
    // tests compare them through t().
    Current_XSpace = korv::fixed_text("----", 20);
    XAxis_Title = korv::blank_text(40);
    YAxis_Title = korv::blank_text(40);
    Mixed_Scat_Vars = false;
    Clear_All_Profiles();
  }
  static bool checked(int c) { return gui::find_menu_item(c)->checked; }
  static bool enabled(int c) { return gui::find_menu_item(c)->enabled; }
  // Profile k of the store: two points, variable v, first constant c1.
  static void add(const std::string& v, float c1, std::vector<float> x = {10.0f, 20.0f}) {
    // The count is raised first and then serves as the 1-based number of the new profile. With
    // nperfiles at 0 the profile becomes number 1, which is how the tests below reuse the first
    // slot.
    Profile_Store_Type& s = Profile_Store;
    const int k = ++s.nperfiles;
    Diffraction_Pattern& p = s.pattern(k);
    // Slots are reused between cases, so the pattern is reset to keep constants, legends or
    // converted abscissae of an earlier case from leaking into this one.
    p = Diffraction_Pattern{};
    korv::set_text(p.scattering_variable, v);
    p.npts = static_cast<int>(x.size());
    p.x = korv::Array1<float>(p.npts);
    p.y = korv::Array1<float>(p.npts, 1.0f);
    // Array1 counts from 1 and the vector from 0, hence the shift by one.
    for (int i = 1; i <= p.npts; ++i) p.x(i) = x[static_cast<size_t>(i - 1)];
    p.alloc_x = p.alloc_y = true;
    // The meaning of the first constant follows the variable: the wavelength for "2theta", dtt1
    // for "TOF". Zero means it is not known, which makes a conversion ask for it.
    p.conv(1) = c1;
    Clear_Profile_Record(s.profile(k));
    // The names file1.dat, file2.dat and so on follow the profile number; the refusal messages
    // quote them, so the expected texts depend on this pattern.
    korv::set_text(s.profile(k).file_name, "file" + std::to_string(k) + ".dat");
  }
};

// Drops the blanks that pad the fixed-width strings, so that they compare equal to plain literals.
std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }

TEST_F(XSpace, TitlesAndMenuForEveryValue) {
  begin("");
  struct Case {
    const char* v;
    std::string x, y;
    int checked;            // 0: none
    bool conversions, lambda, dtt;
  } cases[] = {
      {"2theta", "2theta (deg)", "Intensity (arb. units)", 40042, true, true, false},
      {"TOF", "TOF (\xB5sec)", "Intensity (arb. units)", 40043, true, false, true},
      {"mono", "sin(theta)/lambda", "Fcalc. - Fobs.", 0, false, false, false},
      {"d-space", "d-spacing (\xC5)", "Intensity (arb. units)", 40017, true, false, false},
      {"q-space", "Q (\xC5-1)", "Intensity (arb. units)", 40089, true, false, false},
      {"s-space", "s (\xC5-1)", "Intensity (arb. units)", 40081, true, false, false},
      {"Lambda", "Lambda", "F(Lambda)", 0, false, false, false},
      {"Energy", "Energy", "F(Energy).", 0, false, false, false},
      {"Frequency", "Frequency", "F(Frequency)", 0, false, false, false},
      {"Temperature", "Temperature", "F(Temperature)", 0, false, false, false},
      {"Time", "Time", "F(time)", 0, false, false, false},
      {"r.l.u.", "r.l.u.", "Intensity (arb. units)", 0, false, false, false},
      {"Distance", "Distance(R) (Angstroms)", "G(R)", 0, false, false, false},
  };
  // The state is not reset between cases, so each one also shows that the marks of the one before
  // are gone: "mono" follows "TOF" and must leave no item checked.
  for (const Case& c : cases) {
    Set_XSpace_Titles(c.v);
    EXPECT_EQ(t(Current_XSpace), c.v);
    // Taking a new name must keep the fixed width: "TOF" is stored with 17 blanks after it.
    EXPECT_EQ(Current_XSpace.size(), 20u);
    EXPECT_EQ(t(XAxis_Title), c.x) << c.v;
    EXPECT_EQ(t(YAxis_Title), c.y) << c.v;
    // At most one item may carry the mark. A case with checked = 0 matches none of these ids, so
    // all five must then be unchecked.
    for (int cmd : {40042, 40043, 40017, 40089, 40081}) EXPECT_EQ(checked(cmd), cmd == c.checked) << c.v << " " << cmd;
    for (int cmd : {40017, 40089, 40081}) EXPECT_EQ(enabled(cmd), c.conversions) << c.v << " " << cmd;
    EXPECT_EQ(enabled(40087), c.lambda) << c.v;
    EXPECT_EQ(enabled(40088), c.dtt) << c.v;
  }
  // The second argument matters for the y title here: "PRF" gives the scaled text, while the same
  // variable without it gave "G(R)" in the table above.
  Set_XSpace_Titles("Distance", "PRF");
  EXPECT_EQ(t(YAxis_Title), "G(R) x 1000");
  // Given titles: x always, y only for the general abscissae.
  Set_XSpace_Titles("2theta", std::nullopt, "My x  ", "My y");
  EXPECT_EQ(t(XAxis_Title), "My x");
  EXPECT_EQ(t(YAxis_Title), "Intensity (arb. units)");
  // Energy is one of the general abscissae, so here the given y title is taken, unlike the 2theta
  // call before it.
  Set_XSpace_Titles("Energy", std::nullopt, "E (meV)", "S(E)");
  EXPECT_EQ(t(YAxis_Title), "S(E)");
  // Unknown: the name taken, the menu reset, the titles kept.
  Set_XSpace_Titles("Pressure");
  EXPECT_EQ(t(Current_XSpace), "Pressure");
  // This is the title left by the Energy call above, so the order of these calls matters to the
  // check.
  EXPECT_EQ(t(XAxis_Title), "E (meV)");
  EXPECT_FALSE(enabled(40017));
}

// Every cell of the merge table, by row (the plot) and column (the file).
TEST_F(XSpace, MergeTableEveryCell) {
  begin("");
  const std::string xsp = "It is not possible to merge different x-spaces";
  const std::string scat = "It is not possible to merge different scattering variables";
  const std::string perm = "conversion of xspace is not permitted";
  const char* A = "accept";
  const char* C = "convert";
  // One row per variable of the plot, one column per type of file. A cell holds "accept",
  // "convert" or the full text of the refusal, and run() picks its checks by that.
  struct Row {
    const char* row;
    std::string c2t, ctof, cmono, cgen;  // the general column as "Time"
  } rows[] = {
      {"----", A, A, A, A},
      {"2theta", A, "Present space: 2theta, file in TOF," + CR + scat + " ",
       "Present Space: 2theta, file type Integrated Intensity," + CR + perm,
       "Present Space: 2theta, file type: General Abcisa," + CR + xsp},
      {"TOF", "Present space: TOF, file in 2theta," + CR + scat, A,
       "Present space: TOF, file type Integrated Intensity," + CR + perm,
       "Present Space: TOF, file type: General Abcisa," + CR + xsp},
      {"mono", "Present space: Integrated Intensity, file in 2theta," + CR + perm,
       "Present space: Integrated Intensity, file in TOF," + CR + perm,
       "Present space: Integrated Intensity, file type Integrated Intensity," + CR +
           "only one profile of type Integrated Intensity can be plotted at same time",
       "Present Space: Integrated Intensity, file type: General Abcisa," + CR + xsp},
      {"d-space", C, C,
       "Present space: d-spacing, file type Integrated Intensity," + CR +
           "only a single Integrated Intensity type is allowed at the same time",
       "Present Space: d-spacing, file type: General Abcisa," + CR + xsp},
      {"q-space", C, C,
       "Present Space: q-space, file type Integrated Intensity ," + CR +
           "only one profile of type Integrated Intensity is allowed at same time",
       "Present Space: q-space, file type: General Abcisa," + CR + xsp},
      {"s-space", C, C,
       "Present Space: s-space, file type Integrated Intensity," + CR +
           "only one Integrated Intensity pattern is allowed at the same time",
       "Present Space: s-space, file type: General Abcisa," + CR + xsp},
  };
  // Runs one cell: sets the plot's variable, loads a single profile of the column's type and
  // compares the outcome with the cell.
  auto run = [&](const std::string& row, const std::string& col, const std::string& want) {
    Set_XSpace_Titles(row == "----" ? "----" : row);
    // Emptying the count makes add() write profile 1 again, the one that is passed to the call.
    Profile_Store.nperfiles = 0;
    // The constant must not be zero: it serves as wavelength or dtt1 in the "convert" cells, and
    // with zero a dialog would open that the empty script cannot answer.
    add(col, 1.54f, {10.0f, 20.0f});
    Diffraction_Pattern& p = Profile_Store.pattern(1);
    bool failed = false;
    std::string msg(500, ' ');
    Set_Profile_XSpace(p, Profile_Store.profile(1), failed, msg);
    if (want == A) {
      EXPECT_FALSE(failed) << row << " / " << col;
      // Success is reported in the text as well as in the flag: the blank message comes back as
      // "noerror".
      EXPECT_EQ(t(msg), "noerror");
      EXPECT_FLOAT_EQ(p.x(1), 10.0f);
    } else if (want == C) {
      EXPECT_FALSE(failed) << row << " / " << col << ": " << t(msg);
      // Only the fact of a conversion is checked here; the converted values are checked in the
      // tests further down. With 2theta 10 and 20 at 1.54, for example, the first d is about 4.43,
      // well away from 10.
      EXPECT_NE(p.x(1), 10.0f);
    } else {
      EXPECT_TRUE(failed) << row << " / " << col;
      // The message is padded, so its start is compared with the whole expected text, including a
      // final blank such as the one in the 2theta/TOF cell. The size check after it makes sure
      // that nothing but padding follows.
      EXPECT_EQ(msg.substr(0, want.size()), want) << row << " / " << col;
      EXPECT_EQ(t(msg).size(), korv::trimmed(want).size());
    }
  };
  for (const Row& r : rows) {
    run(r.row, "2theta", r.c2t);
    run(r.row, "TOF", r.ctof);
    run(r.row, "mono", r.cmono);
    run(r.row, "Time", r.cgen);
    // A file must come in a variable it was measured in: "d-space" is a space for the plot only,
    // so every row refuses it, even "----".
    run(r.row, "d-space", "Unknown scattering variable: d-space");
  }
  // The general rows: the same variable accepted, the others refused.
  const char* general[] = {"Lambda", "Energy", "Temperature", "Frequency", "Time", "Distance", "r.l.u."};
  for (const char* g : general) {
    const std::string G(g);
    run(G, G, A);
    run(G, "2theta", "Present space: " + G + ", file in 2Theta," + CR + xsp);
    run(G, "TOF", "Present space: " + G + ", file in TOF," + CR + xsp);
    run(G, "mono", "Present Space: " + G + ", file type Integrated Intensity " + CR + xsp);
    // The refused variable must differ from the row's own, so the Lambda row is tried with Energy
    // and the others with Lambda.
    const std::string other = G == "Lambda" ? "Energy" : "Lambda";
    // The "r.l.u." row answers with the bare sentence, without the two names in front of it.
    run(G, other, G == "r.l.u." ? xsp : "Present Space: " + G + ", file type General Abcisa " + CR + xsp);
  }
  // "2Theta" is not "2theta".
  run("----", "2Theta", "Unknown scattering variable: 2Theta");
  // Set_XSpace_Titles takes an unknown name as it is, so the plot can be in a variable that has no
  // row; loading a file is then refused.
  run("Pressure", "2theta", "Curvidex in unknown X-space ");
}

TEST_F(XSpace, FirstProfileSetsTheVariableAndTheLegends) {
  begin("");
  add("Energy", 0.0f);
  // Only the x legend is filled in. The x title must come from it, while the y title falls back to
  // the default of the variable.
  korv::set_text(Profile_Store.pattern(1).x_legend, "Energy (meV)");
  // Starts as true so that the check fails unless the call itself clears the flag.
  bool failed = true;
  std::string msg(200, ' ');
  Set_Profile_XSpace(Profile_Store.pattern(1), Profile_Store.profile(1), failed, msg);
  EXPECT_FALSE(failed);
  EXPECT_EQ(t(Current_XSpace), "Energy");
  EXPECT_EQ(t(XAxis_Title), "Energy (meV)");
  EXPECT_EQ(t(YAxis_Title), "F(Energy).");
  EXPECT_EQ(t(Profile_Store.pattern(1).scattering_variable), "Energy");
}

// Plot in d; a TOF file without dtt1: Cancel, OK with 0, OK with 5000.
TEST_F(XSpace, TimeOfFlightQuestionOnLoad) {
  // dtt2 -50: R = dtt2/dtt1^2 = -2e-6, beyond the linear limit of 1e-6,
  // so d solves t = dtt1 d + dtt2 d^2: 9800 us is d = 2 A.
  begin("button 2\nbutton 1\nset 1316 5000\nset 1317 -50\nbutton 1\n");
  // The plot has to be in d before the file comes in; with "----" the TOF file would be accepted
  // as it is and no question asked.
  Set_XSpace_Titles("d-space");
  const std::vector<float> x = {5000.0f, 9800.0f};
  const char* want[] = {"Load profile cancelled",
                        "vtt1 <= 0 - Value incorrect for file1.dat\rOperation cancelled.", nullptr};
  // Each pass uses up its own part of the script: button 2 cancels, button 1 alone confirms the 0
  // the file came with, and the last pass fills in both constants before confirming. The order of
  // the texts must match the script.
  for (const char* w : want) {
    Profile_Store.nperfiles = 0;
    add("TOF", 0.0f, x);
    bool failed = false;
    std::string msg(500, ' ');
    Set_Profile_XSpace(Profile_Store.pattern(1), Profile_Store.profile(1), failed, msg);
    if (w) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(t(msg), w);
    } else {
      ASSERT_FALSE(failed) << t(msg);
      // The answer is kept in the profile's constants as well as used. By hand for the second
      // point: 5000 x 2 - 50 x 4 = 9800.
      EXPECT_FLOAT_EQ(Profile_Store.pattern(1).conv(1), 5000.0f);
      EXPECT_NEAR(Profile_Store.pattern(1).x(2), 2.0f, 1e-6);
      EXPECT_EQ(t(Current_XSpace), "d-space");
    }
  }
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("Set dtt1/dtt2 to..."), std::string::npos) << log;
}

// Plot in Q, a 2theta file with its wavelength: converted without a question.
TEST_F(XSpace, ConvertedOnLoadWithoutQuestion) {
  // The script stays empty because the wavelength comes with the file, so no dialog needs an
  // answer.
  begin("");
  Set_XSpace_Titles("q-space");
  add("2theta", 1.54f, {10.0f, 20.0f});
  bool failed = true;
  std::string msg(500, ' ');
  Set_Profile_XSpace(Profile_Store.pattern(1), Profile_Store.profile(1), failed, msg);
  EXPECT_FALSE(failed);
  // Q = 4 pi sin(theta) / lambda, ascending.
  EXPECT_NEAR(Profile_Store.pattern(1).x(2), 4.0 * M_PI * std::sin(10.0 * M_PI / 180.0) / 1.54, 1e-5);
  // The abscissa is 2theta, so the sine takes half of it: 10 degrees gives sin(5 deg) and Q of
  // about 0.711, 20 degrees about 1.417. Q grows with the angle, so the points keep their order.
  EXPECT_NEAR(Profile_Store.pattern(1).x(1), 4.0 * M_PI * std::sin(5.0 * M_PI / 180.0) / 1.54, 1e-5);
  EXPECT_EQ(t(Current_XSpace), "q-space");
  EXPECT_EQ(t(XAxis_Title), "Q (\xC5-1)");
}

// The refusals of the conversion of all profiles; nothing changes.
TEST_F(XSpace, ConversionTableRefusals) {
  begin("");
  // msg is compared in full once the padding is off. The wording varies slightly from target to
  // target, so the texts have to be kept letter for letter.
  struct Case {
    const char* cur;
    const char* target;
    bool mixed;
    const char* msg;
  } cases[] = {
      {"2theta", "2theta", false, "Same xspace..."},
      {"2theta", "Energy", false, "Unknown Xspace target"},
      {"d-space", "2theta", true,
       "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin."},
      {"d-space", "TOF", true,
       "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin."},
      {"TOF", "2theta", false, "Fault in Curvidex: Impossible to convert TOF -> 2theta"},
      {"2theta", "TOF", false, "Fault in Curvidex: Impossible to convert 2theta -> TOF"},
      {"mono", "2theta", false, "Conversion not possible"},
      {"mono", "TOF", false, "Conversion not possible"},
      {"mono", "d-space", false, "Conversion not possible"},
      {"mono", "q-space", false, "Conversion not possible"},
      {"mono", "s-space", false, "Conversion not posible"},
      {"----", "d-space", false, "Curvidex in unknown xspace : ----"},
      {"Lambda", "2theta", false, "Curvidex in unknown xspace : Lambda"},
      {"Lambda", "TOF", false, "Curvidex in unknown xspace : Lambda"},
      {"Lambda", "q-space", false, "Curvidex in unknown xspace  : Lambda"},
      {"Lambda", "s-space", false, "Curvidex in unknown xspace : Lambda"},
  };
  for (const Case& c : cases) {
    Clear_All_Profiles();
    add("2theta", 1.54f);
    // This changes the variable of the plot but not the profile, whose x stay 10 and 20. That is
    // enough here, since every case must be refused before the points are touched.
    Set_XSpace_Titles(c.cur);
    // Set by hand, as the single profile loaded here cannot make a mix. It decides only the cases
    // that go back from d to a measured variable.
    Mixed_Scat_Vars = c.mixed;
    bool failed = false;
    std::string msg(500, ' ');
    Convert_XSpace(c.target, failed, msg);
    EXPECT_TRUE(failed) << c.cur << " -> " << c.target;
    EXPECT_EQ(t(msg), c.msg) << c.cur << " -> " << c.target;
    EXPECT_EQ(t(Current_XSpace), c.cur);
    EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 10.0f);
  }
}

// Every conversion the table runs, checked by the values of one profile:
// 2theta 10, 20 with lambda 1.54 as d, Q and s, and back.
TEST_F(XSpace, ConversionTableChains) {
  begin("");
  const double l = 1.54;
  // Bragg's law, d = lambda / (2 sin(theta)), gives about 8.835 for 2theta 10 and 4.434 for 20.
  // All expected values are derived from these two.
  const double d10 = l / (2 * std::sin(5 * M_PI / 180)), d20 = l / (2 * std::sin(10 * M_PI / 180));
  // The expected abscissa in variable v for a spacing d, worked out independently of the code
  // under test.
  auto value = [&](const std::string& v, double d) {
    if (v == "2theta") return 2 * std::asin(l / (2 * d)) * 180 / M_PI;
    if (v == "d-space") return d;
    if (v == "q-space") return 2 * M_PI / d;
    return 1 / d;
  };
  const char* vars[] = {"2theta", "d-space", "q-space", "s-space"};
  for (const char* from : vars)
    for (const char* to : vars) {
      // The same variable twice is refused with "Same xspace...", so twelve of the sixteen pairs
      // are run.
      if (std::string(from) == to) continue;
      Clear_All_Profiles();
      Set_XSpace_Titles("2theta");
      // Two equal profiles, so that a conversion that stopped after the first one would show.
      add("2theta", 1.54f, {10.0f, 20.0f});
      add("2theta", 1.54f, {10.0f, 20.0f});
      bool failed = true;
      std::string msg(500, ' ');
      // The store always starts in 2theta. Any other starting variable is reached by a first
      // conversion, so those pairs run through two calls in a row.
      if (std::string(from) != "2theta") {
        Convert_XSpace(from, failed, msg);
        ASSERT_FALSE(failed) << t(msg);
      }
      Convert_XSpace(to, failed, msg);
      ASSERT_FALSE(failed) << from << " -> " << to << ": " << t(msg);
      EXPECT_EQ(t(Current_XSpace), to);
      for (int k = 1; k <= 2; ++k) {
        const Diffraction_Pattern& p = Profile_Store.pattern(k);
        const double a = value(to, d10), b = value(to, d20);
        // Abscissae must ascend after every conversion. Going to d turns the order round: x(1) is
        // then 4.434, from 2theta 20, and x(2) is 8.835. The tolerance is relative to the larger
        // value, as the points are floats.
        EXPECT_NEAR(p.x(1), std::min(a, b), 2e-5 * std::max(a, b)) << from << " -> " << to;
        EXPECT_NEAR(p.x(2), std::max(a, b), 2e-5 * std::max(a, b)) << from << " -> " << to;
        // The profile goes on naming the variable of its file while it is plotted in another one.
        EXPECT_EQ(t(p.scattering_variable), "2theta");
      }
    }
}

// Three profiles, the second without a wavelength: the grid opens.
TEST_F(XSpace, WavelengthGridSetAllAndLeftAtZero) {
  // One script line per dialog: the first enters a wavelength, presses the button that gives it to
  // all profiles and confirms; the second confirms with nothing entered; the third cancels.
  begin("set 1327 1.5406\nbutton 1328\nbutton 1\n"
        "button 1\n"
        "button 2\n");
  // Loads the profiles afresh before each call, since the first one converts the points and fills
  // in the missing wavelength.
  auto three = [&] {
    Clear_All_Profiles();
    Set_XSpace_Titles("2theta");
    add("2theta", 1.5406f);
    add("2theta", 0.0f);
    add("2theta", 1.5406f);
  };
  three();
  bool failed = true;
  std::string msg(500, ' ');
  Convert_XSpace("d-space", failed, msg);
  EXPECT_FALSE(failed) << t(msg);
  EXPECT_EQ(t(Current_XSpace), "d-space");
  // Point 2 comes from 2theta 10, because the order turns round in d; the value is about 8.838.
  // Profile 2 can reach it only with the wavelength given in the grid.
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Profile_Store.pattern(k).x(2), 1.5406 / (2 * std::sin(5 * M_PI / 180)), 1e-4);
  // OK with the second left at 0: listed, nothing converted.
  three();
  Convert_XSpace("d-space", failed, msg);
  EXPECT_TRUE(failed);
  // Each name in the list ends in a carriage return, the last one too; t() takes off blanks only,
  // so it stays in the expected text.
  EXPECT_EQ(t(msg), "Invalid value of wavelength found in:\rfile2.dat\r");
  EXPECT_EQ(t(Current_XSpace), "2theta");
  // Profile 1 has a valid wavelength and is still unchanged: one bad value holds back the
  // conversion of all.
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 10.0f);
  // Cancel.
  three();
  Convert_XSpace("d-space", failed, msg);
  EXPECT_TRUE(failed);
  EXPECT_EQ(t(msg), "Conversion of xspace cancelled");
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("Convert Xspace"), std::string::npos);
}

TEST_F(XSpace, TimeOfFlightGridOnItsOwn) {
  // In grid 1318 the entry "2 1" lands in the first constant of profile 1 and "3 1" in its second.
  // The last button 2 belongs to the second call and cancels it.
  begin("cell 1318 2 1 6000\ncell 1318 3 1 -1.5\nbutton 1\nbutton 2\n");
  Clear_All_Profiles();
  Set_XSpace_Titles("TOF");
  add("TOF", 5000.0f, {5000.0f, 10000.0f});
  bool failed = true;
  // Called directly, the dialog only stores the constants; the points are left to the conversion
  // that normally follows.
  Convert_XSpace_From_TOF_Dialog(failed);
  EXPECT_FALSE(failed);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).conv(1), 6000.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).conv(2), -1.5f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 5000.0f);  // nothing converted
  Convert_XSpace_From_TOF_Dialog(failed);
  EXPECT_TRUE(failed);
}

}  // namespace curvidex_xspace_test
