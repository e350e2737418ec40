// Spinlore: the console browser of the magnetic space-group database.  A
// numbered menu finds one group by its Litvin number, its OG or BNS symbol or
// number label and prints it (on the console and into spinlore_results.txt),
// optionally in another setting; or lists the groups of one space-group
// family and the OG-BNS transformations of the type-4 groups.
#pragma once

#include <iosfwd>
#include <string>

namespace spinlore {

// The console: answers come from `in`, everything else goes to `out`;
// `terminal` says whether the screen may be cleared (an ANSI sequence).
struct Console {
  std::istream& in;
  std::ostream& out;
  bool terminal = false;
};

// Database index of the group of Litvin serial number n (1..1651), searched
// in the window n - 180 .. n + 180 first, then in the rest of the database;
// 0 when none.  lo and hi give the window.
int Find_Litvin(int n, int& lo, int& hi);
// First group whose trimmed OG (BNS) symbol equals the trimmed text; 0 none.
int Find_OG_Symbol(const std::string& text);
int Find_BNS_Symbol(const std::string& text);
// First group whose OG label ("55.4.444") or BNS label ("45.237"), built
// from its number parts, equals the trimmed text; 0 none.
int Find_OG_Label(const std::string& text);
int Find_BNS_Label(const std::string& text);

// The whole program: the database from $PRAVELIN/Docs, the results file in
// the working directory, written whole at the end of a session that showed
// a group (an older one is kept otherwise).  Returns the exit status (0
// after a normal end, the end of the input included; 1 when the database
// cannot be read or the results file cannot be written).
int Run_Spinlore(Console& c, const std::string& results_file = "spinlore_results.txt");

}  // namespace spinlore
