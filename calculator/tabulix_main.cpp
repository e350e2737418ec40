// tabulix: the interactive crystallographic calculator.
#include "tabulix_shell.h"

int main() { return tabulix::Run_Tabulix(); }
