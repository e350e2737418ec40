/*
 * Each detection dialog runs the same sequence: edit the shared settings, run the engine on
 * profile 1, check the result, then copy it into the peak or background table. Those tables are
 * global and carry the data on to the fit preparation, which turns them into the range and start
 * values of the fit job. It runs the peak detection itself when no peak is marked, so the tables
 * must be filled or cleared before it is called.
 */
#include "curvidex_detection_dialogs.h"

#include <algorithm>

#include "curvidex_detection.h"
#include "curvidex_peak_files.h"
#include "curvidex_peak_records.h"
#include "curvidex_profile_store.h"
#include "korv_diffraction_patterns_utilities.h"
#include "korv_gui.h"
#include "korv_math_general_matrix.h"
#include "korv_messages.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

enum class Mode { Peaks, Satellites, Background };

// Dialog 148 or 149 with the settings; false (and the settings kept) unless
// it was closed with OK.
bool ask_settings(Mode mode) {
  // A reference to the global settings, so accepted values are what the detection then reads and
  // what the next dialog shows.
  Detection_Settings_Type& s = Detection_Settings;
  const int dlg = mode == Mode::Background ? Dlg_Background_Detection : Dlg_Peak_Detection;
  if (!gui::dialog_load(dlg)) return false;
  if (mode != Mode::Background) {
    gui::dialog_put_real(1356, s.peak_threshold, "(F10.4)");
    gui::dialog_put_real(1357, s.shoulder_threshold, "(F10.4)");
    // A stored type outside 1..4 is shown as option 1; the stored value itself changes only when
    // the option is read back after OK.
    gui::dialog_put_option(1020, s.peak_type >= 1 && s.peak_type <= 4 ? s.peak_type : 1);
  }
  gui::dialog_put_real(1358, s.bkg_threshold, "(F10.4)");
  gui::dialog_put_integer(1359, s.iterations);
  const int b = gui::dialog_show();
  if (b != 1) {
    gui::dialog_unload(dlg);
    return false;
  }
  if (mode != Mode::Background) {
    gui::dialog_get_real(1356, s.peak_threshold);
    gui::dialog_get_real(1357, s.shoulder_threshold);
    gui::dialog_get_option(1020, s.peak_type);
    Detection_Peak_Type = s.peak_type;
  }
  gui::dialog_get_real(1358, s.bkg_threshold);
  gui::dialog_get_integer(1359, s.iterations);
  gui::dialog_unload(dlg);
  return true;
}

// The status starts at -1 and becomes 0 only on the last line, so every early return reports a
// failure and leaves the tables as they were.
void run_detection(Mode mode, float x_min, float x_max, int& status, std::string& message) {
  status = -1;
  message = " ";
  if (Profile_Store.nperfiles < 1) {
    message = "No profile loaded";
    return;
  }
  if (!ask_settings(mode)) {
    message = "Cancelled";
    return;
  }
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  // Done before the detection, so the wavelengths follow the accepted type even if the detection
  // then fails. Satellites and background leave them alone.
  if (mode == Mode::Peaks) Set_Peak_Type_Wavelengths(Detection_Settings.peak_type, p.conv(1));
  Detection_Result r;
  const char* kind = mode == Mode::Background ? "background" : mode == Mode::Satellites ? "satellites" : " ";
  Detect_Peaks_Background(p, x_min, x_max, kind, r);
  if (Detection_Error_Flag) {
    message = std::string(korv::trimmed(Detection_Error_Message));
    return;
  }
  // Checked before any copying: too long a result is refused whole, not cut, and the former table
  // survives. Exactly Max_Marked_Points is still accepted.
  if (r.count > Max_Marked_Points) {
    message = mode == Mode::Background ? "Max num. points for background" : "Maximum number of peaks reached!";
    return;
  }
  if (mode == Mode::Background) {
    Background_Point_Table.count = r.count;
    for (int i = 1; i <= r.count; ++i) {
      Background_Point_Table.position(i) = r.positions(i);
      Background_Point_Table.value(i) = r.intensities(i);
    }
  } else {
    Peak_Table.count = r.count;
    Peak_Table.satellites = mode == Mode::Satellites;
    for (int i = 1; i <= r.count; ++i) {
      Peak_Table.position(i) = r.positions(i);
      Peak_Table.intensity(i) = r.intensities(i);
      Peak_Table.background(i) = r.backgrounds(i);
    }
  }
  status = 0;
}

}  // namespace

void Set_Peak_Type_Wavelengths(int peak_type, float profile_lambda1) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  switch (peak_type) {
    case 1:
      // One wavelength is stored as an equal pair with ratio 1, so both fields are set for every
      // type.
      j.lambda1 = j.lambda2 = profile_lambda1;
      j.ka_ratio = 1.0f;
      break;
    case 2:
      j.lambda1 = 1.540599f;
      j.lambda2 = 1.54439f;
      j.ka_ratio = 0.5f;
      break;
    case 3:
      j.lambda1 = 0.70926f;
      j.lambda2 = 0.71354f;
      j.ka_ratio = 0.5f;
      break;
    case 4:
      j.lambda1 = 1.78892f;
      j.lambda2 = 1.79285f;
      j.ka_ratio = 0.5f;
      break;
    default:
      // Any other number, such as 0 or 7, gets the first wavelength of type 2 for both lines and
      // ignores the profile's own.
      j.lambda1 = j.lambda2 = 1.540599f;
      j.ka_ratio = 1.0f;
  }
}

