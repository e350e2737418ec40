// fetchruns: the reciprocal-space grid I(h, k, l) of single-crystal runs
// taken with an area detector, from the current orientation (UB and
// wavelength) and detector geometry of the instrument-data library.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace fetchruns {

// The grid the user asks for: limits in h, k, l and divisions per direction.
struct HKL_Grid_Request {
  korv::Vec3f hmin{}, hmax{};
  int nh = 0, nk = 0, nl = 0;
};

// The bytes of the intensity and count grids together (4 each per point).
inline constexpr std::int64_t Max_Grid_Bytes = 500000000;
std::int64_t HKL_Grid_Bytes(int nh, int nk, int nl);

// The h, k, l range the runs reach: the 8 corners of each run's (pixel x,
// pixel z, frame) box through the current geometry and UB^-1.  False when no
// corner gives a scattering vector.
bool HKL_Range(const korv::Array1<korv::SXTAL_Numor_Type>& numors, int n, korv::Vec3f& lo, korv::Vec3f& hi);

// The grid: every pixel of every frame of every run binned at
// index NINT((h - hmin) / step) when each index lies in 1..n, counts
// averaged per point, then each interior point below 0.001 given the mean
// of its six neighbours (as they were before this filling).  grid holds nh
// x nk x nl values, h fastest.  Pixel p (1-based) of a frame is (ix, iz) =
// ((p - 1) mod nx, (p - 1) div nx) with nx the detector's horizontal count.
void Fill_HKL_Grid(const korv::Array1<korv::SXTAL_Numor_Type>& numors, int n, const HKL_Grid_Request& q,
                   std::vector<float>& grid);

// Writes the grid file: 80 characters "Z_HKL Binary File", 100 a*, 100 b*,
// 100 c* (1/angstrom), the three reciprocal angles, nh, nk, nl (32-bit),
// the values (h fastest).  False, with the reason and an older file kept,
// when the file cannot be written.
bool Write_HKL_Grid_File(const std::string& file_name, const korv::Vec<float, 6>& reciprocal_cell,
                         const HKL_Grid_Request& q, const std::vector<float>& grid, std::string& reason);

// The interactive construction: the cell from UB, the available range, the
// limits and divisions read from in (prompts on standard output, refused
// entries asked again), the grid and its file Z_hkl_<first>_<last>.bin in
// the current folder.  False (after a message) when the input ended before
// a grid was asked or the file could not be written.
bool Construct_HKL_Grid(const korv::Array1<korv::SXTAL_Numor_Type>& numors, int n, std::istream& in);

}  // namespace fetchruns
