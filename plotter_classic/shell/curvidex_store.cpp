/*
 * Decides how large the pattern store is, then creates and releases its arrays.
 * get_dimensions_arrays fills the three dimensions from the settings file or from defaults, and
 * the two allocate functions read them from p.dims, so the dimensions must be set first. Both
 * allocators report through their return value: an empty string for success, otherwise the name of
 * the array that failed. That name is what write_err puts into its message before it empties the
 * store.
 */
#include "curvidex_store.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <sstream>

#include "curvidex_macros.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace {

// The value of one dimension line: the text between the first "=" and the
// first "!" (or the end), read free-format; false when there is none.
bool dimension_value(std::string line, int& value) {
  // Only the first 132 characters count, so an "=" or a digit beyond them is not seen.
  if (line.size() > 132) line.resize(132);
  const size_t eq = line.find('=');
  // Without an "=" the value is read from the start of the line. In "Max_Patterns = 20 ! note" the
  // "=" is at 13 and the "!" at 18, so the text read is " 20 ".
  const size_t from = eq == std::string::npos ? 0 : eq + 1;
  size_t to = line.find('!');
  if (to == std::string::npos) to = line.size();
  // This also covers a "!" that stands before the "=", where the whole assignment is comment.
  if (to <= from) return false;
  const std::string text = line.substr(from, to - from);
  // The "\r" makes a blank value from a file with Windows line ends count as blank too.
  if (text.find_first_not_of(" \t\r") == std::string::npos) return false;
  // Reading into a local leaves the caller's value untouched when the read fails.
  int v = 0;
  if (korv::io::read_list_int(text, v) != 0) return false;
  value = v;
  return true;
}

// The old array is dropped before the new one is built, so the two never occupy memory together.
// If building the new one throws, the array is left default-constructed.
template <class T>
void make(Array1<T>& a, int n, const T& fill = T()) {
  a = Array1<T>();
  a = Array1<T>(n, fill);
}

// Same release-first order as the one-dimensional form, which matters most here because these
// arrays grow with the product of two extents.
template <class T>
void make(Array2<T>& a, int n1, int n2, const T& fill = T()) {
  a = Array2<T>();
  a = Array2<T>(n1, n2, fill);
}

// Allocates one array, noting its name for the failure message.
struct Named_Allocation {
  // A reference to the caller's variable, so the name is still readable in the catch block after
  // the allocation has thrown.
  const char*& current;
  template <class Array, class... Extents>
  void operator()(const char* name, Array& array, Extents... extents) const {
    // The name must be noted before make runs, otherwise a failure would be blamed on the previous
    // array.
    current = name;
    make(array, extents...);
  }
};

}  // namespace

Dimensions_Report get_dimensions_arrays(Store_Dimensions& dims, const std::string& settings_file_name) {
  Dimensions_Report report;
  std::error_code ec;
  // The error_code overload reports a bad path as false instead of throwing, and a folder counts
  // as no file.
  if (settings_file_name.empty() || !std::filesystem::is_regular_file(settings_file_name, ec)) {
    dims = Store_Dimensions{15, 15000, 6000};
    return report;
  }
  report.file_found = true;
  const Store_Dimensions fallback{15, 50000, 6000};
  // Set before the file is opened, so both early returns below leave usable dimensions.
  dims = fallback;
  std::istringstream in;
  korv::io::open_settings_stream(settings_file_name, in);
  if (!in) return report;
  std::string title;
  if (!recherche(in, "dimensions of arrays", title)) return report;
  report.section_found = true;

  static constexpr const char* names[3] = {"Max_Patterns", "Max_Points", "Max_Refl"};
  // Names, fields and defaults are matched by position, and that order is also the order of the
  // lines in the section.
  int* fields[3] = {&dims.Max_Patterns, &dims.MaxPoints, &dims.MaxRefl};
  const int defaults[3] = {fallback.Max_Patterns, fallback.MaxPoints, fallback.MaxRefl};
  for (int k = 0; k < 3; ++k) {
    std::string line;
    int v = 0;
    // One line is consumed per dimension even when it holds no value, so a blank one does not
    // shift the next. The values "20", blank and "3000" give 20, 50000 and 3000.
    const bool have = static_cast<bool>(std::getline(in, line)) && dimension_value(line, v);
    if (have && v > 0) {
      *fields[k] = v;
    } else {
      *fields[k] = defaults[k];
      if (have)
        report.notes += std::string(names[k]) + " = " + std::to_string(v) + " is not positive: " +
                        std::to_string(defaults[k]) + " taken\n";
    }
  }
  return report;
}

std::string allocation_failure_text(const std::string& array_name) {
  return "! Problem to allocate memory for \"" + array_name + "\" array: Program will be stop!";
}

