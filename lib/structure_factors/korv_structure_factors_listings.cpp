// korv_structure_factors, listings.
#include "korv_structure_factors_listings.h"

#include <cmath>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

namespace {

// Turns scattering data and reflection lists into fixed-width text records on a unit, one table
// row per species or reflection. Apart from the spacing d and |F|^2, which are worked out here,
// the numbers are printed as they are handed in or held in the X-ray table. The X-ray and electron
// blocks come in two parts, a head and a species table, so the caller must call them in that
// order. Rows and column headings are separate texts, so a changed field width has to be matched
// in its heading.
void line(int unit, std::string_view text) { io::write_line(unit, text); }

const char* const count_heading = "   Number of chemically different species: ";
const char* const xray_coeff_heading = "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ";

void three_empty(int unit) {
  line(unit, "");
  line(unit, "");
  line(unit, "");
}

// Nine fields of 9 characters, 81 in all, with each a(i) next to its b(i) and c last. Three tables
// append their own columns after this text, so its width fixes where those columns begin.
std::string coefficients(const Xray_Form_Type& r) {
  return io::fmt("(9f9.5)", r.a(1), r.b(1), r.a(2), r.b(2), r.a(3), r.b(3), r.a(4), r.b(4), r.c);
}

// Stops after the species count: the two neutron tables that use it have different columns, and
// each writes its own column line next.
void neutron_heading(int unit, int count) {
  line(unit, "");
  line(unit, "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
  line(unit, "  " + std::string(51, '='));
  line(unit, "");
  line(unit, "  FERMI LENGTHS ");
  line(unit, count_heading + io::fmt("(i3)", count));
  line(unit, "");
}

}  // namespace

void write_xray_block_head(int unit, bool lambda_given) {
  line(unit, "");
  line(unit, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
  line(unit, "  " + std::string(51, '='));
  line(unit, "");
  if (!lambda_given) {
    line(unit, "  Missed lambda, anomalous dipersion corrections not applied   ");
    line(unit, "  The default wavelength is that of Cu-Kalpha1 spectral line  ");
  }
}

// rec, afp and afpp are indexed by atom, first by species. Xray_Form_Table must be loaded while
// this runs, and rec must not be 0 for a listed atom, since 0 means that the atom has no record.
void write_xray_block_species(int unit, const Atom_List_Type& atoms, const Array1<int>& rec,
                              const Array1<int>& first, int nspecies, const Array1<float>& afp,
                              const Array1<float>& afpp) {
  line(unit, "");
  line(unit, xray_coeff_heading);
  line(unit, "");
  line(unit, count_heading + io::fmt("(i3)", nspecies));
  line(unit, "");
  line(unit,
       "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp");
  for (int k = 1; k <= nspecies; ++k) {
    // Species k is shown by its first atom: with first = (1, 3), row 2 takes the symbol, table
    // record, f' and f'' of atom 3.
    int j = first(k);
    const Xray_Form_Type& r = Xray_Form_Table(rec(j));
    line(unit, "     " + fixed_text(atoms.atom(j).chem_symbol, 2) + coefficients(r) +
                   io::fmt("(2f9.5)", afp(j), afpp(j)));
  }
  three_empty(unit);
}

void write_electron_block_head(int unit) {
  line(unit, "");
  line(unit, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)");
  line(unit, "  " + std::string(78, '='));
  line(unit, "");
}

void write_electron_block_species(int unit, const Atom_List_Type& atoms, const Array1<int>& rec,
                                  const Array1<int>& first, int nspecies) {
  line(unit, "");
  line(unit, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number ");
  line(unit, "");
  line(unit, count_heading + io::fmt("(i3)", nspecies));
  line(unit, "");
  line(unit, "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c       Z");
  for (int k = 1; k <= nspecies; ++k) {
    int j = first(k);
    const Xray_Form_Type& r = Xray_Form_Table(rec(j));
    // Same walk from species to first atom to record as in the X-ray block, but the row ends with
    // Z, which the Mott-Bethe relation needs beside the X-ray coefficients.
    line(unit, "     " + fixed_text(atoms.atom(j).chem_symbol, 2) + coefficients(r) + io::fmt("(i7)", r.Z));
  }
  three_empty(unit);
}

// keys and lengths run in parallel and the loop follows keys, so lengths needs at least as many
// entries. With no keys the headings and a count of 0 are still written.
void write_neutron_block(int unit, const std::vector<std::string>& keys, const std::vector<float>& lengths) {
  neutron_heading(unit, static_cast<int>(keys.size()));
  line(unit, "   Atom     Fermi Length [10^(-12) cm]");
  for (size_t k = 0; k < keys.size(); ++k) line(unit, "     " + fixed_text(keys[k], 4) + io::fmt("(f15.6)", lengths[k]));
  three_empty(unit);
}

// Unlike the blocks above, this one takes its coefficients from the record itself and needs no
// loaded X-ray table. lambda is just printed: f' and f'' appear as the record holds them, whatever
// wavelength is passed.
void write_species_scatter_listing(int unit, const Species_Scatter_Type& rec, std::optional<float> lambda) {
  line(unit, "");
  if (lambda)
    line(unit, "  WAVELENGTH: " + io::fmt("(f10.6)", *lambda) + " Angstroms");
  else
    line(unit, "  WAVELENGTH NOT PROVIDED! ");
  neutron_heading(unit, rec.Count);
  line(unit, "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number");
  for (int k = 1; k <= rec.Count; ++k)
    line(unit, "     " + fixed_text(rec.Symb(k), 6) + io::fmt("(2f10.6)", rec.Br(k), rec.Bi(k)) +
                   std::string(20, ' ') + io::fmt("(i8)", rec.Xcoef(k).Z));
  three_empty(unit);
  line(unit, "");
  line(unit, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
  line(unit, "  " + std::string(51, '='));
  line(unit, "");
  line(unit, "");
  line(unit, xray_coeff_heading);
  line(unit, "");
  line(unit, count_heading + io::fmt("(i3)", rec.Count));
  line(unit, "");
  line(unit,
       " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3       a4       b4        c    "
       "  Dfp     Dfpp");
  // The species symbol stands beside the label of the X-ray record used for it, as the two can
  // differ.
  for (int k = 1; k <= rec.Count; ++k)
    line(unit, "  " + fixed_text(rec.Symb(k), 6) + std::string(8, ' ') + fixed_text(rec.Xcoef(k).Label, 4) +
                   std::string(8, ' ') + coefficients(rec.Xcoef(k)) + io::fmt("(2f9.5)", rec.Dfp(k), rec.Dfpp(k)));
  three_empty(unit);
}

void Write_Structure_Factors(int unit, const Reflection_List_Type& reflections, std::optional<std::string_view> mode) {
  // substr from position 0 accepts a text shorter than three characters and returns it whole; a
  // longer one is cut, so "nuclear" counts as "nuc". The mode selects the heading and has no
  // effect on the rows.
  std::string_view word = mode ? mode->substr(0, 3) : std::string_view();
  if (!mode) {
    line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    line(unit, "    " + std::string(49, '='));
  } else if (word == "NUC" || word == "nuc") {
    line(unit, "");
    line(unit, "");
    line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
    line(unit, "    " + std::string(51, '='));
  } else if (word == "ELE" || word == "ele") {
    line(unit, "");
    line(unit, "");
    line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)");
    line(unit, "    " + std::string(52, '='));
  } else {
    line(unit, "");
    line(unit, "");
    line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    line(unit, "    " + std::string(49, '='));
  }
  line(unit, "");
  line(unit,
       "   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        F-Imag       "
       "|Fc|^2      Num");
  line(unit, "");
  for (int r = 1; r <= reflections.nref; ++r) {
    const Reflection_Type& f = reflections.Ref(r);
    // Bragg's law gives d = 1/(2s) for s = sin(theta)/lambda: s = 0.25 prints 2.00000. The test
    // avoids a division by zero for the reflection 0 0 0, and the text "Infinity" is padded to 14
    // characters, the width of f14.5, so later columns stay in line.
    std::string d = f.s > 0.0f ? io::fmt("(f14.5)", 0.5f / f.s) : std::string("      Infinity");
    // |F|^2 is formed from the stored fc, not from the real and imaginary parts, so the row shows
    // fc as it stands in the list. The last column is the position r in the list, counted from 1.
    line(unit, io::fmt("(3i4,i5,f14.5)", f.h(1), f.h(2), f.h(3), f.mult, f.s) + d +
                   io::fmt("(4f14.5,f14.3,i8)", f.fc, f.phase, f.f_real, f.f_imag, f.fc * f.fc, r));
  }
}

}  // namespace korv
