#include "curvidex_preferences.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "curvidex_io_files_internal.h"
#include "korv_io_format.h"
#include "korv_text.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;

Plot_Preferences_Type Plot_Preferences;

namespace {

// The five fields of a text (R the values or the references to them).
template <class R, class P>
R Text_Fields(P& p, Plot_Text t) {
  switch (t) {
    case Plot_Text::Label_X:
      return {p.Label_X_Colour, p.Label_X_Position, p.Label_X_Font, p.Label_X_Style, p.Label_X_Size};
    case Plot_Text::Label_Y:
      return {p.Label_Y_Colour, p.Label_Y_Position, p.Label_Y_Font, p.Label_Y_Style, p.Label_Y_Size};
    case Plot_Text::Legend:
      return {p.Legend_Colour, p.Legend_Position, p.Legend_Font, p.Legend_Style, p.Legend_Size};
    case Plot_Text::Scale_X:
      return {p.Scale_X_Colour, p.Scale_X_Format, p.Scale_X_Font, p.Scale_X_Style, p.Scale_X_Size};
    case Plot_Text::Scale_Y:
      return {p.Scale_Y_Colour, p.Scale_Y_Format, p.Scale_Y_Font, p.Scale_Y_Style, p.Scale_Y_Size};
    case Plot_Text::Title: break;
  }
  return {p.Title_Colour, p.Title_Position, p.Title_Font, p.Title_Style, p.Title_Size};
}

template <class R, class P>
R Curve_Fields(P& p, Profile_Curve c) {
  if (c == Profile_Curve::Ydif)
    return {p.Ydif_Colour, p.Ydif_Line_Style, p.Ydif_Line_Width, p.Ydif_Marker_Type, p.Ydif_Marker_Size};
  return {p.Ycalc_Colour, p.Ycalc_Line_Style, p.Ycalc_Line_Width, p.Ycalc_Marker_Type, p.Ycalc_Marker_Size};
}

}  // namespace

Text_Style_Refs Text_Style_Of(Plot_Preferences_Type& p, Plot_Text t) { return Text_Fields<Text_Style_Refs>(p, t); }
Text_Style_Type Text_Style(const Plot_Preferences_Type& p, Plot_Text t) { return Text_Fields<Text_Style_Type>(p, t); }
Curve_Look_Refs Curve_Look_Of(Plot_Preferences_Type& p, Profile_Curve c) { return Curve_Fields<Curve_Look_Refs>(p, c); }
Curve_Look_Type Curve_Look(const Plot_Preferences_Type& p, Profile_Curve c) {
  return Curve_Fields<Curve_Look_Type>(p, c);
}

std::string Settings_File_Name = korv::fixed_text("cvdx050.set", 20);
std::string Program_Version = "Version: 0.50", Program_Date = "June 2013";

namespace {

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }
std::string I(long long v, int w) { return io::fmt("(i" + std::to_string(w) + ")", v); }
std::string L(bool b) { return b ? "  T" : "  F"; }

// The fields of one line read left to right; a failure stops the line.
struct Fields {
  std::string_view line;
  size_t pos = 0;
  bool ok = true;
  std::string_view take(size_t w) {
    const std::string_view f = pos < line.size() ? line.substr(pos, w) : std::string_view();
    pos += w;
    return f;
  }
  void integer(size_t w, int& v) {
    if (!ok) return;
    const std::string_view f = take(w);
    std::string digits;
    for (char c : f)
      if (c != ' ') digits += c;
    if (digits.empty()) {
      v = 0;
      return;
    }
    size_t k = digits[0] == '-' || digits[0] == '+' ? 1 : 0;
    if (k == digits.size()) {
      ok = false;
      return;
    }
    for (size_t j = k; j < digits.size(); ++j)
      if (digits[j] < '0' || digits[j] > '9') {
        ok = false;
        return;
      }
    const long long x = std::strtoll(digits.c_str(), nullptr, 10);
    if (x < -2147483647LL || x > 2147483647LL) {
      ok = false;
      return;
    }
    v = static_cast<int>(x);
  }
  void logical(size_t w, bool& v) {
    if (!ok) return;
    const std::string_view f = take(w);
    size_t j = 0;
    while (j < f.size() && f[j] == ' ') ++j;
    if (j < f.size() && f[j] == '.') ++j;
    if (j >= f.size()) {
      v = false;  // an all-blank field
      return;
    }
    const char c = f[j];
    if (c == 'T' || c == 't') v = true;
    else if (c == 'F' || c == 'f') v = false;
    else ok = false;
  }
};


