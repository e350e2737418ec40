/*
 * Loads a binary Fourier map into the three structures the viewer works with: the map itself, the
 * view settings and the edit job that describes how the map was made. Everything is first read
 * into a local fourier::Binary_Map, and the map's data is replaced only once all requested
 * sections were read. The density arrays are then allocated, the extended map is built, the view
 * is reset and the job is filled last.
 */
#include "densiview_binary.h"

#include <fstream>

#include "fourier_binary.h"
#include "korv_string_utilities.h"

namespace densiview {

// Fields are reset one by one, so a field of Map_View not named here keeps its value.
void Reset_Map_View(Map_View& view) {
  Map_View fresh;
  view.View_Dir = fresh.View_Dir;
  view.Layer = fresh.Layer;
  view.Adding_Layers = false;
  view.N_Add_Ranges = 1;
  view.Plane_Mode = false;
  view.Plane_Points = {};
  view.N_Levels = fresh.N_Levels;
  view.Draw_Mode = 1;
  view.Legends_On = view.Pointer_On = view.Atoms_On = view.Peaks_On = false;
  view.Sigma_Levels = view.User_Levels = false;
  view.Iso_Limits_Set = false;
  view.Iso_Sigma = fresh.Iso_Sigma;
  view.Surf_Azimuth = fresh.Surf_Azimuth;
  view.Surf_Elevation = fresh.Surf_Elevation;
}

bool Read_Binary_Map(const std::string& bin_file, Map_Data& map, Map_View& view, Edit_Job& job,
                     std::string& message, bool read_peaks) {
  std::ifstream in(bin_file, std::ios::binary);
  if (!in) {
    message = "Error opening the binary file";
    map.error = true;
    return false;
  }
  fourier::Binary_Map b;
  // The sections are read from one stream in this order, and the first failure stops the rest.
  if (!fourier::Read_Binary_Header(in, b) || !fourier::Read_Binary_Density(in, b) ||
      (read_peaks && !fourier::Read_Binary_Peaks(in, b))) {
    message = b.message.empty() ? "Error reading the binary file...(Statistics...)" : b.message;
    map.error = true;
    return false;
  }
  message.clear();
  map.error = false;
  map.Title = b.title;
  map.Cell = b.cell;
  map.SpG = b.spg;
  // With peaks, the last list of the file (the atoms merged with the peaks) is the one shown.
  map.Atoms = read_peaks && b.npeaks >= 1 ? b.peaks : b.atoms;
  map.Cell_Atoms = {};
  map.Ngrid = b.grid;
  map.Rho_Min = b.rho_min;
  map.Rho_Max = b.rho_max;
  // The flat limits hold two entries per axis: axis 2 takes entries 3 and 4 into rows 1 and 2 of
  // its column.
  for (int a = 1; a <= 3; ++a) {
    map.Map_Lim(1, a) = b.map_lim(2 * a - 1);
    map.Map_Lim(2, a) = b.map_lim(2 * a);
    map.Map_Step(a) = b.steps(a);
  }
  map.Rho_Mean = b.rho_ave;
  map.Rho_Sigma = b.rho_sigma;
  // The density is moved out, so b.rho must not be used below; the other fields of b are still
  // needed for the job.
  map.Rho = std::move(b.rho);
  Allocate_Density_Arrays(map);
  // Allocation reports failure through map.error, cleared above. The caller then gets false with
  // an empty message, the map already overwritten, and view and job unchanged.
  if (map.error) {
    message.clear();
    return false;
  }
  map.Oblique = {};
  Build_Extended_Map(map);
  Reset_Map_View(view);

  // The editor's job: what the map was made from.
  job.title = std::string(korv::trimmed(b.title));
  // Entries 1 to 3 are the cell lengths, 4 to 6 the angles.
  for (int i = 1; i <= 3; ++i) {
    job.cell(i) = b.cell.cell_len(i);
    job.cell(i + 3) = b.cell.cell_ang(i);
  }
  job.spg_symbol = std::string(korv::trimmed(b.spg.HM_Symbol));
  // The job takes the file's own atom list, even when the map shows the one merged with peaks.
  job.atoms = b.atoms;
  job.grid = b.grid;
  job.bin_file = std::string(korv::trimmed(b.bin_file));
  job.reflection_file = std::string(korv::trimmed(b.reflection_file));
  job.atom_file = std::string(korv::trimmed(b.atom_file));
  job.columns = b.columns;
  job.list_option = b.list_option;
  job.dist_limits = {{b.dist_min, b.dist_max, b.angle_max}};
  job.f000 = b.f000;
  job.scale = b.scale;
  job.synthesis_type = b.synthesis_type;
  job.smin = b.smin;
  job.smax = b.smax;
  job.sigma_factor = b.sigma_cut;
  job.n_peaks = b.npeaks;
  job.peak_search = b.npeaks > 0;
  job.bin_mark = true;
  return true;
}

}  // namespace densiview
