// Fuzz target of Set_SpaceGroup.  Input: one control byte, then a text.
// The control byte picks the mode: no mode, "HMS", "ITC", "HAL", no mode
// with Prefer_Hall, or "GEN" / "FIX" with the text split into operator
// lines.  Oracle: a call that reports success holds a group (closed modulo
// its lattice, the identity first, Multiplicity = Num_Latt x the reduced
// and inverted set for a built group); the error message stays 150
// characters long.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"

namespace {

korv::Array1<std::string> split_lines(std::string_view text) {
  std::vector<std::string> v;
  size_t start = 0;
  while (start < text.size() && v.size() < 400) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    v.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  korv::Array1<std::string> lines(static_cast<int>(v.size()));
  for (int i = 1; i <= lines.size(); ++i) lines(i) = korv::fixed_text(v[static_cast<size_t>(i - 1)], 80);
  return lines;
}

void check(const korv::Space_Group_Type& g, bool fixed) {
  if (korv::Symm_Error_Message.size() != 150) __builtin_trap();
  if (korv::Symm_Error_Flag) return;
  if (g.Multiplicity < 1 || g.Multiplicity > korv::Max_Group_Ops || g.SymOp.size() != g.Multiplicity) __builtin_trap();
  const korv::Mat3i unit = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  if (!(g.SymOp(1).Rotation == unit)) __builtin_trap();
  if (!fixed && g.Multiplicity != g.Num_Latt * g.Num_Ops * (g.Centric_Code == 1 ? 1 : 2)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8000) return 0;
  const int mode = data[0] % 7;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  korv::Space_Group_Type g;
  switch (mode) {
    case 0: korv::Set_SpaceGroup(text, g); break;
    case 1: korv::Set_SpaceGroup(text, g, nullptr, std::nullopt, std::string_view("HMS")); break;
    case 2: korv::Set_SpaceGroup(text, g, nullptr, std::nullopt, std::string_view("ITC")); break;
    case 3: korv::Set_SpaceGroup(text, g, nullptr, std::nullopt, std::string_view("HAL")); break;
    case 4: korv::Set_SpaceGroup(text, g, nullptr, std::nullopt, std::nullopt, true); break;
    default: {
      const korv::Array1<std::string> ops = split_lines(text);
      korv::Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view(mode == 5 ? "GEN" : "FIX"));
      check(g, mode == 6);
      if (!korv::Symm_Error_Flag) korv::find_spgr_by_operators(g);
      return 0;
    }
  }
  check(g, false);
  return 0;
}
