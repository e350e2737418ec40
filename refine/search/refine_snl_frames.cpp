#include "refine_snl_frames.h"

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace refine {

bool SNL_First_Frame = true;

void Write_SNL_Frame(const Job_Model_Type& job, int phase, int offset, int lun) {
  korv::io::write_line(lun, "   ");
  const Refine_Phase_Type& ph = job.Phases(phase);
  korv::Array2<float> orb(3, 192, 0.0f);
  for (int i = 1; i <= ph.Nat && offset + i <= job.Atoms.size(); ++i) {
    const Refine_Atom_Type& atom = job.Atoms(offset + i);
    std::string text = korv::blank_text(16);
    if (SNL_First_Frame) korv::set_text(text, korv::fixed_text(atom.Typ, 4) + "  " + korv::fixed_text(atom.Label, 6));
    int mult = 0;
    korv::get_orbit(korv::Vec3f{{atom.Values(1), atom.Values(2), atom.Values(3)}}, ph.SpG, mult, orb);
    for (int k = 1; k <= mult; ++k)
      korv::io::write_fmt(lun, "(3f14.8,10x,a)", orb(1, k), orb(2, k), orb(3, k), text);
  }
  SNL_First_Frame = false;
}

}  // namespace refine