std::string home_pvs() {
  const char* h = std::getenv("HOME");
  return std::string(h ? h : "") + io::path_separator() + ".pvs";
}

}  // namespace

void Set_Default_Preferences() {
  Plot_Preferences_Type d;
  const Plot_Preferences_Type& p = Plot_Preferences;
  d.Main_Width = p.Main_Width;
  d.Main_Height = p.Main_Height;
  d.Title_Screen_Background = p.Title_Screen_Background;
  d.Title_Screen_Colour = p.Title_Screen_Colour;
  d.Save_Recent_Files = p.Save_Recent_Files;
  d.Pravelin_Path = p.Pravelin_Path;
  d.Text_Editor = p.Text_Editor;
  d.Web_Navigator = p.Web_Navigator;
  d.PDF_Reader = p.PDF_Reader;
  d.CIF_Viewer = p.CIF_Viewer;
  d.PS_Viewer = p.PS_Viewer;
  d.Compression_Program = p.Compression_Program;
  d.Pravelin_Exe = p.Pravelin_Exe;
  d.Console_Prefix = p.Console_Prefix;
  // red, blue, yellow, green, magenta, cyan (red + 256 green + 65536 blue)
  const int colours[6] = {255, 16711680, 65535, 65280, 16711935, 16776960};
  for (size_t k = 0; k < d.Curve_Styles.size(); ++k) {
    Curve_Style_Type& c = d.Curve_Styles[k];
    c = Curve_Style_Type{};
    c.Line_Colour = c.Marker_Colour = colours[k % 6];
  }
  auto rgb = [](int r, int g, int b) { return r + 256 * g + 65536 * b; };
  // Graph 2-D.
  d.Frame_Background = rgb(150, 200, 150);
  d.Frame_Foreground = rgb(235, 235, 235);
  d.Title_Single = std::string(50, ' ');
  d.Title_Multi = korv::fixed_text("Plot multi file", 50);
  auto text = [&d](Plot_Text t, const Text_Style_Type& v) {
    const Text_Style_Refs r = Text_Style_Of(d, t);
    r.Colour = v.Colour, r.Position = v.Position, r.Font = v.Font, r.Style = v.Style, r.Size = v.Size;
  };
  text(Plot_Text::Title, {rgb(128, 0, 64), 3, 1, 1, 20});
  text(Plot_Text::Label_X, {rgb(0, 64, 128), 3, 1, 1, 15});
  text(Plot_Text::Label_Y, {rgb(0, 64, 128), 7, 1, 1, 15});
  text(Plot_Text::Legend, {0, 3, 1, 1, 10});
  text(Plot_Text::Scale_X, {0, 0, 1, 1, 12});
  text(Plot_Text::Scale_Y, {0, 0, 1, 1, 12});
  // The refinement profile.
  auto curve = [&d](Profile_Curve c, const Curve_Look_Type& v) {
    const Curve_Look_Refs r = Curve_Look_Of(d, c);
    r.Colour = v.Colour, r.Line_Style = v.Line_Style, r.Line_Width = v.Line_Width, r.Marker_Type = v.Marker_Type,
    r.Marker_Size = v.Marker_Size;
  };
  curve(Profile_Curve::Ycalc, {rgb(0, 0, 0), 0, 1, 2, 5});
  curve(Profile_Curve::Ydif, {rgb(0, 0, 255), 0, 1, 2, 5});
  d.Reflections_Colour = rgb(0, 128, 0);
  d.Reflections_Line_Width = 1;
  d.Live_Reflections = false;
  d.Show_Excluded = true;
  d.Excluded_Colour = rgb(192, 192, 192);
  d.Excluded_Match_Foreground = true;
  d.Ignore_Excluded_At_Sides = false;
  d.Hide_Negative = true;
  // Contour, 3-D, surface, quick view.
  d.Contour_Title = korv::fixed_text("Plot 2D contour multi file", 120);
  d.Contour_Background = rgb(214, 214, 214);
  d.Contour_Foreground = rgb(255, 255, 202);
  d.Contour_Min_Colour = rgb(50, 50, 235);
  d.Contour_Max_Colour = rgb(235, 50, 50);
  d.Contour_Type = 1;
  d.Contour_Granularity = 20;
  d.Contour_Levels = 30;
  const int fill[20][3] = {{0, 0, 191},     {0, 0, 251},     {23, 23, 255},  {62, 62, 255},   {31, 131, 184},
                           {78, 176, 214},  {128, 128, 255}, {3, 222, 222},  {103, 254, 213}, {10, 245, 169},
                           {10, 245, 128},  {16, 248, 33},   {135, 222, 18}, {199, 247, 53},  {234, 234, 0},
                           {255, 255, 0},   {255, 62, 62},   {255, 60, 60},  {255, 0, 0},     {223, 0, 0}};
  for (size_t k = 0; k < 20; ++k) d.Contour_Fill_Colour[k] = rgb(fill[k][0], fill[k][1], fill[k][2]);
  d.Graph3D_Title = korv::fixed_text("Plot 3D multi file", 50);
  d.Graph3D_Background = rgb(220, 200, 253);
  d.Surface_Title = korv::fixed_text("Plot 3D surface multi file", 50);
  d.Surface_Background = rgb(193, 193, 132);
  d.Surface_Lattice = rgb(198, 255, 198);
  d.Surface_Min_Colour = rgb(128, 0, 0);
  d.Surface_Max_Colour = rgb(255, 255, 0);
  d.Surface_Type = 1;
  d.QuickView_Background = rgb(164, 202, 246);
  d.QuickView_Foreground = rgb(255, 255, 255);
  d.QuickView_Flag = true;
  d.QuickView_Draw_Colour = rgb(192, 192, 192);
  d.Use_Internal_Editor = true;
  Plot_Preferences = d;
}

