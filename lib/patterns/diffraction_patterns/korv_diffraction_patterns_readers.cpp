// Read_Pattern_File and Read_Pattern_File_Multi: open, dispatch, label, close.
#include <cmath>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_file_names.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"

namespace korv {

using namespace diffpatt;

namespace {

// Cuts at the last slash or backslash, so both separator styles work: "sub/free.dat" gives the
// name "free.dat" and the path "sub/", with the separator kept. A bare name gets the path ".\"
// rather than an empty one.
void split_name(std::string_view name, Diffraction_Pattern& pat) {
  const size_t p = name.find_last_of("\\/");
  if (p == std::string_view::npos) {
    set_text(pat.file_name, name);
    set_text(pat.file_path, ".\\");
  } else {
    set_text(pat.file_name, name.substr(p + 1));
    set_text(pat.file_path, name.substr(0, p + 1));
  }
}

// Opens name read-only on a free unit; 0 and the error pair set on failure.
int open_data(std::string_view name, std::string_view open_message) {
  if (!io::file_exists(name)) {
    set_diffpatt_error(" The file " + std::string(name) + " doesn't exist");
    return 0;
  }
  // Starts at 0 and is tested with < 1 before the open, because 0 is this function's own failure
  // value and must not reach a caller as a unit. The existence test comes first so that a missing
  // file gets its own message.
  int lun = 0;
  get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (lun < 1 || io::open_unit(lun, name, how) != io::io_ok) {
    set_diffpatt_error(std::string(open_message) + std::string(name));
    return 0;
  }
  return lun;
}

bool in(std::string_view code, std::initializer_list<std::string_view> codes) {
  for (auto c : codes)
    if (code == c) return true;
  return false;
}

}  // namespace

// Picks one reader from the normalised mode, labels the record and closes the unit here, since the
// readers leave it open. A file that cannot be opened returns before pat is touched. Apart from
// the free format, labelling does not wait for a successful read, so a caller must look at the
// error flag and not at the labels.
void Read_Pattern_File(std::string_view file_name, Diffraction_Pattern& pat, std::optional<std::string_view> mode,
                       std::string* header, bool sigma_as_std) {
  Init_Err_DiffPatt();
  const std::string name(trimmed(file_name));
  const int lun = open_data(name, " Error opening the file: ");
  if (lun == 0) return;
  split_name(name, pat);

  std::string code = "DEFAULT";
  std::string tof_type;
  const std::string mode_text = mode ? std::string(*mode) : std::string();
  if (mode) {
    code = upper(mode_text.substr(0, 12));
    // Padding to 12 keeps code[7] and the seven-character compare valid for short modes.
    // "gsastof9" gives tof_type "TOF9"; plain "gsastof" has length 7 and gives "TOF ", with a
    // blank in place of the bank digit.
    code.resize(12, ' ');
    if (code.substr(0, 7) == "GSASTOF") {
      tof_type = len_trim(code) >= 8 ? std::string("TOF") + code[7] : std::string("TOF ");
      code = "GSASTOF";
    }
    code = std::string(trimmed(code));
  }
  const std::string ext = extension_code(name);
  // The tag carries the mode as the caller spelled it, not the upper-cased code: "hrpt" ends up as
  // "  8  - hrpt".
  auto tag = [&](std::string_view prefix) { set_text(pat.instrument, std::string(prefix) + mode_text); };
  auto two_theta = [&] {
    set_text(pat.scattering_variable, "2theta");
    set_text(pat.x_legend, "2theta(degrees)");
  };
  // ct is 1 for a constant step, 0 for a variable one, and -1 to keep what the reader put into
  // constant_step.
  auto labels = [&](std::string_view kind, std::string_view prefix, int ct) {
    set_text(pat.experiment_kind, kind);
    two_theta();
    set_text(pat.y_legend, "Intensity (arb. units)");
    tag(prefix);
    if (ct >= 0) pat.constant_step = ct == 1;
  };

  bool labelled_free = false;
  if (code == "CIF") {
    Read_Pattern_CIF(lun, pat);
    set_text(pat.y_legend, "Intensity (arb. units)");
    tag("  XY  - ");
    pat.constant_step = false;
  } else if (in(code, {"PX5", "PX9"})) {
    Read_Pattern_Instr3(lun, pat);
    labels("neutrons_cw", "  3  - ", 1);
  } else if (code == "NLS") {
    Read_NLS_Pattern(lun, pat);
    labels("xrays_cw", "  4  - ", 1);
  } else if (code == "PY1") {
    Read_Pattern_Instr5(lun, pat);
    labels("neutrons_cw", "  5  - ", 1);
  } else if (in(code, {"PX3", "PX7", "PY2", "PY8"})) {
    Read_Pattern_Instr6(lun, pat);
    labels("neutrons_cw", "  6  - ", 1);
  } else if (in(code, {"PX3OLD", "PX7OLD", "OLDPX3", "OLDPX7"})) {
    Read_Old_PX3_Pattern(lun, pat);
    labels("neutrons_cw", "  1  - ", 1);
  } else if (in(code, {"DMC", "HRPT"})) {
    Read_HRPT_Pattern(lun, pat);
    labels("neutrons_cw", "  8  - ", 1);
  } else if (code == "SOCABIM") {
    Read_Pattern_Socabim(lun, pat);
    labels("xrays_cw", "  9  - ", 1);
  } else if (code == "XYSIGMA") {
    // The pair-distribution layout is chosen by the file's extension, not by the mode; its kind
    // and tag are left as the reader set them.
    if (data_extension(trimmed(pat.file_name)).substr(0, 3) == ".gr") {
      Read_XYSigma_Pattern(lun, pat, true, header);
    } else {
      Read_XYSigma_Pattern(lun, pat, false, header);
      set_text(pat.experiment_kind, "unknown");
      tag(" 10  - ");
    }
    if (len_trim(pat.scattering_variable) == 0) {
      // Used when the reader named no variable: a last x above 180 cannot be a 2theta angle. The
      // size test keeps x(npts) inside the array.
      const bool tof = pat.npts >= 1 && pat.x.size() >= pat.npts && pat.x(pat.npts) > 180.0f;
      set_text(pat.scattering_variable, tof ? "TOF" : "2theta");
    }
  } else if (code == "GSAS") {
    Read_GSAS_Pattern(lun, pat);
    labels("constant_wavelength", " 12  - ", -1);
  } else if (code == "GSASTOF") {
    Read_GSAS_Pattern(lun, pat, tof_type);
    set_text(pat.experiment_kind, "neutrons_tof");
    set_text(pat.scattering_variable, "TOF");
    set_text(pat.x_legend, "TOF(micro-seconds)");
    set_text(pat.y_legend, "Intensity (arb. units)");
    tag(" 12  - ");
  } else if (code == "PANALYTICAL") {
    // Labelled before the read, unlike the other branches, so whatever the reader sets itself wins
    // over these defaults.
    labels("xrays_cw", " 13  - ", -1);
    const std::string e(trimmed(ext));
    if (e == ".CSV") {
      Read_Pattern_Panalytical_CSV(lun, pat);
    } else if (e == ".UDF") {
      Read_Pattern_Panalytical_UDF(lun, pat);
    } else if (e == ".JCP") {
      Read_Pattern_Panalytical_JCP(lun, pat);
    } else if (e == ".XRDML") {
      Read_Pattern_Panalytical_XRDML(lun, pat);
    } else {
      set_diffpatt_error(" Unknown PANalytical file extension: " + e + " (.CSV, .UDF, .JCP or .XRDML expected)");
    }
  } else if (code == "TIMEVARIABLE") {
    Read_Pattern_Instr11(lun, pat);
    labels("xrays_cw", " 11  - ", -1);
  } else {
    Read_Pattern_Instr0(lun, pat, ext);
    labelled_free = true;
  }

  // The status is held back so that labelling and sigma conversion come first; the unit is already
  // closed when a failed free-format read returns below.
  const int close_status = io::close_unit(lun);
  if (labelled_free) {
    if (DiffPatt_Error_Flag) return;
    set_text(pat.experiment_kind, "unknown");
    set_text(pat.instrument, "  0  - Free format  ");
    pat.constant_step = true;
    if (len_trim(pat.y_legend) == 0) set_text(pat.y_legend, "Intensity (arb. units)");
    if (len_trim(pat.x_legend) == 0) {
      // The test is strict: a range ending at exactly 180 stays 2theta, one ending at 180.5
      // becomes TOF.
      if (pat.npts >= 1 && pat.x(pat.npts) > 180.0f) {
        set_text(pat.scattering_variable, "TOF");
        set_text(pat.x_legend, "TOF(micro-seconds)");
      } else {
        two_theta();
      }
    } else if (len_trim(pat.scattering_variable) == 0) {
      set_text(pat.scattering_variable, "2theta");
    }
  }
  if (sigma_as_std) {
    // Works in place on the whole array, not just on npts points: variance 4 becomes 2, and a
    // negative entry becomes NaN. The flag must change with it, or a later user would take the
    // roots for variances.
    for (float& s : pat.sigma) s = std::sqrt(s);
    pat.sigma_is_variance = false;
  }
  if (close_status != io::io_ok) set_diffpatt_error(" Problems closing the data file: " + name);
}

void Read_Pattern_File_Multi(std::string_view file_name, Array1<Diffraction_Pattern>& patterns, int& count,
                             std::optional<std::string_view> mode) {
  Init_Err_DiffPatt();
  const std::string name(trimmed(file_name));
  const int lun = open_data(name, " Error opening the file ");
  if (lun == 0) return;
  // Done before the mode is examined, so the records carry the file name even when the mode is
  // refused.
  for (auto& p : patterns) split_name(name, p);
  if (mode) {
    const std::string code(trimmed(upper(*mode)));
    if (code == "ISIS") {
      Read_ISIS_Banks(lun, patterns, count);
      const std::string tag = " 14  - " + std::string(*mode);
      for (auto& p : patterns) {
        set_text(p.experiment_kind, "neutrons_tof");
        set_text(p.scattering_variable, "TOF");
        set_text(p.x_legend, "TOF (micro-seconds)");
        set_text(p.y_legend, "Intensity (arb. units)");
        set_text(p.instrument, tag);
      }
    } else if (code == "XYSIGMA" || code == "GSAS") {
      // These modes are known to the single-pattern entry, hence a message of their own instead of
      // "Invalid Mode"; count keeps the caller's value.
      set_diffpatt_error(" Reading several patterns from one file is not available in mode " + code);
    } else {
      set_diffpatt_error("Invalid Mode");
    }
  }
  if (io::close_unit(lun) != io::io_ok) set_diffpatt_error(" Problems closing data file");
}

}  // namespace korv
