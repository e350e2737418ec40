/*
 * Resets numor records and allocates lists of them, both by way of size_arrays, which expects a
 * record already at its defaults. The Init functions pass on which sizes were given, while the
 * Allocate functions treat the three sizes as given.
 */
#include "korv_instrm_data_numors.h"

#include <algorithm>

namespace korv {

namespace {

// Sizes the two arrays of a record whose other fields are reset.
template <class R>
void size_arrays(R& r, int npixels, int nangles, int nframes, bool frames_given, bool angles_given,
                 bool pixels_given) {
  // The sizes are stored even when no array is allocated: 1600 pixels with 0 frames leave npixels
  // at 1600 and counts empty. Test the array, not the size, before reading it.
  r.npixels = npixels;
  r.nangles = nangles;
  r.nframes = nframes;
  if (!frames_given || nframes <= 0) return;
  if (angles_given && nangles > 0) r.frame_values = Array2<float>(nangles, nframes, 0.0f);
  if (pixels_given && npixels > 0) r.counts = Array2<float>(npixels, nframes, 0.0f);
}

}  // namespace

// A fresh record has blank texts, zero numbers and no arrays.
void Init_Powder_Numor(Powder_Numor_Type& numor, std::optional<int> nangles, std::optional<int> npixels,
                       std::optional<int> nframes) {
  numor = Powder_Numor_Type{};
  // size_arrays takes npixels before nangles, the reverse of this function's own parameters;
  // swapped integers would compile unnoticed.
  size_arrays(numor, npixels.value_or(0), nangles.value_or(0), nframes.value_or(0), nframes.has_value(),
              nangles.has_value(), npixels.has_value());
}

void Init_SXTAL_Numor(SXTAL_Numor_Type& numor, std::optional<int> nangles, std::optional<int> npixels,
                      std::optional<int> nframes) {
  numor = SXTAL_Numor_Type{};
  size_arrays(numor, npixels.value_or(0), nangles.value_or(0), nframes.value_or(0), nframes.has_value(),
              nangles.has_value(), npixels.has_value());
}

void Allocate_Powder_Numors(int n, int npixels, int nangles, int nframes, Array1<Powder_Numor_Type>& list) {
  // Dropping the old list first avoids holding both in memory.
  list = Array1<Powder_Numor_Type>();
  list = Array1<Powder_Numor_Type>(std::max(n, 0));
  for (int i = 1; i <= list.size(); ++i) size_arrays(list(i), npixels, nangles, nframes, true, true, true);
}

void Allocate_SXTAL_Numors(int n, int npixels, int nangles, int nframes, Array1<SXTAL_Numor_Type>& list) {
  list = Array1<SXTAL_Numor_Type>();
  list = Array1<SXTAL_Numor_Type>(std::max(n, 0));
  for (int i = 1; i <= list.size(); ++i) size_arrays(list(i), npixels, nangles, nframes, true, true, true);
}

}  // namespace korv