std::string Preferences_File_Path(std::string_view mode) {
#ifdef _WIN32
  const Plot_Preferences_Type& p = Plot_Preferences;
  std::string dir;
  if (trim(mode) == "local") {
    std::error_code ec;
    dir = std::filesystem::current_path(ec).string();
  } else {
    dir = korv::len_trim(p.Pravelin_Path) > 0 ? trim(p.Pravelin_Path) : std::string(".");
  }
  return dir + io::path_separator() + trim(Settings_File_Name);
#else
  (void)mode;
  return home_pvs() + io::path_separator() + trim(Settings_File_Name);
#endif
}

void Write_Preferences_File(int& status, std::string& message, std::string_view mode) {
  status = -1;
  auto set_msg = [&](const std::string& s) {
    if (message.empty()) message = s;
    else korv::set_text(message, s);
  };
  const std::string name = Preferences_File_Path(mode);
  {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ec);
  }
  const Plot_Preferences_Type& p = Plot_Preferences;
  std::vector<std::string> lines;
  auto put = [&](const std::string& s) { lines.push_back(s); };
  auto ints = [](std::initializer_list<int> v) {
    std::string s;
    for (int x : v) s += I(x, 10);
    return s;
  };
  auto text_style = [&](Plot_Text which, bool colour) {
    const Text_Style_Type t = Text_Style(p, which);
    return colour ? ints({t.Colour, t.Position, t.Font, t.Style, t.Size}) : ints({t.Position, t.Font, t.Style, t.Size});
  };
  put("<<<<< Preferences setting file (do not edit and modify) >>>>>");
  // the program's name, version and date, as its title screen gives them
  put("Curvidex-2006 " + trim(Program_Version) + " " + trim(Program_Date));
  put("<-- Main window Preferences -->");
  put(I(p.Main_Width, 5) + I(p.Main_Height, 5) +
      I(p.Title_Screen_Background, 10) + I(p.Title_Screen_Colour, 10) + L(p.Save_Recent_Files));
  put("<-- Environment Preferences -->");
  put(L(p.Always_Save_Context) + L(p.Use_Internal_Editor));
  put(trim(p.Pravelin_Path));
  for (const std::string* s : {&p.Text_Editor, &p.Web_Navigator, &p.PDF_Reader, &p.CIF_Viewer, &p.PS_Viewer,
                               &p.Compression_Program})
    put(korv::fixed_text(*s, 200));
  put(trim(p.Pravelin_Exe));
  put(trim(p.Console_Prefix));
  put("<-- Profile Data Preferences -->");
  for (const Curve_Style_Type& c : p.Curve_Styles)
    put(ints({c.Line_Colour, c.Line_Style, c.Line_Width, c.Marker_Colour, c.Marker_Type, c.Marker_Size}) +
        L(c.Marker_Match));
  put("<-- Graph 2D Preferences -->");
  put(korv::fixed_text(p.Title_Single, 50));
  put(korv::fixed_text(p.Title_Multi, 50));
  put(ints({p.Frame_Background, p.Frame_Foreground, p.Excluded_Colour}) + L(p.Show_Excluded));
  put(text_style(Plot_Text::Title, true));
  put(text_style(Plot_Text::Label_X, true));
  put(text_style(Plot_Text::Label_Y, true));
  put(text_style(Plot_Text::Legend, false));
  put(text_style(Plot_Text::Scale_X, true));
  put(text_style(Plot_Text::Scale_Y, true));
  put("<-- Preferences Profile PRF-->");
  for (const Profile_Curve which : {Profile_Curve::Ycalc, Profile_Curve::Ydif}) {
    const Curve_Look_Type c = Curve_Look(p, which);
    put(ints({c.Colour, c.Line_Style, c.Line_Width, c.Marker_Type, c.Marker_Size}));
  }
  put(ints({p.Reflections_Colour, p.Reflections_Line_Width}) + L(p.Live_Reflections));
  put(I(p.Excluded_Colour, 10) + L(p.Show_Excluded) + L(p.Ignore_Excluded_At_Sides) +
      L(p.Excluded_Match_Foreground) + L(p.Hide_Negative));
  put("<-- Graph 2D Contour Preferences -->");
  put(korv::fixed_text(p.Contour_Title, 120));
  put(ints({p.Contour_Background, p.Contour_Foreground, p.Contour_Min_Colour, p.Contour_Max_Colour}));
  // the type, the custom fill's number of colours (list 1442), its levels (1484)
  put(ints({p.Contour_Type, p.Contour_Granularity, p.Contour_Levels}));
  {
    std::string s;
    for (int c : p.Contour_Fill_Colour) s += I(c, 10);
    put(s);
  }
  put("<-- Graph 3D Preferences -->");
  put(korv::fixed_text(p.Graph3D_Title, 50));
  put(I(p.Graph3D_Background, 10));
  put("<-- Graph 3D Surface Preferences -->");
  put(korv::fixed_text(p.Surface_Title, 50));
  put(ints({p.Surface_Background, p.Surface_Lattice, p.Surface_Min_Colour, p.Surface_Max_Colour}));
  put(I(p.Surface_Type, 10));
  put("<-- QuickView PRF Preferences -->");
  put(ints({p.QuickView_Background, p.QuickView_Foreground}));
  put(L(p.QuickView_Flag));
  put(I(p.QuickView_Draw_Colour, 10));
  std::string reason;
  if (!io_detail::write_lines_replacing(name, lines, reason)) {
    set_msg("Unable to write setting file\r" + reason);
    return;
  }
  status = 0;
}

