// The hardcopy-options dialog: device, file, page size in millimetres,
// orientation and the exchange of black and white, asked as a modal dialog
// of the layer (so the recording backend answers it from its script with
// the line `hardcopy PATH [WxHmm] [landscape|portrait] [swap-black-white]
// [DEVICE]`, and Qt shows it as any other dialog).
//
//   HardcopyRequest r{HardcopyDevice::PostScript, "plot.ps"};
//   if (gui::hardcopy_options(r, {HardcopyDevice::PostScript, HardcopyDevice::Wmf})) {
//     gui::hardcopy_begin(r);  ... draw ...;  gui::hardcopy_end(reason);
//   }
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_hardcopy.h"

namespace korv::gui {

// The dialog's number and controls (a program may preset nothing through
// them: the request it passes is what the dialog starts with).
inline constexpr int hardcopy_dialog_id = 32600;
inline constexpr int hardcopy_ok = 1, hardcopy_cancel = 2, hardcopy_browse = 3;
inline constexpr int hardcopy_device_field = 10, hardcopy_file_field = 11, hardcopy_width_field = 12,
                     hardcopy_height_field = 13, hardcopy_landscape_box = 14, hardcopy_swap_box = 15;
inline constexpr float hardcopy_min_mm = 10.0f, hardcopy_max_mm = 2000.0f;

// Shows the dialog with request's values and the devices offered (in that
// order; those not offered by hardcopy_device_offered are left out; none:
// every device).  OK gives true with request changed; Cancel or closing the
// dialog false with request as it was.  On OK a file name without an
// extension gets the device's, and a name whose extension is a device's
// chooses that device (the printer keeps a .ps or .pdf name); an empty name, an extension of a device not offered
// or a size outside hardcopy_min_mm..hardcopy_max_mm is refused with a box
// and the dialog stays.  Browse opens a save selection for the file.
bool hardcopy_options(HardcopyRequest& request, const std::vector<HardcopyDevice>& devices = {},
                      std::string_view title = "Hardcopy");

// The extension written for a device, with its point (".ps"; the printer ".ps",
// though it writes PDF to a .pdf file).
const char* hardcopy_extension(HardcopyDevice device);

namespace detail {
// The recording backend's `hardcopy` line: the options after the verb fill
// the shown hardcopy dialog and press OK.  False with the reason when no
// hardcopy dialog is shown or a word is not understood.
bool hardcopy_dialog_answer(std::string_view options, std::string& why);
}  // namespace detail

}  // namespace korv::gui