void Peak_Detection_Dialog(float x_min, float x_max, int& status, std::string& message) {
  run_detection(Mode::Peaks, x_min, x_max, status, message);
}
void Satellite_Detection_Dialog(float x_min, float x_max, int& status, std::string& message) {
  run_detection(Mode::Satellites, x_min, x_max, status, message);
}
void Background_Detection_Dialog(float x_min, float x_max, int& status, std::string& message) {
  run_detection(Mode::Background, x_min, x_max, status, message);
}

void Peak_Fit_Detection_Dialog(float x_min, float x_max) {
  if (Profile_Store.nperfiles < 1) return;
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Background_Point_Table_Type& b = Background_Point_Table;
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  // The smallest of the three sizes, so an index up to n is valid in both x and y.
  const int n = std::min({p.npts, p.x.size(), p.y.size()});
  if (n < 1) return;
  // 1. The fitted range and its ends.
  if (b.count == 0) {
    j.x_init = x_min;
    j.x_fin = x_max;
    // The clamp keeps the index inside the arrays when a limit lies beyond the data: with n =
    // 1001, a result of 0 becomes 1.
    auto at = [&](float x) { return std::clamp(korv::locate_r(p.x, n, x), 1, n); };
    j.y_init = p.y(at(x_min));
    j.y_fin = p.y(at(x_max));
    // The limits become table entries, so a later call finds two points and keeps this range even
    // if the plot limits have changed, until the table is cleared.
    b.count = 2;
    b.position(1) = j.x_init;
    b.value(1) = j.y_init;
    b.position(2) = j.x_fin;
    b.value(2) = j.y_fin;
  } else {
    // The first and last entries serve as the ends, which relies on the table being ordered by
    // position.
    j.x_init = b.position(1);
    j.y_init = b.value(1);
    j.x_fin = b.position(b.count);
    j.y_fin = b.value(b.count);
  }
  j.low_limit_set = j.high_limit_set = true;
  // 2, 3. Peaks from the detection when none are marked.
  bool fill = true;
  if (Peak_Table.count == 0) {
    int status = -1;
    std::string message;
    run_detection(Mode::Peaks, x_min, x_max, status, message);
    if (status != 0) {
      // A cancel is the user's own choice and stays silent. The range and background points set
      // above remain in either case.
      if (korv::trimmed(message) != "Cancelled") korv::Error_Message(korv::trimmed(message));
      return;
    }
    fill = Peak_Table.count > 0;
  }
  if (fill) {
    // 4, 5. Every marked peak a peak to fit, with its first width.
    if (Peak_Table.count > Max_Fit_Peaks) {
      korv::Info_Message("The maximum number of peaks to fit was reached!");
      // Unlike the detection, this keeps the first entries, and it shortens the marked table
      // itself to match the fit job.
      Peak_Table.count = Max_Fit_Peaks;
    }
    // Ten steps wide, 0.2 for a step of 0.02; without a positive step the first point spacing
    // stands in.
    const float window = 10.0f * (p.step > 0.0f ? p.step : (n >= 2 ? p.x(2) - p.x(1) : 0.0f));
    const std::string label = korv::l_case(korv::trimmed(p.scattering_variable));
    for (int i = 1; i <= Peak_Table.count; ++i) {
      Fit_Peak& f = j.Fit_Peaks(i);
      f.position = Peak_Table.position(i);
      f.intensity = Peak_Table.intensity(i);
      f.marked = true;
      // For other variables, such as d-space, the width keeps its earlier value and is filled by
      // the mean below if not positive.
      if (label == "2theta" || label == "tof") {
        const float bg = Peak_Table.background(i);
        const float w = korv::Calc_FWHM_Peak(p, f.position, f.intensity, bg, window);
        f.width = w;
        // The mark sits on the left flank at half height: position 26, width 0.2, background 100
        // and intensity 1100 give 25.9 and 600.
        f.shift_alpha = label == "tof" ? 0.0f : f.position - w / 2.0f;
        f.shift_beta = label == "tof" ? 0.0f : bg + (f.intensity - bg) / 2.0f;
        f.marker_set = true;
      }
    }
    j.peak_count = Peak_Table.count;
  }
  // 6. Widths that were not measured take the mean of the others.
  float sum = 0.0f;
  int count = 0;
  for (int k = 1; k <= j.peak_count; ++k)
    if (j.Fit_Peaks(k).width > 0.0f) {
      sum += j.Fit_Peaks(k).width;
      ++count;
    }
  // The divisor is at least 1, so the mean is 0 when no width is positive. Widths 0.4 and -1 give
  // a mean of 0.4, which replaces the -1.
  const float mean = sum / static_cast<float>(std::max(count, 1));
  for (int k = 1; k <= j.peak_count; ++k)
    if (!(j.Fit_Peaks(k).width > 0.0f)) j.Fit_Peaks(k).width = mean;
}

}  // namespace curvidex
