// The dispatcher of every menu item and tool-bar button.
#pragma once

#include <string>
#include <vector>

#include "tpv_launch.h"

namespace tpv {

// A program command on the working file: started with code + extension
// when that file exists, else without an argument.
struct Program_Command {
  int command;
  const char* program;  // deliverable or outside program name
  Program_Form form;
  const char* extension;  // "" : never an argument
  bool refresh;           // the file-type items are set again afterwards
};
const std::vector<Program_Command>& Program_Commands();

// Documents of the Help menu: command, the document's path below the suite
// directory, and whether it goes to the kit's help viewer (else the opener
// or the editor).
// Platform: the opener on macOS, the kit's help-file viewer elsewhere.
enum class Document_Route { Opener, Platform, Editor };
struct Document_Command {
  int command;
  std::string path;
  Document_Route route;
};
std::vector<Document_Command> Document_Commands();
// The web page a command hands to the browser (empty for other commands).
std::string Web_Address(int command);

void Toolbar_Menu_Dispatch(int command);

}  // namespace tpv
