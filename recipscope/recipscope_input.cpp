#include "recipscope_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <span>
#include <sstream>

#include "korv_checked_numbers.h"
#include "korv_crystal_metrics_cell.h"
#include "korv_gui_core.h"
#include "korv_messages.h"
#include "korv_reflections_utilities_generation.h"
#include "korv_reflections_utilities_records.h"
#include "korv_structure_factors_calc.h"
#include "korv_structure_factors_scatterers.h"
#include "korv_structure_factors_tables.h"
#include "korv_structure_files_dispatch.h"
#include "korv_string_utilities_numbers.h"
#include "korv_structure_files_lines.h"
#include "korv_sxtal_geometry_records.h"
#include "korv_instrm_data_records.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "recipscope_ed_planes.h"
#include "recipscope_job.h"

namespace recipscope {

using namespace korv;

std::string PSD_Name = "M3P";

namespace {

struct Load_Failed {};

[[noreturn]] void fail(const std::string& text) {
  Error_Message(text);
  Job.Input_Error = true;
  throw Load_Failed{};
}

// A file that is no regular file (a FIFO, a folder) or does not read is
// refused before it is opened, naming why.
void refuse_unreadable(const std::string& name) {
  if (const std::string why = io::input_file_refusal(name); !why.empty())
    fail("The file " + name + " cannot be read: " + why);
}

// The same for a data file the job names, with the reader's own words first.
void refuse_unreadable_data(const std::string& name) {
  if (const std::string why = io::input_file_refusal(name); !why.empty())
    fail("No lines could be read for " + name + ": " + why);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// The numbers of a line as GETNUM finds them: the leading numeric words, up
// to the first word that is not one (at most max of them).
int line_numbers(std::string_view line, float* v, int max) {
  Array1<float> vet(max);
  Array1<int> ivet(max);
  int n = 0;
  GETNUM(line, vet, ivet, n);
  for (int k = 0; k < n; ++k) v[k] = vet(k + 1);
  return n;
}

std::vector<std::string> data_lines(const std::string& name) {
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l.substr(0, 80));
  }
  return lines;
}

// Keyword readers over the file's lines: the first line of the range (after
// left adjustment not blank, not a "!" comment) that begins with the key,
// any case; the text after the first word (the one that begins with the
// key), in its own case ("WAVELENGTH 0.7" gives "0.7" to the WAVE key).
struct Keys {
  const Array1<std::string>& lines;
  int n;
  int find(std::string_view key, int from, std::string& after) const {
    for (int i = std::max(from, 1); i <= n; ++i) {
      const std::string t = trim(lines(i));
      if (t.empty() || t[0] == '!') continue;
      if (lower(t).rfind(key, 0) != 0) continue;
      const size_t end = t.find_first_of(" \t");
      after = end == std::string::npos ? std::string() : trim(std::string_view(t).substr(end));
      return i;
    }
    return 0;
  }
  std::string text(std::string_view key) const {
    std::string s;
    find(key, 1, s);
    return s;
  }
  // The numbers after key; -1 when the key is absent.  line: where found.
  int values(std::string_view key, Array1<float>& v, int from = 1, int* line = nullptr) const {
    std::string s;
    const int at = find(key, from, s);
    if (line) *line = at;
    if (at == 0) return -1;
    float buf[12];
    const int c = line_numbers(s, buf, 12);
    v = Array1<float>(c);
    for (int k = 0; k < c; ++k) v(k + 1) = buf[k];
    return c;
  }
};

// A file name: the keyword's text, trimmed, blanks and all.
std::string file_value(const Keys& keys, std::string_view key) { return trim(keys.text(key)); }

void read_psd_block(const Array1<std::string>& lines, int n) {
  int start = 0;
  for (int i = 1; i <= n && start == 0; ++i)
    if (lower(trim(lines(i))) == "psd_data") start = i;
  if (start == 0) return;
  PSD_Name = "M3P";
  Detector_Geometry_Type& d = Current_Detector_Geometry;
  d = Detector_Geometry_Type{0.0f, 0.0f, 764.0f, 0.0f, 2.5f, 1.5625f, 640, 256, 3};
  for (int i = start + 1; i <= n; ++i) {
    const std::string raw = lines(i);
    std::string l = lower(trim(raw)).substr(0, 80);
    if (l.empty() || l[0] == '!' || l[0] == '#') continue;
    float v[2];
    if (l.rfind("name_inst", 0) == 0) {
      // The word after the key, however far the line is indented.
      const std::string t = trim(raw);
      PSD_Name = trim(t.substr(9)).substr(0, 12);
    } else if (l.rfind("nh_nv_pixels", 0) == 0) {
      // Two integers read list-directed (blanks or a comma between them).
      int pixels[2] = {0, 0};
      if (io::read_list_ints(l.substr(12), std::span<int>(pixels, 2)) == io::io_ok) {
        d.horiz_pixels = pixels[0];
        d.vert_pixels = pixels[1];
      } else {
        d.horiz_pixels = 640;
        d.vert_pixels = 256;
      }
    } else if (l.rfind("pixel_mm_hv ", 0) == 0) {
      // The pixel sizes in millimetres, horizontal then vertical.
      if (line_numbers(l.substr(12), v, 2) == 2) {
        d.horiz_pitch = v[0];
        d.vert_pitch = v[1];
      } else {
        d.horiz_pitch = 2.5f;
        d.vert_pitch = 1.5625f;
      }
    }
  }
  set_text(Current_Instrm.name, PSD_Name);
}

// One entry a line: five numbers give h, k, l, Fobs and its sigma, six
// h, k, l, Fobs, Fcalc and sigma; any other line leaves its entry zero.
// Returns the count of numbers on the last line.
int read_reflection_file(const std::string& name) {
  Job.HKL_File = name;
  refuse_unreadable_data(name);
  if (!std::filesystem::is_regular_file(name)) fail("Reflection file not found. Please check it!");
  const std::vector<std::string> lines = data_lines(name);
  if (lines.empty()) fail("No lines could be read for " + name);
  const int count = static_cast<int>(lines.size());
  init_reflist(Job.Job_Reflections, count);
  int last = 0;
  for (int i = 1; i <= count; ++i) {
    float v[7];
    const int c = line_numbers(lines[static_cast<size_t>(i - 1)], v, 7);
    last = c;
    Reflection_Type& ref = Job.Job_Reflections.Ref(i);
    if (c == 5 || c == 6) {
      for (int k = 1; k <= 3; ++k) ref.h(k) = static_cast<int>(v[k - 1]);
      ref.fo = v[3];
      if (c == 5) {
        ref.sfo = v[4];
      } else {
        ref.fc = v[4];
        ref.sfo = v[5];
      }
    }
    ref.s = 0.5f * recip_length(Vec3f{{float(ref.h(1)), float(ref.h(2)), float(ref.h(3))}}, Job.Job_Cells(1));
  }
  Job.Job_Reflections.nref = count;
  return last;
}

// The most reflections a job can generate to its D_MIN: as many as half the
// machine's memory holds with their structure-factor tables (per reflection
// the record and its sorting copy, a rotated index and phase per operator,
// four terms per atom, the lattice factor).
long long Max_Reflections_To_D_Min() {
  const long long ops = std::max(Job.Job_SpG.Num_Ops, 1), atoms = std::max(Job.Job_Atoms.natoms, 1);
  const long long per_reflection = 2 * static_cast<long long>(sizeof(Reflection_Type)) +
                                   ops * static_cast<long long>(sizeof(Vec3i) + sizeof(float)) +
                                   4 * atoms * static_cast<long long>(sizeof(float)) + static_cast<long long>(sizeof(float));
  const long long memory = korv::os::physical_memory_bytes();
  const long long fit = memory > 0 ? memory / 2 / per_reflection : 500000;
  return std::min<long long>(fit, 2000000000LL);  // a reflection count is an int
}

void structure_factors(bool file_has_fobs_only) {
  const std::string& rad = Job.Radiation;
  Job.Radiation_Code = rad.find("neu") != std::string::npos    ? "NUC"
                       : rad.find("elec") != std::string::npos ? "ELE"
                                                               : "XRA";
  const std::string& code = Job.Radiation_Code;
  if (file_has_fobs_only) {
    if (code == "XRA") Set_Form_Factors(Job.Job_Atoms, code, Job.Wavelength);
    else Set_Form_Factors(Job.Job_Atoms, code);
    const std::string letter(1, code[0]);
    for (int i = 1; i <= Job.Job_Reflections.nref; ++i) {
      Reflection_Type& r = Job.Job_Reflections.Ref(i);
      float sf2 = 0.0f;
      Calc_Single_Structure_Factor("S", letter, r.h, r.s * r.s, Job.Job_Atoms, Job.Job_SpG, sf2);
      r.fc = sf2;  // the squared modulus
    }
    return;
  }
  // The reflections are generated to sin(theta)/lambda = 1/D_MIN, the nodes
  // within 2/D_MIN of the origin: the sphere's volume over the reciprocal
  // cell's, 32 pi V / (3 D_MIN^3).  Their structure-factor tables take some
  // kilobytes each in a group of many operators.
  const double nodes = 32.0 * 3.141592653589793 * double(Job.Job_Cells(1).cell_vol) / (3.0 * std::pow(double(Job.D_Min), 3));
  const long long most = Max_Reflections_To_D_Min();
  if (!(nodes <= double(most)))
    fail("D_MIN asks for " + std::to_string(static_cast<long long>(std::min(nodes, 1.0e18))) +
         " reflections: at most " + std::to_string(most));
  int num_ref = 0;
  const float smax = 1.0f / Job.D_Min;
  hkl_gen_sxtal_list(Job.Job_Cells(1), Job.Job_SpG, 0.0001f, smax, num_ref, Job.Job_Reflections);
  Job.Job_Reflections.nref = num_ref;
  Init_Structure_Factors(Job.Job_Reflections, Job.Job_Atoms, Job.Job_SpG, code);
  Calc_Structure_Factors(Job.Job_Atoms, Job.Job_SpG, Job.Job_Reflections, code);
}

void read_point_file(const std::string& name) {
  Job.Ref_File = name;
  refuse_unreadable_data(name);
  if (!std::filesystem::is_regular_file(name)) fail("Reflection file not found. Please check it!");
  struct Busy {
    Busy() { korv::gui::wait_cursor(true); }
    ~Busy() { korv::gui::wait_cursor(false); }
  };
  std::vector<std::string> lines;
  {
    const Busy busy;  // while the points are read
    lines = data_lines(name);
  }
  if (lines.empty()) fail("No lines could be read for " + name);
  std::vector<Obs_Reflection_Type> obs;
  for (const std::string& l : lines) {
    float v[5];
    if (line_numbers(l, v, 5) != 4) continue;
    Obs_Reflection_Type o;
    o.h = Vec3f{{v[0], v[1], v[2]}};
    o.intensity = v[3];
    obs.push_back(o);
  }
  if (obs.empty()) fail("No valid reflections information could be read for " + name);
  Job.Obs_Reflections = std::move(obs);
  Job.Num_Obs = static_cast<int>(Job.Obs_Reflections.size());
}

void read_angle_file(const std::string& name) {
  Job.HKL_File = name;
  refuse_unreadable_data(name);
  if (!std::filesystem::is_regular_file(name)) fail("Reflection file not found. Please check it!");
  const std::vector<std::string> lines = data_lines(name);
  if (lines.empty()) fail("No lines could be read for " + name);
  // One zeroed entry a line; geometry 5 (the planes) reads none of them.
  Job.Angle_Sets.assign(lines.size(), Angle_Set_Type{});
  Job.Num_Obs = static_cast<int>(lines.size());
  const int g = Job.Diff_Geometry;
  if (g < 0 || g > 5) fail("Diffractometer Geometry not known!");
  if (g == 5) {
    Job.Angles_Read = true;
    return;
  }
  static const int counts[5] = {3, 4, 6, 3, 5};
  static const char* const messages[5] = {
      "Error reading the angles for (bisecting geometry)", "Error reading the angles for (4C+0D)",
      "Error reading the angles for (4C+2D)", "Error reading the angles for (NB+0D)",
      "Error reading the angles for (NB+2D)"};
  std::vector<Angle_Set_Type> sets(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    float v[8];
    if (line_numbers(lines[i], v, 8) != counts[g]) fail(messages[g]);
    Angle_Set_Type& a = sets[i];
    switch (g) {
      case 0: a.omega = v[0]; a.chi = v[1]; a.phi = v[2]; break;
      case 1: a.gamma = v[0]; a.omega = v[1]; a.chi = v[2]; a.phi = v[3]; break;
      case 2:
        a.gamma = v[0]; a.omega = v[1]; a.chi = v[2]; a.phi = v[3]; a.pixel_x = v[4]; a.pixel_y = v[5];
        break;
      case 3: a.gamma = v[0]; a.nu = v[1]; a.omega = v[2]; break;
      default: a.gamma = v[0]; a.nu = v[1]; a.omega = v[2]; a.pixel_x = v[3]; a.pixel_y = v[4]; break;
    }
  }
  Job.Angle_Sets = std::move(sets);
  Job.Num_Obs = static_cast<int>(Job.Angle_Sets.size());
  Job.Angles_Read = true;
}

void load() {
  Console_Line(" ");
  Console_Line("-------------------------------------------------");
  Console_Line("-----  Output screen of the program Recipscope  -----");
  Console_Line("-------------------------------------------------");
  Console_Line(" ");
  if (trim(Job.Input_File).empty()) {
    Job.Input_Error = true;
    throw Load_Failed{};
  }
  Clear_ED_Planes();  // the planes of a job read before are not this job's
  refuse_unreadable(trim(Job.Input_File));
  File_Lines_Type flines;
  Job.Job_SpG = Space_Group_Type{};  // the group of this file, or none
  Read_Structure_File(trim(Job.Input_File), Job.Job_Cells(1), Job.Job_SpG, Job.Job_Atoms, "KLF", std::nullopt,
                      nullptr, &flines);
  const bool structure_error = StructFiles_Error_Flag;
  const std::string structure_message(trimmed(StructFiles_Error_Message));
  const Keys keys{flines.line, flines.nlines};

  Job.Job_Title = keys.text("title").substr(0, 80);

  Job.Num_Cells = 0;
  for (int from = 1; from <= keys.n && Job.Num_Cells < 3;) {
    Array1<float> v;
    int line = from;
    const int c = keys.values("cell", v, from, &line);
    if (c < 0) break;
    if (c != 6) fail("The number of items for defining the Cell Parameters is wrong");
    ++Job.Num_Cells;
    if (Job.Num_Cells > 1) {
      Cell_Type cell;
      set_crystal_cell(Vec3f{{v(1), v(2), v(3)}}, Vec3f{{v(4), v(5), v(6)}}, cell);
      if (Crys_Error_Flag) fail(std::string(trimmed(Crys_Error_Message)));
      Job.Job_Cells(Job.Num_Cells) = cell;
    }
    from = line + 1;
  }
  // The structure reader's error is passed over (an atom that does not read
  // is left out), except a group it could not build from the job's group
  // lines, or no cell at all; a job that gives no group goes on without one
  // (a bare Laue class or no symmetry at all).
  if (structure_error && Job.Job_SpG.Multiplicity < 1) {
    std::string dummy;
    const bool group_given = keys.find("spgr", 1, dummy) || keys.find("spaceg", 1, dummy) ||
                             keys.find("gen", 1, dummy) || keys.find("symm", 1, dummy);
    if (group_given || Job.Num_Cells == 0) fail(structure_message);
    Job.Job_SpG = Space_Group_Type{};
  }

  // An edge of zero or below (or none a float holds) or an angle outside
  // 0-180 degrees is no cell (a job without a group keeps the structure
  // reader's cell: an angle of -1e39 reached the status bar as -inf).
  for (int c = 1; c <= Job.Num_Cells; ++c)
    for (int i = 1; i <= 3; ++i) {
      const float edge = Job.Job_Cells(c).cell_len(i), angle = Job.Job_Cells(c).cell_ang(i);
      if (!(edge > 0.0f && std::isfinite(edge))) fail("The cell edges must be above 0 A");
      if (!(angle > 0.0f && angle < 180.0f)) fail("The cell angles must lie in 0-180 degrees");
    }

  if (trim(Job.Job_SpG.Laue_Class).empty()) Job.Laue_Class = keys.text("laue").substr(0, 5);
  Job.Radiation = lower(keys.text("radiation")).substr(0, 10);

  Job.D_Min = 1.0f;
  Job.D_Max = 50.0f;
  Array1<float> v;
  if (keys.values("d_min", v) > 0) Job.D_Min = v(1);
  else if (keys.values("dmin", v) > 0) Job.D_Min = v(1);
  if (!(Job.D_Min > 0.0f) || !std::isfinite(Job.D_Min)) fail("D_MIN must be a positive d-spacing");
  Set_Box_Limits();

  Job.Wavelength = 1.54056f;
  // a WAVE line without a number counts as no WAVE line
  const int nw = keys.values("wave", v);
  if (nw > 0) {
    if (nw != 1) fail("Error reading the Wavelength");
    Job.Wavelength = v(1);
  } else if (keys.values("lambda", v) > 0) {
    Job.Wavelength = v(1);
  }

  read_psd_block(flines.line, flines.nlines);

  const std::string hkl = file_value(keys, "hklfil");
  bool fobs_only = false;
  if (!hkl.empty()) {
    // Five numbers a line leave Fcalc to be computed.
    fobs_only = read_reflection_file(hkl) == 5;
  }
  if (Job.Job_Atoms.natoms > 0) structure_factors(fobs_only);

  const std::string ref = file_value(keys, "reffil");
  if (!ref.empty()) read_point_file(ref);

  Job.Det_Distance = 0.0f;
  const int nd = keys.values("detsamp", v);
  if (nd > 0) {
    if (nd != 1) fail("Error reading the Distance between Detector and Sample");
    Job.Det_Distance = v(1);
  }
  Job.Diff_Geometry = -1;
  const int ng = keys.values("difgeom", v);
  if (ng > 0) {
    // a code that no int holds is no code (the known ones are checked with the angles)
    if (ng != 1 || !Real_To_Int(v(1), Job.Diff_Geometry)) fail("Error reading the Diffractometer Geometry");
  }

  const std::string eld = file_value(keys, "eldfil");
  if (!eld.empty()) {
    Job.ED_File = eld;
    refuse_unreadable_data(Job.ED_File);
    std::istringstream in;
    korv::io::open_text_stream(Job.ED_File, in);
    if (!in) fail("Electron diffraction file not found. Please check it!");
    Read_ED_Plane_File(in);
    Console_Line(" => List of processed Electron Diffraction reciprocal experimental planes");
    Console_Line("   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type");
    for (int p = 1; p <= Job.Num_ED_Planes; ++p) {
      const ED_Plane_Type& pl = Job.ED_Planes(p);
      Console_Line("%13.4f%13.4f%13.4f%13.4f          %c", double(pl.u1), double(pl.u2), double(pl.angle),
                   double(pl.ref_angle), pl.centring);
    }
    Job.ED_Planes_Read = true;
    Job.Diff_Geometry = 5;
  }

  const std::string ang = file_value(keys, "angfil");
  if (!ang.empty()) read_angle_file(ang);
}

}  // namespace

void Read_Visualizer_Input() {
  // A blank name (a cancelled Open) changes nothing of the job shown: its
  // planes and angles stay, and with them what they are read for.
  const bool angles = Job.Angles_Read, planes = Job.ED_Planes_Read;
  const bool blank = trim(Job.Input_File).empty();
  Job.Input_Error = false;
  Job.Angles_Read = false;
  Job.ED_Planes_Read = false;
  try {
    load();
  } catch (const Load_Failed&) {
  }
  if (blank) {
    Job.Angles_Read = angles;
    Job.ED_Planes_Read = planes;
  }
}

}  // namespace recipscope
