// Control file: magnetic domain command lines and their populations.
#include "refine_control_file_magnetic_domains.h"

#include <algorithm>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_io_format.h"

namespace refine::pcr {

namespace {

namespace io = korv::io;
using korv::trimmed;

constexpr int Max_Domain_Slots = 3;

// found needs both the keyword and a colon; until then op stays empty and the other fields mean
// nothing to the callers.
struct Domain_Line {
  bool found = false;
  bool translation_form = false;  // MAGDOMT
  size_t colon = std::string::npos;
  std::string op;                 // the operator text, at most 30 characters
};

Domain_Line parse(const std::string& line) {
  Domain_Line d;
  const std::string up = upper_left(line);
  // Positions found in up belong to the upper_left text, while op is cut from line itself; lead,
  // the difference of the two lengths, shifts one to the other.
  const size_t lead = line.size() - std::min(line.size(), up.size());
  const size_t at = up.find("MAGDOM");
  if (at == std::string::npos) return d;
  d.colon = line.find(':');
  if (d.colon == std::string::npos) return d;
  d.found = true;
  d.translation_form = up.compare(at, 7, "MAGDOMT") == 0;
  // Steps over the six letters of MAGDOM and one separator, or one more with the T: in "MAGDOM
  // x,y,z: 0.5 0.0" the operator starts at index 7. A colon straight after the keyword leaves op
  // empty.
  const size_t from = lead + at + (d.translation_form ? 8 : 7);
  if (from < d.colon) d.op = line.substr(from, std::min<size_t>(30, d.colon - from));
  return d;
}

// The phase of a magnetic domain operator (the number after its last comma).
float operator_phase(const std::string& op) {
  // "u,v,w,0.5" gives 0.5; for "u,v,w" the part after the last comma is "w", no number, so the
  // phase is 0.
  const size_t c = op.rfind(',');
  if (c == std::string::npos) return 0.0f;
  float v = 0.0f;
  return Read_Free_Reals(std::string_view(op).substr(c + 1), 1, &v) == 1 ? v : 0.0f;
}

// The slot of phase k: one after the last earlier phase's.
int slot_of(int k) {
  // Walks back to the nearest earlier phase that has a slot: with phase 1 in slot 1 and phase 2
  // without domains, phase 3 gets slot 2. Earlier phases must therefore have been read first.
  int last = 0;
  for (int j = k - 1; j >= 1 && last == 0; --j) last = Job.Phases(j).Magdom_Index;
  return last + 1;
}

}  // namespace

bool Domain_Lines_Taken(int k) {
  const Refine_Phase_Type& ph = phase(k);
  return (ph.Magdom_Index != 0 ? ph.Magdom_Index : slot_of(k)) <= Max_Domain_Slots;
}

bool Read_Domain_Command(int k, const std::string& line) {
  Refine_Phase_Type& ph = phase(k);
  // past the third slot every domain line is ignored, whatever it holds
  if (!Domain_Lines_Taken(k)) return true;
  const int slot = ph.Magdom_Index != 0 ? ph.Magdom_Index : slot_of(k);
  const Domain_Line d = parse(line);
  if (!d.found) {
    Pcr_Error({io::message_fmt("(a,i3)", " Error reading population of magnetic domains. Phase: ", k)});
    return false;
  }
  // The vector grows before rec is taken, since a resize may move the elements and leave an
  // earlier reference dangling.
  if (static_cast<int>(Job.Magnetic_Domains.size()) < slot) Job.Magnetic_Domains.resize(static_cast<size_t>(slot));
  Magdom_Refine_Type& rec = Job.Magnetic_Domains[static_cast<size_t>(slot - 1)];
  // A phase without a slot is at its first domain line, so its record starts afresh; this test
  // must come before Magdom_Index is set.
  if (ph.Magdom_Index == 0) rec = Magdom_Refine_Type{};
  ph.Magdom_Index = slot;
  korv::Magnetic_Domain_Type& dom = rec.Domain;
  const int n = dom.domain_count + 1;
  if (n > korv::Max_Mag_Domains) {
    Pcr_Error({io::message_fmt("(a,i3)", " Too many magnetic domains in phase ", k)});
    return false;
  }
  dom.domain_count = n;
  if (upper_left(line).find("TWIN") != std::string::npos) dom.twin = true;
  korv::Mat3i m{};
  // Clears any pending error so that the check of Symm_Error_Flag below answers for this operator
  // only.
  korv::init_err_symm();
  if (d.translation_form) {
    korv::Vec3f t{};
    korv::read_xsym(d.op, 1, m, &t);
    for (int i = 1; i <= 3; ++i) dom.domain_translations(i, n) = t(i);
    dom.xyz_form = true;
  } else {
    int time_inv = 0;
    korv::read_msymm(d.op, m, time_inv);
    for (int i = 1; i <= 3; ++i) dom.domain_translations(i, n) = 0.0f;
    // Once on, chirality stays on for the later lines of the phase, MAGDOMT ones included, so they
    // too must give four values.
    if (operator_phase(d.op) > 0.001f) dom.chirality = true;
  }
  if (korv::Symm_Error_Flag) {
    korv::init_err_symm();
    Pcr_Error({io::message_fmt("(a,i3)", " Error reading the operator of a magnetic domain. Phase: ", k),
               " " + std::string(trimmed(line))});
    return false;
  }
  dom.domain_matrices(n) = m;
  float v[4] = {};
  // Four values are two populations followed by their two codewords; two values are one of each.
  const int want = dom.chirality ? 4 : 2;
  if (Read_Free_Reals(std::string_view(line).substr(d.colon + 1), want, v) < want) {
    Pcr_Error({io::message_fmt("(a,i3)", " Error reading population of magnetic domains. Phase: ", k)});
    return false;
  }
  if (dom.chirality) {
    dom.populations(1, n) = v[0];
    dom.populations(2, n) = v[1];
    rec.Mpop(1, n) = v[2];
    rec.Mpop(2, n) = v[3];
  } else {
    dom.populations(1, n) = v[0];
    rec.Mpop(1, n) = v[1];
  }
  return true;
}

void Fix_Last_Domain_Code(int k) {
  const int slot = phase(k).Magdom_Index;
  if (slot < 1 || slot > static_cast<int>(Job.Magnetic_Domains.size())) return;
  Magdom_Refine_Type& rec = Job.Magnetic_Domains[static_cast<size_t>(slot - 1)];
  const int n = rec.Domain.domain_count;
  if (n < 1) return;
  rec.Mpop(rec.Domain.chirality ? 2 : 1, n) = 0.0f;
}

std::string Domain_Command_Written(int k, const std::string& line, int& domain) {
  const std::string plain(trimmed(line));
  const int slot = phase(k).Magdom_Index;
  if (slot < 1 || slot > static_cast<int>(Job.Magnetic_Domains.size())) return plain;
  const Domain_Line d = parse(line);
  if (!d.found) return plain;
  const Magdom_Refine_Type& rec = Job.Magnetic_Domains[static_cast<size_t>(slot - 1)];
  // Only lines that parse as domain lines advance the counter, so the caller has to pass the
  // phase's lines in order with the same variable, starting from 0.
  const int n = ++domain;
  if (n > rec.Domain.domain_count) return plain;
  // A line is written in the form its reader takes: two populations from
  // the first line whose operator phase turns chirality on.
  bool two = false;
  {
    // Replays the lines up to the n-th, because chirality in the record is the final state: with
    // phases 0 and then 0.5, the first line is written with two values and the second with four.
    int seen = 0;
    for (const std::string& c : phase(k).Phase_Commands) {
      const Domain_Line e = parse(c);
      if (!e.found) continue;
      ++seen;
      if (!e.translation_form && operator_phase(e.op) > 0.001f) two = true;
      if (seen == n) break;
    }
  }
  const std::string head = line.substr(0, d.colon + 1);
  // The twin mark written after the values stays there.
  const bool twin_after = upper_left(line.substr(d.colon + 1)).find("TWIN") != std::string::npos;
  // a population or codeword too wide for its field is kept as the writer's fault
  const std::string values = two ? checked_fmt("(2F10.5,2F8.2)", rec.Domain.populations(1, n), rec.Domain.populations(2, n),
                                           rec.Mpop(1, n), rec.Mpop(2, n))
                                 : checked_fmt("(F10.5,F8.2)", rec.Domain.populations(1, n), rec.Mpop(1, n));
  return std::string(trimmed(head + values + (twin_after ? "    TWIN" : "")));
}

}  // namespace refine::pcr
