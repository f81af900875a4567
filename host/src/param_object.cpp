/*
 * Builds version-1 parameter blocks from a table of specs and answers questions about the
 * parameters from that same table. A row's position is the parameter's index in the block, so the
 * index in a name or limits query picks the row directly. The name search goes the other way,
 * asking the block for its local names until one matches.
 */
#include "host/param_object.h"

#include <cctype>
#include <vector>

IParamBlock* CreateParamBlockFromTable(std::span<const ParamSpec> table) {
  std::vector<ParamBlockDescID> desc;
  desc.reserve(table.size());
  for (size_t i = 0; i < table.size(); ++i)
    desc.push_back({table[i].type, nullptr, table[i].animatable, uint32_t(i)});
  IParamBlock* block = CreateParameterBlock(desc.data(), int(desc.size()), 1);
  // Values set at time 0 on a block without controllers are constants,
  // whatever the animate state.
  for (size_t i = 0; i < table.size(); ++i) {
    const ParamSpec& p = table[i];
    if (p.type == TYPE_INT || p.type == TYPE_BOOL)
      block->SetValue(int(i), 0, int(p.defaultValue));
    else if (p.type == TYPE_FLOAT)
      block->SetValue(int(i), 0, p.defaultValue);
    else
      block->SetValue(int(i), 0, Point3(p.defaultValue, p.defaultValue, p.defaultValue));
  }
  return block;
}

bool AnswerParamName(std::span<const ParamSpec> table, PartID partID) {
  // The part argument carries the address of the caller's query struct, which is filled in place;
  // an index outside the table leaves it untouched.
  auto* query = reinterpret_cast<GetParamName*>(partID);
  if (!query || query->index < 0 || size_t(query->index) >= table.size()) return false;
  query->name = table[query->index].name;
  return true;
}

bool AnswerParamLimits(std::span<const ParamSpec> table, PartID partID) {
  auto* query = reinterpret_cast<GetParamLimits*>(partID);
  if (!query || query->index < 0 || size_t(query->index) >= table.size()) return false;
  const ParamSpec& p = table[query->index];
  for (const char* c : p.choices) query->choices.push_back(c);
  if (!p.choices.empty()) {
    query->known = query->binding = true;
    // Choices are numbered from zero, so three of them give the range 0 to 2.
    query->low = 0;
    query->high = double(p.choices.size() - 1);
  } else if (p.low < p.high) {
    // Equal or reversed limits mean no range, and known is then left as it was.
    query->known = query->binding = true;
    query->low = p.low;
    query->high = p.high;
  }
  return true;
}

int FindParamByName(IParamBlock* block, const std::string& name) {
  if (!block) return -1;
  auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
  };
  for (int i = 0; i < block->NumParams(); ++i)
    if (same(block->GetLocalName(i), name)) return i;
  return -1;
}
