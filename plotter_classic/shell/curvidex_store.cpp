#include "curvidex_store.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "curvidex_macros.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace {

// The value of one dimension line: the text between the first "=" and the
// first "!" (or the end), read free-format; false when there is none.
bool dimension_value(std::string line, int& value) {
  if (line.size() > 132) line.resize(132);
  const size_t eq = line.find('=');
  const size_t from = eq == std::string::npos ? 0 : eq + 1;
  size_t to = line.find('!');
  if (to == std::string::npos) to = line.size();
  if (to <= from) return false;
  const std::string text = line.substr(from, to - from);
  if (text.find_first_not_of(" \t\r") == std::string::npos) return false;
  int v = 0;
  if (korv::io::read_list_int(text, v) != 0) return false;
  value = v;
  return true;
}

template <class T>
void make(Array1<T>& a, int n, const T& fill = T()) {
  a = Array1<T>();
  a = Array1<T>(n, fill);
}

template <class T>
void make(Array2<T>& a, int n1, int n2, const T& fill = T()) {
  a = Array2<T>();
  a = Array2<T>(n1, n2, fill);
}

}  // namespace

Dimensions_Report get_dimensions_arrays(Store_Dimensions& dims, const std::string& settings_file_name) {
  Dimensions_Report report;
  std::error_code ec;
  if (settings_file_name.empty() || !std::filesystem::is_regular_file(settings_file_name, ec)) {
    dims = Store_Dimensions{15, 15000, 6000};
    return report;
  }
  report.file_found = true;
  const Store_Dimensions fallback{15, 50000, 6000};
  dims = fallback;
  std::ifstream in(settings_file_name, std::ios::binary);
  if (!in) return report;
  std::string title;
  if (!recherche(in, "dimensions of arrays", title)) return report;
  report.section_found = true;

  static constexpr const char* names[3] = {"Max_Patterns", "Max_Points", "Max_Refl"};
  int* fields[3] = {&dims.Max_Patterns, &dims.MaxPoints, &dims.MaxRefl};
  const int defaults[3] = {fallback.Max_Patterns, fallback.MaxPoints, fallback.MaxRefl};
  for (int k = 0; k < 3; ++k) {
    std::string line;
    int v = 0;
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
  const int np = std::max(p.dims.Max_Patterns, 0);
  const int npt = std::max(p.dims.MaxPoints, 0);
  const int nr = std::max(p.dims.MaxRefl, 0);
  Pattern_Store_Type& s = p.store;
  const char* current = "data_file_features";
  try {
    make(s.data_file_features, np);
    current = "curvidex_data_file";
    make(s.curvidex_data_file, 16);
    current = "curvidex_raw_data_file";
    make(s.curvidex_raw_data_file, 8);
    current = "prof_fit_file";
    make(s.prof_fit_file, 7);
    current = "MIC_file";
    make(s.MIC_file, 4);
    current = "MIC_Format_fichier";
    make(s.MIC_Format_fichier, np);
    current = "PV_Format";
    make(s.PV_Format, np);
    current = "nombre_de_points";
    make(s.nombre_de_points, np);
    current = "X";
    make(s.X, npt, np, 0.0f);
    current = "Y";
    make(s.Y, npt, np, 0.0f);
    current = "coef_mult_X";
    make(s.coef_mult_X, np);
    current = "coef_mult_Y";
    make(s.coef_mult_Y, np);
    current = "total_coef_mult_X";
    make(s.total_coef_mult_X, np);
    current = "total_coef_mult_Y";
    make(s.total_coef_mult_Y, np);
    current = "offset_X";
    make(s.offset_X, np);
    current = "offset_Y";
    make(s.offset_Y, np);
    current = "total_offset_X";
    make(s.total_offset_X, np);
    current = "total_offset_Y";
    make(s.total_offset_Y, np);
    current = "fit_point(pat)";
    make(s.fit_point, np);
    current = "code(pat)";
    make(s.code, npt);
    current = "Xmin";
    make(s.Xmin, np);
    current = "Xmax";
    make(s.Xmax, np);
    current = "Ymin";
    make(s.Ymin, np);
    current = "Ymax";
    make(s.Ymax, np);
    current = "Diffractometer";
    make(s.Diffractometer, np);
    current = "Moniteur";
    make(s.Moniteur, np);
    current = "Step_size";
    make(s.Step_size, np);
    current = "longueur d'onde";
    make(s.wavelength, np);
    current = "p1";
    make(s.p1, np);
    current = "p2";
    make(s.p2, np);
    current = "Temperature";
    make(s.Temperature, np);
    current = "pattern_features";
    make(s.pattern_features, np);
    current = "pattern_features_in_setting_file";
    make(s.pattern_features_in_setting_file, np);
    current = "PRF_attern_features";
    make(s.PRF_pattern_features, 4);
    current = "PRF_pattern_features_in_setting_file";
    make(s.PRF_pattern_features_in_setting_file, 4);
    current = "PLV_attern_features";
    make(s.PLV_pattern_features, 5);
    current = "PLV_pattern_features_in_setting_file";
    make(s.PLV_pattern_features_in_setting_file, 5);
    current = "MIC_pattern_features";
    make(s.MIC_pattern_features, np);
    current = "MIC_pattern_features_in_setting_file";
    make(s.MIC_pattern_features_in_setting_file, np);
    current = "trace_pattern";
    make(s.trace_pattern, np);
    current = "trace_section";
    make(s.trace_section, 7);
    current = "H_ref";
    make(s.H_ref, nr);
    current = "angle_min_zone_exclue";
    make(s.angle_min_zone_exclue, 100);
    current = "angle_max_zone_exclue";
    make(s.angle_max_zone_exclue, 100);
    current = "vecteur_k";
    make(s.vecteur_k, 16, 64);
    current = "display_indices";
    make(s.display_indices, 16);
    current = "display_position";
    make(s.display_position, 16);
    current = "display_d";
    make(s.display_d, 16);
    current = "version";
    make(s.version, 22);
    current = "nb_dos_arg";
    make(s.nb_dos_arg, 22);
    current = "pravelin_progr";
    make(s.pravelin_progr, 12);
    current = "user_prog_name";
    make(s.user_prog_name, 12);
    current = "user_progr";
    make(s.user_progr, 12);
    current = "user_progr_help";
    make(s.user_progr_help, 12);
    current = "user_progr_link";
    make(s.user_progr_link, 12, 0);
    current = "link_exe";
    make(s.link_exe, 5);
    current = "link_exe_help";
    make(s.link_exe_help, 5);
    current = "link_exe_log";
    make(s.link_exe_log, 5, 0);
    current = "web_site_name";
    make(s.web_site_name, 5);
    current = "web_site_address";
    make(s.web_site_address, 5);
    current = "web_site_comment";
    make(s.web_site_comment, 5);
    current = "User_file_extension";
    make(s.User_file_extension, 4);
    current = "User_file_name";
    make(s.User_file_name, 4);
  } catch (const std::bad_alloc&) {
    deallocate_arrays(p);
    return current;
  } catch (const std::length_error&) {
    deallocate_arrays(p);
    return current;
  }
  return {};
}

std::string allocate_tmp_arrays(curvidex_params& p) {
  const int npt = std::max(p.dims.MaxPoints, 0);
  Work_Arrays& w = p.work;
  const char* current = "tmp_angle_min_zone_exclue";
  try {
    make(w.tmp_angle_min_zone_exclue, 100);
    current = "tmp_angle_max_zone_exclue";
    make(w.tmp_angle_max_zone_exclue, 100);
    current = "tmp_X";
    make(w.tmp_X, npt);
    current = "tempo_X";
    make(w.tempo_X, npt);
    current = "tmp_Y";
    make(w.tmp_Y, npt);
    current = "tempo_Y";
    make(w.tempo_Y, npt);
    current = "tmp_sigY";
    make(w.tmp_sigY, npt);
    current = "tmp_int";
    make(w.tmp_int, npt);
  } catch (const std::bad_alloc&) {
    return current;
  } catch (const std::length_error&) {
    return current;
  }
  return {};
}

void deallocate_arrays(curvidex_params& p) { p.store = Pattern_Store_Type{}; }

}  // namespace curvidex_classic
