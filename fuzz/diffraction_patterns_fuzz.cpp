// Fuzz target of the pattern readers.  Input: one control byte, then the
// text of a data file.  The control byte picks the reader (and, for the free
// format and GSAS, the variant); the text is given to it on an in-memory
// unit.  A reader may refuse the file, but it must not crash, write past an
// array, leave the error message at a length other than 150, or report
// success with more points than its arrays hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "korv_diffraction_patterns.h"
#include "korv_io_units.h"

namespace {

constexpr int lun = 77;

void check(const korv::Diffraction_Pattern& p) {
  if (korv::DiffPatt_Error_Message.size() != 150) __builtin_trap();
  if (korv::DiffPatt_Error_Flag) return;
  if (p.npts > p.x.size() || p.npts > p.y.size() || p.npts > p.sigma.size()) __builtin_trap();
  for (int i = 1; i <= p.npts; ++i)
    if (p.y(i) < p.y_min || p.y(i) > p.y_max) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200000) return 0;
  const unsigned pick = data[0] % 20;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (korv::io::open_unit_text(lun, text) != korv::io::io_ok) return 0;
  korv::Diffraction_Pattern p;
  switch (pick) {
    case 0: korv::Read_Pattern_Instr0(lun, p); break;
    case 1: korv::Read_Pattern_Instr0(lun, p, ".MDI  "); break;
    case 2: korv::Read_XYSigma_Pattern(lun, p); break;
    case 3: {
      std::string header(300, ' ');
      korv::Read_XYSigma_Pattern(lun, p, true, &header);
      break;
    }
    case 4: korv::Read_GSAS_Pattern(lun, p); break;
    case 5: korv::Read_GSAS_Pattern(lun, p, "TOF2"); break;
    case 6: korv::Read_NLS_Pattern(lun, p); break;
    case 7: korv::Read_Old_PX3_Pattern(lun, p); break;
    case 8: korv::Read_HRPT_Pattern(lun, p); break;
    case 9: korv::Read_Pattern_Socabim(lun, p); break;
    case 10: korv::Read_Pattern_Instr3(lun, p); break;
    case 11: korv::Read_Pattern_Instr5(lun, p); break;
    case 12: korv::Read_Pattern_Instr6(lun, p); break;
    case 13: korv::Read_Pattern_Instr11(lun, p); break;
    case 14: korv::Read_Pattern_Panalytical_CSV(lun, p); break;
    case 15: korv::Read_Pattern_Panalytical_UDF(lun, p); break;
    case 16: korv::Read_Pattern_Panalytical_JCP(lun, p); break;
    case 17: korv::Read_Pattern_Panalytical_XRDML(lun, p); break;
    case 18: korv::Read_Pattern_CIF(lun, p); break;
    default: {
      korv::Array1<korv::Diffraction_Pattern> banks(4);
      int count = 4;
      korv::Read_ISIS_Banks(lun, banks, count);
      if (korv::DiffPatt_Error_Message.size() != 150) __builtin_trap();
      if (!korv::DiffPatt_Error_Flag)
        for (int i = 1; i <= count; ++i) check(banks(i));
      break;
    }
  }
  korv::io::close_unit(lun);
  check(p);
  return 0;
}
