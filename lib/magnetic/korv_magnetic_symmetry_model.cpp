// korv_magnetic_symmetry, magnetic symmetry model: initial values and the
// conversions between a magnetic space group and a model.
#include "korv_magnetic_symmetry_model.h"

#include <algorithm>

#include "korv_magnetic_symmetry.h"
#include "korv_string_utilities.h"

namespace korv {

void Init_Magnetic_Symmetry(Magnetic_Symmetry_Type& model) {
  // Everything but the four operator arrays takes its declared value.
  Magnetic_Symmetry_Type fresh;
  std::swap(fresh.op_symbols, model.op_symbols);
  std::swap(fresh.ops, model.ops);
  std::swap(fresh.mag_op_symbols, model.mag_op_symbols);
  std::swap(fresh.mag_ops, model.mag_ops);
  model = std::move(fresh);
}

namespace {

void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

// mx,-my,mz form to the u,v,w form with a zero phase: "u,-v,w   , 0.0".
std::string uvw_from_mcif(std::string_view text) {
  // Up to the last non-blank: m out, x y z to u v w; then packed, keeping
  // that length (the blanks move to the end), and the phase appended.
  const int last = len_trim(text);
  std::string s(text.substr(0, static_cast<size_t>(last)));
  for (char& c : s) {
    if (c == 'm') c = ' ';
    else if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  std::string packed;
  for (char c : s)
    if (c != ' ') packed += c;
  packed.resize(s.size(), ' ');
  return fixed_text(packed + ", 0.0", 40);
}

// True when the group names its parent and a readable transformation from it.
bool parent_usable(const Magnetic_Space_Group_Type& group) {
  if (group.parent_number <= 0 && len_trim(group.parent_symbol) == 0) return false;
  if (len_trim(group.from_parent) == 0) return false;
  Mat3f m{};
  Vec3f o{};
  get_transf(group.from_parent, m, o, "abc;");
  return !String_Error_Flag;
}

}  // namespace

void Set_Magnetic_Symmetry_From_Group(const Magnetic_Space_Group_Type& group, std::string_view mode,
                                      Magnetic_Symmetry_Type& model) {
  model = Magnetic_Symmetry_Type{};
  Init_Magnetic_Symmetry(model);
  const bool usable = parent_usable(group);
  // The first two characters of the mode, as given.
  const std::string m = l_case(fixed_text(mode, 2));
  if (m == "mc") {
    if (!group.cell_read) {
      fail(" The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
      return;
    }
    set_text(model.model_name, "Using the magnetic cell");
    model.lattice_type.assign(1, 'P');
  } else if (m == "cc") {
    if (!usable) {
      fail(" This option is available only if the parent group and the transformation has ben provided! Use mode MC!");
      return;
    }
    set_text(model.model_name, "Using the crystal cell and k-vectors ");
    model.lattice_type = std::string(1, group.parent_symbol.empty() ? ' ' : group.parent_symbol[0]);
  } else {
    return;
  }

  const int n = group.multiplicity;
  // The group's lists must hold its multiplicity; never read past them.
  if (n < 0 || group.op_symbols.size() < n || group.mag_ops.size() < n || group.mag_op_symbols.size() < n) {
    fail(" The operator lists of the magnetic space group hold fewer entries than its multiplicity");
    return;
  }
  set_text(model.coefficient_frame, "Crystal_Frame");
  model.bns_number = group.bns_number;
  model.og_number = group.og_number;
  model.bns_symbol = group.bns_symbol;
  model.og_symbol = group.og_symbol;
  model.group_type = group.group_type;
  model.parent_number = group.parent_number;
  model.parent_symbol = group.parent_symbol;
  model.irrep_count = 0;
  model.mag_ops_per_op = 1;
  model.centre_code = 1;
  model.mag_centre_code = 1;
  model.propagation_vector_count = 1;
  model.propagation_vector = {};
  model.centring_count = 1;
  model.centring_vectors = {};
  model.reduced_op_count = n;
  model.multiplicity = n;

  model.op_symbols = Array1<std::string>(n, blank_text(40));
  for (int i = 1; i <= n; ++i) set_text(model.op_symbols(i), group.op_symbols(i));
  model.ops = group.ops;
  model.mag_ops = Array2<Magnetic_Oper_Type>(n, 1);
  model.mag_op_symbols = Array2<std::string>(n, 1, blank_text(40));
  for (int i = 1; i <= n; ++i) {
    model.mag_ops(i, 1) = group.mag_ops(i);
    if (group.mcif_symbols)
      model.mag_op_symbols(i, 1) = uvw_from_mcif(group.mag_op_symbols(i));
    else
      model.mag_op_symbols(i, 1) = fixed_text(group.mag_op_symbols(i), 40);
  }
}

void Set_Magnetic_Group_From_Symmetry(const Magnetic_Symmetry_Type& /*model*/, Magnetic_Space_Group_Type& group) {
  // Filling a group from a model is not defined: the group is reset only.
  group = Magnetic_Space_Group_Type{};
  Init_Magnetic_Space_Group(group);
}

}  // namespace korv
