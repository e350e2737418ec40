/*
 * Writes a fixed 18-line skeleton, of which only the block line varies, through one output unit.
 * The unit is found for the trimmed name, opened to replace the file, filled line by line and
 * closed. A failure at any of these stages puts the file name in the error pair and returns a
 * nonzero status.
 */
#include "korv_structure_files_cif_profile.h"

#include <string>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_internal.h"
#include "korv_structure_files_lines.h"
#include "korv_text.h"

namespace korv {

int Write_CIF_Powder_Profile(std::string_view filename, int block) {
  const std::string name(trimmed(filename));
  const int lun = structure_files_detail::unit_for_file(name);
  // A file that cannot be opened or written is named in the error pair.
  if (lun < 0) {
    set_structfiles_error("Error opening the file: " + name);
    return io::io_open_failed;
  }
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  int ios = io::open_unit(lun, name, how);
  if (ios != io::io_ok) {
    set_structfiles_error("Error opening the file: " + name);
    return ios;
  }

  // The name has 12 characters. Padding to 18 puts "?" in column 19; padding to 19 puts the I3
  // number in columns 20 to 22, so 7 gives nine blanks and "7".
  const std::string id = block == 0 ? fixed_text("_pd_block_id", 18) + "?"
                                    : fixed_text("_pd_block_id", 19) + io::fmt("(i3)", block);
  // The row of "?" holds one for each of the seven loop names, so a name added or removed changes
  // both.
  const std::string text[] = {
      "data_profile",
      " ",
      id,
      " ",
      "loop_",
      "_pd_proc_point_id",
      "_pd_proc_2theta_corrected             # one of ",
      "_pd_proc_energy_incident              # these ",
      "_pd_proc_d_spacing                    # three",
      "_pd_proc_intensity_net",
      "_pd_calc_intensity_net ",
      "_pd_proc_ls_weight      ",
      "?     ?     ?     ?     ?     ?     ?",
      " ",
      fixed_text("# The following lines are used to test the character set of files sent by", 78),
      fixed_text("# network email or other means. They are not part of the CIF data set.", 78),
      fixed_text("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78),
      "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ",
  };
  io::Line_Writer w{lun};
  for (const std::string& s : text) w.put(s);
  // The close status joins the writer's before w.ios is tested, so a failed close is also
  // reported.
  w.keep(io::close_unit(lun));
  if (w.ios != io::io_ok) set_structfiles_error("Error writing the file: " + name);
  return w.ios;
}

}  // namespace korv
