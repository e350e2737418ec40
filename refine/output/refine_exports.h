// Exports to other programs written at the end of a run: inputs of the
// Fourier program and of SHELX, the simple CIF of the phases, built from the
// job model as the run left it.
//
// The final output reaches them through Output_Hooks.Neighbour by call text
// ("Write_Fourier_Template 2"); Run_Export dispatches a call text to the
// export of that name and reports whether one is built.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_io_line_writer.h"
#include "refine_job_model.h"

namespace refine {

// Chemical occupancy of atom j (1-based) of phase 1 for the Fourier
// template: Occ G / m with m the site multiplicity and G the general one,
// divided by that of the first site (atoms 1 and 2 together when they share
// a position).  A first site of zero occupancy leaves the values
// unnormalised.
float Fourier_Chemical_Occupancy(int j, const Job_Model_Type& job = Job);

// Control file (.inp) of the Fourier program for pattern n: title, cell,
// atoms of phase 1, space group, synthesis, the reflection file the final
// output writes for the pattern and its columns, distances, map file, peak
// search.  A file that cannot be opened is a warning; the run goes on.
void Write_Fourier_Template(int n);

// SHELX instruction file (.ins) of phase 1 for pattern n: TITL, CELL, ZERR,
// LATT, SYMM, SFAC, UNIT, the atoms and HKLF naming the reflection file.
void Write_SHELX_Ins(int n);

// Simple CIF of phases 1..n with the cell of the pattern given: one data
// block per phase (symmetry, cell, atom sites, anisotropic U), every refined
// number with its deviation.  Block names are the first word of the phase
// name, made unique in the file; Ueq is u_equiv with its deviation.
void Write_Simple_CIF(const std::string& name, int n, int pattern);

// CIF report of the run for pattern j: the submission template of the core
// and powder dictionaries with "?" for what the job does not know, and one
// block per phase 1..nph (scattering types, symmetry, cell, radiation,
// measured range and agreement factors of a powder pattern, atom sites).
// Scattering types are listed once per file.
void Write_CIF_Report(const std::string& name, int nph, int pattern);
// The files the final output writes for the CIF report, in order: the
// report of each pattern and, for powder patterns, its profile CIF
// (data-file code + "_prof.cif"; code_prof_i.cif for pattern i when another
// pattern's data file has the same code, PBSO4.XRA and PBSO4.CWN).
// Control-file code + ".cif" for a single crystal or one pattern,
// code_i.cif per pattern i otherwise; sequential runs (Rpa -4, -5) name
// reports by the data-file code.
struct Cif_Report_File {
  std::string name;
  int pattern = 1;
  bool profile = false;
};
std::vector<Cif_Report_File> CIF_Report_Files();
void Write_CIF_Reports();
// Powder profile CIF of pattern n: a block named by the data-file code
// (data_profile when n is 0 or the code blank), the instrument template,
// agreement factors, the points outside the excluded regions (x, observed
// with its deviation, calculated, background; 2theta - Zero, d for time of
// flight, energy) and the reflections of wavelength 1 of all phases.  The
// file is replaced.
void Write_Profile_CIF(const std::string& name, int n);

// Helpers of the CIF writers.
// setnum_std's text of a value and deviation without trailing blanks.
std::string Value_Text(float value, float sigma);
// Type symbol of an atom: element letters as in "Fe3+", from the label for
// form-factor models, from the magnetic form-factor name for a magnetic
// atom (N_t 1 or 3) of a magnetic phase.
std::string Cif_Type_Symbol(const Refine_Atom_Type& a, bool magnetic_phase);
// Whether the atoms of a phase carry magnetic form-factor names in Typ:
// magnetic phases (|Jbt| 1, 5), nuclear and magnetic ones (|Jbt| 10) and
// magnetic mode phases (Jbt -6).
bool Magnetic_Type_Phase(const Refine_Phase_Type& ph);
// Data-block name of phase k: the first word of its name (printable ASCII
// kept, other characters "_"), "phase_k" when empty, made unique among used.
std::string Cif_Block_Name(std::string_view phase_name, int k, std::set<std::string>& used);
// "data_" and the block name of phase k; a block named by the first word
// unchanged keeps the blank that ends that word, a renamed one has none.
std::string Cif_Data_Line(std::string_view phase_name, int k, std::set<std::string>& used);
// Ueq = (U11 + U22 + U33) / 3 and its deviation (sU11 + sU22 + sU33) / 3.
void Equivalent_U(const korv::Vec<float, 6>& u, const korv::Vec<float, 6>& su, float& ueq, float& sueq);

// Viewer command file (.lvs) of phase p, whose atoms follow the first
// offset atoms of the list, on an open unit.  mode 0: header, atoms, bond and
// polyhedron lines; -1: header of a magnetic phase; -10: header with the
// phase's symmetry, atoms and bonds; j > 0: the magnetic section alone, for
// the file of phase j.  Modes -1, -10 and j > 0 end with the magnetic
// section (Write_LVS_Magnetic_Section).  Returns the first failed iostat
// (0 when none).
int Write_LVS_File(int p, int offset, int unit, int mode, const Job_Model_Type& job = Job);
// Magnetic section of the viewer file of phase p (mode as above): "{",
// LATTICE, the K lines, the operators with their moment parts (MSYM), per
// magnetic atom its MATOM line (once per site among the magnetic atoms)
// and SKP lines of the Fourier components R and I of its moment, "}".
int Write_LVS_Magnetic_Section(int p, int offset, int unit, int mode, const Job_Model_Type& job = Job);
// Moment part of an operator with time-reversal sign t: the rotation times
// t and det R (moments are axial), no translation, x y z written u v w
// ("u,-v,w"), in a text of len characters.
std::string Get_Moment_Operator_Text(const korv::Sym_Oper_Type& op, int t, size_t len = 20);
// Element of a magnetic form-factor name: characters 2 and 3 ("MFE3" -> "Fe",
// "MV3" -> "V"), four characters.
std::string Viewer_Magnetic_Element(const std::string& typ);
// Viewer files of the magnetic domains of phase p, code_ph<p>_dom<d>.lvs,
// none when the domains are twins: the moments of each domain carried by
// its matrix D (and, for MAGDOMT domains, the positions by D x + t).
// Returns the files written.
int Write_LVS_Domains(int p);
std::string Domain_File_Name(int p, int d);
// Type symbol of a domain file: the element of a magnetic form-factor name
// ("MFE3" -> "Fe"), else that of the type ("O" -> "O").
std::string Domain_Type_Symbol(const std::string& typ);
// The viewer files of every phase at the end of a run: code + phase + .lvs,
// none for phases drawn by another program (Jvi 1, 2) or profile matching
// (|Jbt| 2, 3); a magnetic phase named by "magph<p>" in an earlier phase's
// name is appended to that phase's file when it has one, else written to
// its own.  Files on the unit given.
void Write_Viewer_Files(int unit = 62);
// The viewer file of phase p alone (nothing for Jvi 1 or 2 or profile
// matching; a paired magnetic phase appended to its partner's file, which
// an earlier call wrote); false when a file could not be opened.
bool Write_Viewer_File_Of_Phase(int p, int unit = 62);
std::string Viewer_File_Name(int p);
// Pieces of the viewer file: the colour group of table entry n (red, green,
// blue, 1.0 in 5.2 fields); the table entry found in text (19 down to 1,
// names padded to 9), 0 when none, with its 0-based position; an atom's
// display text from its trailing text; the element symbol of a type (4).
std::string Viewer_Colour_Group(int n);
int Find_Viewer_Colour(const std::string& text, size_t& where);
std::string Viewer_Display_Text(const std::string& trailing);
std::string Viewer_Element(const std::string& typ);

// Atom-coordinates file (.atm) of phase ph whose atoms follow the first
// offset atoms: head, and one line per symmetry image of each atom, named
// label_i (whole, so that names stay unique); with |Jdi| 2 the inversion and
// centring images complete the cell; Jdi -1 writes keyword lines with zero
// moments.  Phases in the magnetic form (|Jbt| 1, 5, 10, or 15 without
// Jdi 2) are written by Write_Magnetic_Atom_Coordinates.
void Write_Atom_Coordinates_File(int ph, int offset);
// The magnetic form: the vector section, then per image label_i with its
// moment transformed by the operator's magnetic matrix and its phase (k.t
// of the lattice shift, MagPh and the operator's phase): a four-line block
// in the control file's layout, or with Jdi -1 ATOM and MK_P lines.  With
// Cen 2 the images of the inverted operators are added (the phase's group
// is not changed).
void Write_Magnetic_Atom_Coordinates(int ph, int offset);
std::string Atom_Image_Name(const std::string& label, int i);

// Maximum-entropy program inputs of pattern p (|Fou| 6).  The data set
// code_dys.mem of phase ph: Write_MEM_Data writes its head (title, cell, SPG,
// ORG, grid NX NY NZ, NREF1) and keeps it open for MEM_Data_Line (3i4,3f14.6
// and the tail text); Close_MEM_Data ends it, NREF1 then stating the lines
// written.  A data set still open is closed before the next one replaces
// it.  Write_MEM_Data returns the unit (0 when the file cannot be opened).
int Write_MEM_Data(int ph, int p);
void MEM_Data_Line(int h, int k, int l, float fr, float fi, float sigma, std::string_view tail = {});
void Close_MEM_Data();
int MEM_Data_Unit();  // 0 when none is open
// The condition file code_dys.prf of pattern p: the names of the data set
// and the outputs, and every option of the program.
void Write_MEM_Preferences(int p);
// Pieces of the data set: the grid points along an axis of length a,
// 4 nint(10 a) up to 256; ORG, 2 for a group of two origin choices in the
// setting with the centre of symmetry at the origin, else 1; NREF1 by the
// reflection list (Irf 4: the integrated observations).
int MEM_Grid_Points(float a);
int MEM_Origin_Choice(const korv::Space_Group_Type& g);
int MEM_Reflection_Count(int ph, int p);

// Grouped extracted intensities of profile-matching phase ph in pattern p
// (|Jbt| 2, |Jvi| 11 or 12): the n entries of the grouping list, entry i
// the reflection Grouped_Reflection(i) with Obs FOBS(i, p) and sigma
// SIGM(i, p), in the order of the reflection list.  Overlapped neighbours
// form clusters (conditions a and b with cw = RMub, ci = RMuc, shown in the
// listing); Jvi 11 writes j LP F^2, -11 |F|, into code + phase
// (+ "_" + pattern from pattern 2) + "_cltr.int" in the integrated-intensity
// layout, every member but the last with -1 and the last with the sum; Jvi
// 12 (-12) writes every entry with its cluster's sum, size and number
// (first-member flag and FWHM) into code.pow, and the template code.cdr.
// The head of the integrated-intensity file is the one its reader takes:
// X-ray clusters (Jtyp 0, 2) carry Cthm, Rpolarz and muR.
// The list is left with the cluster values.
extern korv::Array1<int> Grouped_Reflection;
void Write_Grouped_Intensities(int n, int ph, int p);
// The data format of the integrated-intensity lines (with propagation
// vectors four indices; Jtyp -1 four reals).
std::string Grouped_Data_Format(int ph, int p);
// The grouping of n entries (0-based arrays): obs and sig become the
// cluster values as Write_Grouped_Intensities leaves them, members the
// cluster sizes of closing entries (all entries for |Jvi| 12), mark the
// closing flags (Jvi 12: cluster numbers; -12: first-member flags).
void Group_Overlapped_Reflections(int n, int jvi, float cw, float ci, const float* pos, const float* fwhm, float* obs,
                                  float* sig, int* members, int* mark);

// Charge-flipping inputs of pattern n from phase 1 (|Fou| 7): the Superflip
// input, named like the pattern's reflection file with extension .spf, and
// the EDMA input "edma.input" (working directory) that reads Superflip's map.  Both carry the
// cell, every operator of the group (commas as two blanks, 48 columns) and
// the composition.
void Write_Superflip_Input(int n);
void Write_EDMA_Input(int n);
// Pieces of both: every occurrence of old (trailing blanks ignored) in the
// used part of text replaced by new, the result kept at the length of text
// (nothing is done when new contains old); an operator line; the
// composition line of phase 1, "composition  Fe4  O6" with counts
// F L Num_Ops Occ rounded to whole numbers, or the comment line when empty.
void Replace_Substring(std::string& text, std::string_view old_text, std::string_view new_text);
std::string Flipping_Operator_Line(std::string_view op);
std::string Flipping_Composition_Line(const Job_Model_Type& job = Job);

// Drawing-program input of phase k, code + k + .sch: Schakal for Jvi 1
// (cell, atoms, the listed operators and DUPL lines for the inversion and
// centrings), STRUPLO for Jvi 2 (fixed instructions, then the atoms).
void Write_Schakal_File(int k);
std::string Schakal_File_Name(int k);
// STRUPLO atom name from the first four characters of a label: element,
// one blank, number ("O1" -> "O 1  ", "Fe12" -> "Fe 12", "OW" -> "OW  1").
std::string Struplo_Label(std::string_view label);

// VESTA file (3.1.9) importing the structure and density grid of the run:
// code.vesta for the whole job, code + phase + .vesta with the magnetic
// marker.  It imports code.cif (one pattern; code_p.cif of the pattern to
// plot otherwise) or the phase's magnetic CIF code + phase + .mcif, and the
// grid code.pgrid, code_p.pgrid or, for flipping ratios, code_dens.pgrid,
// whether or not the run writes it.
// Box and bond search come from keywords in the comments of phase 1's cell
// line (BOX) and atom lines (CONN, POLY), in any letter case.
void Write_VESTA_Structure(bool magnetic = false, int phase = 0);
std::string Vesta_File_Name(int phase);
std::string Vesta_Structure_Name(bool magnetic, int phase);
std::string Vesta_Grid_Name();
// The text after BOX (to the 80th character), or the default box line; the
// bond entry of a CONN comment ("Fe  O   0.0 2.2"), empty without one; the
// two-character tag after POLY.
std::string Vesta_Box_Line(std::string_view cell_info);
std::string Vesta_Bond_Entry(std::string_view comment);
std::string Vesta_Polyhedron_Tag(std::string_view comment);

// Magnetic CIF in P1 of phase ph (atoms after the first offset) over its
// magnetic cell, code + ph + .mcif: every atom of the cell with its moment,
// from the operators, magnetic matrices or basis functions and the first
// propagation vector.  Multipliers given (MULTCELL) are used as they are,
// else derived from the propagation vectors.  Positions are reduced into
// the magnetic cell and each site is listed once (periodic test within
// 0.001); labels are label_i, whole.  Returns the sites written.
int Write_Simple_MCIF_P1(int ph, int offset, const korv::Vec3i* multipliers = nullptr);
std::string Mcif_P1_File_Name(int ph);
// Multipliers of the magnetic cell: per axis the largest over the listed
// vectors of the smallest n in 1..8 with n k integral (1 when none).
korv::Vec3i Magnetic_Cell_Multipliers(int ph);
// "MFE3" -> "Fe": a magnetic form factor (M or J, the element, a final
// charge digit) as its element; other types upper and lower case ("FE" -> "Fe").
std::string Mcif_Type_Symbol(std::string_view typ);
// The type symbol of atom a in a magnetic CIF, as the CIF writes it: a
// magnetic atom (N_t 1 or 3) of a phase of magnetic types by the second and
// third characters of its type (MCR3 gives Cr, MV3 gives V); any other atom
// its own type (W6+, O2-).
std::string Mcif_Atom_Type_Symbol(const Refine_Atom_Type& a, bool magnetic_types);

// Magnetic CIF of phase ph described by its magnetic space group (the
// phase's Shubnikov group): parent group, BNS number and symbol, the cell of
// the pattern, the operators with their time reversal (doubled when the
// inversion is at the origin), the centring and anti-centring translations,
// atom sites and moments, each refined number with its deviation.  Ueq is
// (U11 + U22 + U33)/3; a "Uani" site has its aniso row; the block is named
// by the phase.
void Write_MCIF(const std::string& name, int ph, int pattern = 1);
// Moment of atom j of phase ph along the crystal axes and its deviations:
// the moment slots; for Jbt -6 plus the magnetic modes, sum A c (a vx, b vy,
// c vz) (the magnetic kernel's moments); for Jbt -1 and -10 from modulus and
// angles.
void Phase_Atom_Moment(int ph, int j, korv::Vec3f& m, korv::Vec3f& sm, const Job_Model_Type& job = Job);

// Keyword structure file code_n.klf of phase n (cell with deviations, the
// symbol or, when it is blank or unknown, the operators, the atoms with
// their deviations, the bond-valence program's instructions), then
// Write_KLF_Distances reads it back through the structure-file reader and
// writes code_n.dis: the file's lines, the PARVAL line (run file number + 1
// and temperature of pattern 1), cell, group and atoms, the distances and
// angles of the geometry module (Jdi 3 also the restraints file
// KORV_Restraints_n.tpcr in the working folder and, for Rpa -5, -4, -1,
// code_n_dis.cif) and, for a
// "BVS" phase, the bond-valence sums (code_n_sum.bvs).  A mode phase (|Jbt|
// 6) reads the file its mode structures wrote.  The library tolerance is
// 0.001 during the call.
bool Write_KLF_File(int ph);
void Write_KLF_Distances(int ph);
extern int KLF_Run_File_Number;  // the run's file number (0: none given)
std::string KLF_Base_Name(int ph);
std::string KLF_Restraints_Name(int ph);
// Species of an atom line: the ion of its number (Spc: cations, then
// anions) in a "BVS" phase, else Typ.
std::string KLF_Species(const Refine_Phase_Type& P, const Refine_Atom_Type& a);
// "Atom " + label (6) + blank, species in columns 13-16, the value texts of
// x, y, z, B and Occ from columns 19, 33, 47, 61 and 75.
std::string KLF_Atom_Line(std::string_view label, std::string_view species, const float v[5], const float s[5]);
// The instructions that end a keyword file: DISTANCE and RESTRAINTS (not
// for Jdi 4), DMAX and TOL.
void KLF_Instructions(korv::io::Line_Writer& out, const Refine_Phase_Type& P);

// Structures of symmetry-mode phase ph (Jbt +-6, nat atoms): the listing
// and summary blocks, code_ph.klf, one viewer file per single mode
// (code_ph_mode_m.lvs) or, when the flag of amplitude 1 is +-2, per
// irreducible representation (code_ph_Irrep_<name>.lvs, with its global
// amplitude Q and sigma Q and, for flag 2, code_Irrep_<name>[ph].vesta with
// the arrows), then the final structure X + sum Coeff A V written to all
// three and into the model (once per run: a second call adds nothing).
// Begin_Mode_Structures starts a run.  Arrows are displacements: MSYM is
// the operator's own rotation; an all-zero set of arrows or moments
// gives scale 1.2 and zero normalised moments.
void Begin_Mode_Structures();
void Write_Mode_Structures(int ph, int nat);
// True once this run's final structure of phase ph is in the model.
bool Mode_Structure_Stored(int ph);
// sum over the displacive-mode records of atom label of Coeff A V: all
// (selection 0), of amplitude selection (> 0), of representation irrep (< 0).
korv::Vec3f Mode_Displacement(int ph, const std::string& label, int selection, std::string_view irrep);
std::string Mode_Viewer_File_Name(int ph, int m);
std::string Irrep_Viewer_File_Name(int ph, std::string_view irrep);
std::string Mode_Vesta_File_Name(int ph, std::string_view irrep);
void Write_Mode_VESTA_File(const std::string& name, const std::vector<std::string>& vectors,
                           const std::vector<std::string>& styles, float scale, const std::string& title);

// Profile-points file of pattern n (Ipr -1), read back by a run with Ipr
// -2: every point where a first-wavelength reflection of the
// profile-matching phase (Jbt 2) peaks, with S, the variance, the net
// count, the background, the abscissa and the positions of the first and
// last contributing reflections, then their contributions Omega A I3 CORR
// eight to a line.  Peaks outside the pattern name no point.  Returns the
// points written.
int Write_SPR_File(int n, int npts);
// The stored name, with ".spr" when the file's own name has no full stop.
std::string Spr_File_Name(std::string_view stored);

// Runs the export named by the first word of call with the numbers that
// follow; false when no export of that name is built.
bool Run_Export(std::string_view call);

}  // namespace refine
