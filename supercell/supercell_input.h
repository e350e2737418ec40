// supercell: the input file (.sat) of the supercell program, its reader and
// the head of the result file (.sup).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace supercell {

// Where the program's lines go and where the user's come from.
struct Channels {
  std::function<void(std::string_view)> window;  // a line of the text window
  std::function<void(std::string_view)> file;    // a line of the result file
  std::function<bool(std::string&)> read;        // a line the user enters; false once closed
};

// A window line without trailing blanks.
void mess(Channels& io, std::string_view text);
// A line of the result file.
void to_file(Channels& io, std::string_view text);
// The line to the window and the result file.
void both(Channels& io, std::string_view text);
// Shows a closing message and waits for the user's Enter.
void stop(Channels& io, std::string_view text);

inline constexpr int max_observations = 40;
// The entries of the list of a propagation-vector search.
inline constexpr int max_solutions = 6000;

// The items of the input file with the values derived from them.  Angles
// in degrees, lengths in angstroms; observation arrays are 0-based.
struct Input {
  std::string title;
  int nobs = 0, nsol = 0, idat = 0, ind = 0, kvt = 0;
  double tol = 0.0;
  std::array<double, 6> cell{};  // a b c alpha beta gamma
  double lambda = 0.0;
  std::vector<double> sobs, tol_s, tth_obs;  // 1/d, tolerance in 1/d, 2theta
  // Commensurate search.
  int ia_max = 0, ib_max = 0, ic_max = 0, ntrials = 1, csystem = 0;
  std::array<double, 6> delta{}, cell_min{}, cell_max{};
  // Incommensurate search.
  int ilat = 0, n_harmonic = 0, iaxe = 0, ixy = 0, iz0 = 0, iyz = 0, ix0 = 0, ixz = 0, iy0 = 0, icond = 0;
  std::array<double, 3> k_min{0.0, 0.0, 0.0}, k_max{1.0, 1.0, 1.0};
  std::array<int, 3> n_div{0, 0, 0};
  double r_admis = 0.0;
  double rexp = 0.0, smax = 0.0;
};

// The next line whose first non-blank character is not "!", left-adjusted
// and cut to 120 characters; false at the end of the lines.
bool get_texte(const std::vector<std::string>& lines, size_t& next, std::string& line);

// Free-format values of a line (blanks or commas between them); false when
// fewer than wanted can be read.  Values beyond those wanted are ignored.
bool read_reals(std::string_view line, std::vector<double>& v, size_t wanted);
bool read_ints(std::string_view line, std::vector<int>& v, size_t wanted);

// Reads the file's lines into in, writes the head of the result file and the
// window lines.  False when the program must end (its message was shown and
// the user's Enter awaited).
bool input_data(const std::vector<std::string>& lines, Input& in, Channels& io);

}  // namespace supercell
