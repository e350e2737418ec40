// The constraints dialog (129): the constraint relations of the job (values
// sharing a parameter number) as trees, one tab per kind of value, and the
// four buttons that start a relation, add a value to one, change a value's
// factor or take a value out.  Add, Modify and Delete change the job's
// codewords at once (Cancel keeps them); OK after a change runs the codes
// over the whole job again.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "refine_job_model.h"

namespace quillbox {

// One relation: its head (the first value carrying the number) and members.
struct Constraint_Relation_Type {
  int Id = 0;  // position in the list, the head's tree node
  int Number = 0;  // the shared parameter number
  std::string Text;  // name, "Factor:" and the factor
  std::vector<int> Member_Ids;
  std::vector<std::string> Member_Texts;
};

// Tree node of member k (1..) of relation i: 1000 i + k.
int Member_Node(int relation, int member);
// Further values a relation lists (its nodes stay below the next head's).
inline constexpr int Max_Relation_Members = 999;

// The relations of a kind ("glb", "xl", "par", "nvk") of job, in job order.
std::vector<Constraint_Relation_Type> Build_Relation_List(const std::string& kind, const refine::Job_Model_Type& job);

// The texts of heads and members: the name, "Factor:" from column 30 (head)
// or 28 (member), and the factor in "(f12.4)".
std::string Relation_Text(const std::string& name, float factor, bool head);
// The same made by an editing button: "Factor: " with its blank, in 50 characters.
std::string Edited_Relation_Text(const std::string& name, float factor, bool head);
// The name of a text (before its "Factor:").
std::string Relation_Name(const std::string& text);

// Every refined value of job by its name (trimmed): its parameter number.
std::unordered_map<std::string, int> Named_Parameters(const refine::Job_Model_Type& job);

void Constraints_Dialog();

// The main window's Constraints button (1457) := Constraints_Dialog.
void Install_Constraints_Dialog();

}  // namespace quillbox
