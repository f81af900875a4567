/*
 * Turns the flames of a fire build into OBJ text at the end of the caller's string. One object
 * line comes first, then each drawable flame writes its vertices, followed by the element that
 * joins them by index.
 */
#include "FlameObj.h"

#include <fmt/format.h>

#include <vector>

#include "shared/FireBuild.h"
#include "shared/FlameLines.h"

namespace {
// OBJ names end at white space.
std::string ObjName(const std::string& name) {
  std::string s = name.empty() ? "Fire" : name;
  for (char& c : s)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
  return s;
}
}  // namespace

void AppendFlameObj(std::string& obj, const std::string& name, const IFireBuild& build, int64_t& vertices) {
  obj += fmt::format("o {}\n", ObjName(name));
  std::vector<int64_t> line;
  for (int i = 0; i < build.flameCount(); ++i) {
    const FlameRecord& r = *build.flame(i);
    if (!flameHasLine(r)) continue;
    line.clear();
    for (int k = 0; k < r.pointCount; ++k) {
      if (!flamePointPresent(r, k)) continue;
      const Point3& p = r.points[k];
      obj += fmt::format("v {:.9g} {:.9g} {:.9g}\n", p.x, p.y, p.z);
      // OBJ indices start at 1, so the counter rises before use: from 0, a two-point flame gives
      // "l 1 2" and the next flame starts at 3.
      line.push_back(++vertices);
    }
    obj += line.size() == 1 ? "p" : "l";
    for (int64_t v : line) obj += fmt::format(" {}", v);
    obj += '\n';
  }
}