std::string allocate_arrays(curvidex_params& p) {
  // Negative dimensions become 0, so the arrays are created empty rather than with a negative
  // extent.
  const int np = std::max(p.dims.Max_Patterns, 0);
  const int npt = std::max(p.dims.MaxPoints, 0);
  const int nr = std::max(p.dims.MaxRefl, 0);
  Pattern_Store_Type& s = p.store;
  // Shared with A below. It points at string literals, so it stays valid after the store has been
  // released in the catch blocks.
  const char* current = "";
  const Named_Allocation A{current};
  try {
    A("data_file_features", s.data_file_features, np);
    A("curvidex_data_file", s.curvidex_data_file, 16);
    A("curvidex_raw_data_file", s.curvidex_raw_data_file, 8);
    A("prof_fit_file", s.prof_fit_file, 7);
    A("MIC_file", s.MIC_file, 4);
    A("MIC_Format_fichier", s.MIC_Format_fichier, np);
    A("PV_Format", s.PV_Format, np);
    A("nombre_de_points", s.nombre_de_points, np);
    // Points are the first index and patterns the second. With 50000 points and 15 patterns, X and
    // Y hold 750000 elements each.
    A("X", s.X, npt, np, 0.0f);
    A("Y", s.Y, npt, np, 0.0f);
    A("coef_mult_X", s.coef_mult_X, np);
    A("coef_mult_Y", s.coef_mult_Y, np);
    A("total_coef_mult_X", s.total_coef_mult_X, np);
    A("total_coef_mult_Y", s.total_coef_mult_Y, np);
    A("offset_X", s.offset_X, np);
    A("offset_Y", s.offset_Y, np);
    A("total_offset_X", s.total_offset_X, np);
    A("total_offset_Y", s.total_offset_Y, np);
    A("fit_point(pat)", s.fit_point, np);
    // Sized by points, unlike the per-pattern arrays around it.
    A("code(pat)", s.code, npt);
    A("Xmin", s.Xmin, np);
    A("Xmax", s.Xmax, np);
    A("Ymin", s.Ymin, np);
    A("Ymax", s.Ymax, np);
    A("Diffractometer", s.Diffractometer, np);
    A("Moniteur", s.Moniteur, np);
    A("Step_size", s.Step_size, np);
    // The quoted names are message text returned on failure and need not equal the member name.
    A("longueur d'onde", s.wavelength, np);
    A("p1", s.p1, np);
    A("p2", s.p2, np);
    A("Temperature", s.Temperature, np);
    A("pattern_features", s.pattern_features, np);
    A("pattern_features_in_setting_file", s.pattern_features_in_setting_file, np);
    A("PRF_attern_features", s.PRF_pattern_features, 4);
    A("PRF_pattern_features_in_setting_file", s.PRF_pattern_features_in_setting_file, 4);
    A("PLV_attern_features", s.PLV_pattern_features, 5);
    A("PLV_pattern_features_in_setting_file", s.PLV_pattern_features_in_setting_file, 5);
    A("MIC_pattern_features", s.MIC_pattern_features, np);
    A("MIC_pattern_features_in_setting_file", s.MIC_pattern_features_in_setting_file, np);
    A("trace_pattern", s.trace_pattern, np);
    A("trace_section", s.trace_section, 7);
    A("H_ref", s.H_ref, nr);
    A("angle_min_zone_exclue", s.angle_min_zone_exclue, 100);
    A("angle_max_zone_exclue", s.angle_max_zone_exclue, 100);
    A("vecteur_k", s.vecteur_k, 16, 64);
    A("display_indices", s.display_indices, 16);
    A("display_position", s.display_position, 16);
    A("display_d", s.display_d, 16);
    A("version", s.version, 22);
    A("nb_dos_arg", s.nb_dos_arg, 22);
    A("pravelin_progr", s.pravelin_progr, 12);
    A("user_prog_name", s.user_prog_name, 12);
    A("user_progr", s.user_progr, 12);
    A("user_progr_help", s.user_progr_help, 12);
    A("user_progr_link", s.user_progr_link, 12, 0);
    A("link_exe", s.link_exe, 5);
    A("link_exe_help", s.link_exe_help, 5);
    A("link_exe_log", s.link_exe_log, 5, 0);
    A("web_site_name", s.web_site_name, 5);
    A("web_site_address", s.web_site_address, 5);
    A("web_site_comment", s.web_site_comment, 5);
    A("User_file_extension", s.User_file_extension, 4);
    A("User_file_name", s.User_file_name, 4);
  } catch (const std::bad_alloc&) {
    // Arrays made before the failure are released too, so the caller gets an empty store and not a
    // half-filled one.
    deallocate_arrays(p);
    return current;
  } catch (const std::length_error&) {
    // length_error is what standard containers throw for a size they can never hold, and it is
    // treated like exhausted memory.
    deallocate_arrays(p);
    return current;
  }
  return {};
}

std::string allocate_tmp_arrays(curvidex_params& p) {
  const int npt = std::max(p.dims.MaxPoints, 0);
  Work_Arrays& w = p.work;
  const char* current = "";
  const Named_Allocation A{current};
  try {
    A("tmp_angle_min_zone_exclue", w.tmp_angle_min_zone_exclue, 100);
    A("tmp_angle_max_zone_exclue", w.tmp_angle_max_zone_exclue, 100);
    A("tmp_X", w.tmp_X, npt);
    A("tempo_X", w.tempo_X, npt);
    A("tmp_Y", w.tmp_Y, npt);
    A("tempo_Y", w.tempo_Y, npt);
    A("tmp_sigY", w.tmp_sigY, npt);
    A("tmp_int", w.tmp_int, npt);
  } catch (const std::bad_alloc&) {
    // Unlike allocate_arrays, nothing is released here: the work arrays already made and the store
    // stay as they are.
    return current;
  } catch (const std::length_error&) {
    return current;
  }
  return {};
}

// Assigning a fresh store drops all arrays at once, and p.dims is kept, so the store can be
// allocated again at the same size.
void deallocate_arrays(curvidex_params& p) { p.store = Pattern_Store_Type{}; }

// An empty box function is allowed and just skips the message. After a failed allocate_arrays the
// store is already empty and the second release changes nothing; after a failed
// allocate_tmp_arrays this is where the store is released.
void write_err(curvidex_params& p, const std::string& array_name,
               const std::function<void(const std::string& title, const std::string& text)>& box) {
  if (box) box(allocation_failure_title, allocation_failure_text(array_name));
  deallocate_arrays(p);
}

}  // namespace curvidex_classic
