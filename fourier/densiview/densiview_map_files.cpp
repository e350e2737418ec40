#include "densiview_map_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "fourier_binary.h"
#include "fourier_job.h"
#include "fourier_text.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_maps_calculations_grid.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_dispatch.h"
#include "korv_structure_files_lines.h"

namespace densiview {

std::string Binary_Name(const std::string& input_file) {
  const size_t dot = fourier::Code_Dot(input_file);
  return (dot == std::string::npos ? input_file : input_file.substr(0, dot)) + ".bin";
}

namespace {

constexpr const char* Grid_Message = "Opening the Ascii File in MAP format (Grid Dimensions)";
constexpr const char* Data_Message = "Error reading the Ascii File in MAP format (data)";

// A Fortran real as text: D or Q for the exponent letter, or a signed
// exponent without its letter (1.0+02); false when it is no number.
bool Fortran_Real(std::string w, float& v) {
  for (size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if (c == 'd' || c == 'D' || c == 'q' || c == 'Q') w[i] = 'E';
    if ((c == '+' || c == '-') && i > 0 && w[i - 1] != 'e' && w[i - 1] != 'E' &&
        (std::isdigit(static_cast<unsigned char>(w[i - 1])) || w[i - 1] == '.')) {
      w.insert(i, 1, 'E');
      ++i;
    }
  }
  if (w.empty()) return false;
  char* end = nullptr;
  v = std::strtof(w.c_str(), &end);
  return end != w.c_str() && *end == '\0';
}

// The values of a list-directed read: blanks, commas and line ends between
// them; r*c gives c r times and r* r null values (the value left as it
// was); a slash ends the list, leaving the rest as they are.
struct Value_List {
  std::istream& in;
  long long repeat = 0;
  bool null = false, ended = false;
  float value = 0.0f;

