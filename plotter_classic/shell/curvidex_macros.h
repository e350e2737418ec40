// Text, number-format, file-name, colour and error-report helpers used by
// every module of curvidex.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "curvidex_params.h"

namespace curvidex_classic {

// Where a helper shows a box (title, text) and writes a log line.
struct Report_Sinks {
  std::function<void(const std::string& title, const std::string& text)> box;
  std::function<void(const std::string& line)> log;
};

// Columns of a data line: blank-separated words counted after the last
// double quote (everything up to it is the first column); a comma between
// two values also separates them.  An empty line: 1 and read_ok false.
// Unless a single-scan or XRDML read is on, a word "-NaN" gives the warning
// box and read_ok false.
int nombre_de_colonnes(curvidex_params& p, std::string_view line, const Report_Sinks& out);

void remove_character_left(char c, std::string& text);
// Next line of the stream not beginning with "!" after its blanks,
// left-adjusted; false at end of file.
bool get_texte(std::istream& in, std::string& text);
std::string chaine_caractere(float value);
int determ_format(float value, int largest = 8);
std::string format_ecriture(float value, int decimals);
std::string transf_variable_text_formate(float value);
void test_min_max(const curvidex_params& p, float& xmin, float& xmax, float& ymin, float& ymax);
void get_name_directory(std::string_view path, std::string& name, std::string& directory);
// Reads on until a line holds the (lower-cased) key; a line that begins
// with "!" or "#" and holds it ends the search unfound.  line: left-adjusted
// and lower-cased.
bool recherche(std::istream& in, std::string key, std::string& line);
void determine_indice(const curvidex_params& p, float x, int& index);
void lower_case(std::string& text);
void upper_case(std::string& text);
void without_car(std::string& text, char c);
std::string remove_car(std::string_view text, std::string_view pattern);
void replace_car(std::string& text, std::string_view old_text, std::string_view new_text);
void wait(float seconds);
void test_extension(std::string& file_name, std::string_view extension);
bool test_alpha_character(std::string_view text);
bool decode_rgb_color(std::string_view text, int& colour);
std::string get_rgb_color(int colour);
char verif_logical_item(bool flag);
// Reports command.io_status after an open, read or write of the file.
void gestion_des_erreurs(curvidex_params& p, std::string_view file_name, const Report_Sinks& out,
                         std::string_view message = {});
bool get_value_esd(std::string& text, float& value, float& esd);

// The program's texts are Windows-1252 bytes (0xB0 degree, 0xC5 Angstrom);
// the windows show UTF-8.  utf8_text: a text as a window shows it (a text
// already in UTF-8 as it is); cp1252_text: a text typed in a window back in
// the program's bytes (a character outside the code page as "?").
std::string utf8_text(std::string_view text);
std::string cp1252_text(std::string_view text);

}  // namespace curvidex_classic