void Read_Preferences_File(std::string_view name_in, int& status, std::string& message,
                           const std::function<bool(const std::string&)>& confirm_programs) {
  status = -1;
  auto set_msg = [&](const std::string& s) {
    if (message.empty()) message = s;
    else korv::set_text(message, s);
  };
  const std::string name = trim(name_in);
  std::vector<std::string> rec;
  if (!io_detail::read_all_lines(name, rec)) {
    set_msg("Unable to read setting file");
    return;
  }
  Plot_Preferences_Type& p = Plot_Preferences;
  // The programs in use before the file, given back when a caller's
  // question about the file's programs is answered No.
  const Plot_Preferences_Type before = p;
  size_t i = 0;
  bool stopped = false;
  auto next = [&](std::string& l) {
    if (i >= rec.size()) return false;
    l = rec[i++];
    return true;
  };
  // A line that must read; false stops the reading with the message.
  auto need = [&](bool ok, const char* msg) {
    if (!ok) {
      set_msg(msg);
      stopped = true;
    }
    return ok;
  };
  auto text_into = [](const std::string& l, std::string& field) { korv::set_text(field, l); };
  auto text_style = [&](Plot_Text which, bool colour) {
    const Text_Style_Refs t = Text_Style_Of(p, which);
    std::string l;
    if (!next(l)) return false;
    Fields f{l};
    if (colour) f.integer(10, t.Colour);
    f.integer(10, t.Position);
    f.integer(10, t.Font);
    f.integer(10, t.Style);
    f.integer(10, t.Size);
    return f.ok;
  };
  std::string l;
  if (!need(next(l), "Error reading line 1 of header")) return;
  if (!need(next(l), "Error reading line 2 of header")) return;
  if (!need(next(l), "Error reading line 1 of main window preferences values")) return;
  {
    const bool got = next(l);
    Fields f{l};
    f.integer(5, p.Main_Width);
    f.integer(5, p.Main_Height);
    f.integer(10, p.Title_Screen_Background);
    f.integer(10, p.Title_Screen_Colour);
    f.logical(3, p.Save_Recent_Files);
    if (!need(got && f.ok, "Error reading main window preferences values")) return;
  }
  if (!need(next(l), "Error reading title section environment")) return;
  if (next(l)) {
    Fields f{l};
    f.logical(3, p.Always_Save_Context);
    f.logical(3, p.Use_Internal_Editor);
  }
  if (next(l)) text_into(l, p.Pravelin_Path);
  for (std::string* s : {&p.Text_Editor, &p.Web_Navigator, &p.PDF_Reader, &p.CIF_Viewer, &p.PS_Viewer})
    if (next(l)) text_into(l, *s);
  if (!need(next(l), "Error reading enviroment preferences values")) return;
  text_into(l, p.Compression_Program);
  // Lines 14 and 15 may be missing in older files: the profile-data title
  // ("<--") tells how many are there.  Two are the program and the prefix;
  // a single one is the program when it names "pv2k", else the prefix.
  auto is_title = [&](size_t k) { return k < rec.size() && korv::adjustl(rec[k]).compare(0, 1, "<") == 0; };
  if (!need(i < rec.size(), "Error reading enviroment preferences values")) return;
  if (!is_title(i)) {
    if (!is_title(i + 1) || rec[i].find("pv2k") != std::string::npos) {
      text_into(rec[i++], p.Pravelin_Exe);
      if (!need(i < rec.size(), "Error reading enviroment preferences values")) return;
    }
    if (!is_title(i)) {
      const std::string& c = rec[i++];
      if (korv::len_trim(c) > 0) text_into(c, p.Console_Prefix);
    }
  }
  if (!need(next(l), "Error reading title section profiles data")) return;
  for (Curve_Style_Type& c : p.Curve_Styles) {
    const bool got = next(l);
    Fields f{l};
    f.integer(10, c.Line_Colour);
    f.integer(10, c.Line_Style);
    f.integer(10, c.Line_Width);
    f.integer(10, c.Marker_Colour);
    f.integer(10, c.Marker_Type);
    f.integer(10, c.Marker_Size);
    f.logical(3, c.Marker_Match);
    if (!need(got && f.ok, "Error reading setting of profiles data")) return;
  }
  if (!need(next(l), "Error reading title section graphic 2D")) return;
  if (next(l)) text_into(l, p.Title_Single);
  if (next(l)) text_into(l, p.Title_Multi);
  if (next(l)) {
    Fields f{l};
    f.integer(10, p.Frame_Background);
    f.integer(10, p.Frame_Foreground);
    f.integer(10, p.Excluded_Colour);
    f.logical(3, p.Show_Excluded);
  }
  text_style(Plot_Text::Title, true);
  text_style(Plot_Text::Label_X, true);
  text_style(Plot_Text::Label_Y, true);
  text_style(Plot_Text::Legend, false);
  text_style(Plot_Text::Scale_X, true);
  if (!need(text_style(Plot_Text::Scale_Y, true), "Error reading graphic 2D preferences values")) return;
  next(l);
  for (const Profile_Curve which : {Profile_Curve::Ycalc, Profile_Curve::Ydif})
    if (next(l)) {
      const Curve_Look_Refs c = Curve_Look_Of(p, which);
      Fields f{l};
      f.integer(10, c.Colour);
      f.integer(10, c.Line_Style);
      f.integer(10, c.Line_Width);
      f.integer(10, c.Marker_Type);
      f.integer(10, c.Marker_Size);
    }
  if (next(l)) {
    Fields f{l};
    f.integer(10, p.Reflections_Colour);
    f.integer(10, p.Reflections_Line_Width);
    f.logical(3, p.Live_Reflections);
  }
  {
    const bool got = next(l);
    Fields f{l};
    f.integer(10, p.Excluded_Colour);
    f.logical(3, p.Show_Excluded);
    f.logical(3, p.Ignore_Excluded_At_Sides);
    f.logical(3, p.Excluded_Match_Foreground);
    f.logical(3, p.Hide_Negative);
    if (!need(got && f.ok, "Error reading PRF preferences values")) return;
  }
  next(l);
  if (next(l)) text_into(l, p.Contour_Title);
  if (next(l)) {
    Fields f{l};
    f.integer(10, p.Contour_Background);
    f.integer(10, p.Contour_Foreground);
    f.integer(10, p.Contour_Min_Colour);
    f.integer(10, p.Contour_Max_Colour);
  }
  if (next(l)) {
    Fields f{l};
    f.integer(10, p.Contour_Type);
    f.integer(10, p.Contour_Granularity);
    f.integer(10, p.Contour_Levels);
  }
  {
    const bool got = next(l);
    Fields f{l};
    for (int& c : p.Contour_Fill_Colour) f.integer(10, c);
    if (!need(got && f.ok, "Error reading graphic 2D contour preferences values")) return;
  }
  next(l);
  if (next(l)) text_into(l, p.Graph3D_Title);
  {
    const bool got = next(l);
    Fields f{l};
    f.integer(10, p.Graph3D_Background);
    if (!need(got && f.ok, "Error reading graphic 3D preferences values")) return;
  }
  next(l);
  if (next(l)) text_into(l, p.Surface_Title);
  if (next(l)) {
    Fields f{l};
    f.integer(10, p.Surface_Background);
    f.integer(10, p.Surface_Lattice);
    f.integer(10, p.Surface_Min_Colour);
    f.integer(10, p.Surface_Max_Colour);
  }
  {
    const bool got = next(l);
    Fields f{l};
    f.integer(10, p.Surface_Type);
    if (!need(got && f.ok, "Error reading graphic 3D Surface preferences values")) return;
  }
  next(l);
  if (next(l)) {
    Fields f{l};
    f.integer(10, p.QuickView_Background);
    f.integer(10, p.QuickView_Foreground);
  }
  if (next(l)) {
    Fields f{l};
    f.logical(3, p.QuickView_Flag);
  }
  {
    const bool got = next(l);
    Fields f{l};
    f.integer(10, p.QuickView_Draw_Colour);
    if (!need(got && f.ok, "Error reading QuickView preferences values")) return;
  }
  (void)stopped;
  // The programs the file names are kept unless the caller asks and is told No.
  const std::pair<const char*, std::pair<std::string*, const std::string*>> names[] = {
      {"Text editor", {&p.Text_Editor, &before.Text_Editor}},
      {"Web navigator", {&p.Web_Navigator, &before.Web_Navigator}},
      {"PDF reader", {&p.PDF_Reader, &before.PDF_Reader}},
      {"CIF viewer", {&p.CIF_Viewer, &before.CIF_Viewer}},
      {"PS viewer", {&p.PS_Viewer, &before.PS_Viewer}},
      {"Compression", {&p.Compression_Program, &before.Compression_Program}},
      {"Pravelin exe", {&p.Pravelin_Exe, &before.Pravelin_Exe}},
      {"Console prefix", {&p.Console_Prefix, &before.Console_Prefix}},
  };
  std::string listing;
  for (const auto& n : names)
    if (trim(*n.second.first) != trim(*n.second.second)) listing += std::string(n.first) + ": " + trim(*n.second.first) + "\r";
  if (!listing.empty() && confirm_programs && !confirm_programs(listing))
    for (const auto& n : names) *n.second.first = *n.second.second;
  status = 0;
}

}  // namespace curvidex
