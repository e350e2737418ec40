// Control file: TLS parameter lines.
#include "refine_control_file_tls.h"

#include <cstdlib>

#include "korv_io_format.h"

namespace refine::pcr {

namespace {

namespace io = korv::io;
using korv::trimmed;

// A nonzero test instead of a positive one lets a negative count through, so the reader reports it
// rather than passing over the phase.
bool tls_phase(const Refine_Phase_Type& ph) { return ph.Furth != 0 && std::abs(ph.Jbt) == 4; }

}  // namespace

// Returns true without consuming a line for a phase that has no TLS block. Values and codes go to
// pattern p, while the names are held per phase, so a read for another pattern replaces them.
bool Read_TLS_Lines(int p, int k) {
  Refine_Phase_Type& ph = phase(k);
  if (!tls_phase(ph)) return true;
  Pcr_Phase_Type& x = phase_extra(k);
  // The TLS positions stay within the phase's parameters; a negative count
  // would put the special reflections over the phase's own values.
  if (ph.Furth < 0 || Base_Phase_Param_Count + ph.Furth > N_Phase_Params) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Number of TLS parameters out of range:", ph.Furth, " in phase", k)});
    return false;
  }
  Phase_Pattern_Params& pp = Job.Patterns(p).Phase(k).Params;
  x.TLS_Names.assign(static_cast<size_t>(ph.Furth), std::string(14, ' '));
  for (int j = 1; j <= ph.Furth; ++j) {
    std::string name(9, ' ');
    const int at = Base_Phase_Param_Count + j;
    if (!item_line("9ff", name, pp.Values(at), pp.Codes(at))) return false;
    x.TLS_Names[static_cast<size_t>(j - 1)] = korv::fixed_text(trimmed(name), 14);
    ph.Extra_Par_Name(at) = x.TLS_Names[static_cast<size_t>(j - 1)];  // the name of its slot in the listings
  }
  // Reached only when each of the Furth lines was read; a failed line returns earlier and leaves
  // the former count.
  x.Phase_Param_Count = Base_Phase_Param_Count + ph.Furth;
  return true;
}

void Write_TLS_Lines(Lines& out, int p, int k) {
  const Refine_Phase_Type& ph = phase(k);
  if (!tls_phase(ph)) return;
  const Pcr_Phase_Type& x = phase_extra(k);
  const Phase_Pattern_Params& pp = Job.Patterns(p).Phase(k).Params;
  put_text(out, "! TLS parameters: ");
  // The writer has no error return, so the second condition ends the list at the last parameter
  // slot. A negative Furth gives the heading alone.
  for (int j = 1; j <= ph.Furth && Base_Phase_Param_Count + j <= N_Phase_Params; ++j) {
    // A model not filled by the reader may hold fewer names than Furth; the missing ones are
    // written as blanks.
    const std::string name =
        j <= static_cast<int>(x.TLS_Names.size()) ? x.TLS_Names[static_cast<size_t>(j - 1)] : std::string(14, ' ');
    const int at = Base_Phase_Param_Count + j;
    put(out, "(A,F14.6,F14.6)", korv::fixed_text(name, 14), pp.Values(at), pp.Codes(at));
  }
}

}  // namespace refine::pcr