  // False at the end of the stream or on a word that is no value.
  bool next(float& v) {
    if (repeat > 0) {
      --repeat;
      if (!null) v = value;
      return true;
    }
    if (ended) return true;
    std::string word;
    char c = 0;
    while (in.get(c)) {
      if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
        if (!word.empty()) break;
        continue;
      }
      if (c == '/') {
        ended = true;
        break;
      }
      word += c;
    }
    if (word.empty()) return ended;
    const size_t star = word.find('*');
    if (star == std::string::npos) return Fortran_Real(word, v);
    const std::string r = word.substr(0, star), rest = word.substr(star + 1);
    if (r.empty() || r.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long count = std::strtoll(r.c_str(), nullptr, 10);
    if (count < 1) return false;
    null = rest.empty();
    if (!null && !Fortran_Real(rest, value)) return false;
    repeat = count - 1;
    if (!null) v = value;
    return true;
  }
};

}  // namespace

bool Convert_Map_File(const std::string& map_file, const std::string& bin_file, const Edit_Job& job,
                      std::string& message) {
  fourier::Fourier_Job f;
  fourier::Init_Fourier_Job(f);
  korv::Read_Structure_File(map_file, f.cell, f.spg, f.atoms);
  if (korv::StructFiles_Error_Flag) {
    message = std::string(korv::trimmed(korv::StructFiles_Error_Message)).substr(0, 150);
    return false;
  }
  std::ifstream in(map_file, std::ios::binary);
  if (!in) {
    message = "Opening the Ascii File";
    return false;
  }
  std::string line;
  std::getline(in, line);
  if (!std::getline(in, line)) line.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  f.title = korv::fixed_text(line.substr(0, std::min<size_t>(line.size(), 80)), 80);
  bool grid_found = false;
  while (std::getline(in, line)) {
    line = fourier::Left_Adjusted(line.substr(0, std::min<size_t>(line.size(), 80)));
    if (line.rfind("GRID", 0) == 0) {
      grid_found = true;
      break;
    }
  }
  if (!grid_found) {
    message = Grid_Message;
    return false;
  }
  fourier::Numbers n;
  if (fourier::Read_Numbers(fourier::Left_Adjusted(line.substr(4)), n) < 9) {
    message = Grid_Message;
    return false;
  }
  const korv::Vec3i grid{{n.whole(1), n.whole(2), n.whole(3)}};
  if (grid(1) <= 0 || grid(2) <= 0 || grid(3) <= 0) {
    message = Grid_Message;
    return false;
  }
  if (!std::getline(in, line) || line.rfind("DENSITY_MAP", 0) != 0) {
    message = "Keyword DENSITY_MAP not provided!";
    return false;
  }
  // The values are gathered as they come, so that a grid larger than the
  // file describes fails when they run out, before its grid is allocated;
  // a grid of more than 8 GB of values is refused at once.
  const long long count = static_cast<long long>(grid(1)) * grid(2) * grid(3);
  if (count > (1LL << 31)) {
    message = Data_Message;
    return false;
  }
  std::vector<float> got;
  Value_List values{in};
  for (long long i = 0; i < count; ++i) {
    float x = 0.0f;
    if (!values.next(x)) {
      message = Data_Message;
      return false;
    }
    got.push_back(x);
  }
  f.rho = korv::Array3<float>(grid(1), grid(2), grid(3), 0.0f);
  std::copy(got.begin(), got.end(), f.rho.data());
  f.grid = grid;
  korv::Get_Map_Statistics(f.rho, f.rho_max, f.rho_min, f.rho_ave, f.rho_sigma);
  f.map_lim = {{0, 1, 0, 1, 0, 1}};
  for (int a = 1; a <= 3; ++a) f.steps(a) = 1.0f / static_cast<float>(grid(a));
  f.synthesis_type = 1;
  f.f000 = 0.0f;
  f.scale = 1.0f;
  f.control_file.clear();
  f.reflection_file.clear();
  f.bin_file = bin_file;
  f.atom_file = job.atom_file;
  f.columns = job.columns;
  f.list_mark = job.list_option;
  f.dist_min = job.dist_limits(1);
  f.dist_max = job.dist_limits(2);
  f.angle_max = job.dist_limits(3);
  f.smin = job.smin;
  f.smax = job.smax;
  f.sigma_cut = job.sigma_factor;
  f.peaks_found = 0;
  korv::io::open_unit_memory(fourier::Unit_Listing);
  fourier::Write_Fourier_Binary(f);
  const std::string said = korv::io::memory_contents(fourier::Unit_Listing);
  korv::io::close_unit(fourier::Unit_Listing);
  if (f.error) {
    // The writer's own message (it names the file and the reason).
    const std::string mark = "Message Error: ";
    const size_t at = said.find(mark);
    message = at == std::string::npos
                  ? "Writing the Binary File: " + bin_file
                  : std::string(korv::trimmed(said.substr(at + mark.size(), said.find('\n', at) - at - mark.size())));
    return false;
  }
  message.clear();
  return true;
}

bool Write_Section_Ascii(const Map_Data& map, const Map_View& view, const std::string& file, std::string& message) {
  // Made in memory, then written whole over the file.
  std::ostringstream out;
  using korv::io::fmt;
  out << korv::fixed_text(map.Title, 80) << '\n';
  out << fmt("(a,6f12.5)", "CELL ", map.Cell.cell_len(1), map.Cell.cell_len(2), map.Cell.cell_len(3),
             map.Cell.cell_ang(1), map.Cell.cell_ang(2), map.Cell.cell_ang(3))
      << '\n';
  const int dir = view.View_Dir;
  if (dir >= 1 && dir <= 3 && !map.Rho_Ext.empty()) {
    const int h = dir == 1 ? 1 : dir == 2 ? 2 : 3, v = dir == 1 ? 2 : dir == 2 ? 3 : 1;
    const int l = std::clamp(view.Layer(dir), 1, map.Ngrid(6 - h - v) + 1);
    for (int i = 1; i <= map.Ngrid(h) + 1; ++i)
      for (int j = 1; j <= map.Ngrid(v) + 1; ++j) {
        const float u = view.Sec_H(1) + static_cast<float>(i - 1) * view.Sec_Step(1);
        const float w = view.Sec_V(1) + static_cast<float>(j - 1) * view.Sec_Step(2);
        const float rho = dir == 1 ? map.Rho_Ext(i, j, l) : dir == 2 ? map.Rho_Ext(l, i, j) : map.Rho_Ext(j, l, i);
        out << fmt("(2f10.4,3x,f15.3)", u, w, rho) << '\n';
      }
  }
  std::string reason;
  if (!korv::io::write_file_replacing(file, out.str(), reason)) {
    message = "Opening the Ascii File: " + reason;
    return false;
  }
  message.clear();
  return true;
}

}  // namespace densiview
