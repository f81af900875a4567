// `ignirex flames --obj`: the flames as OBJ polylines, run as a user runs
// it, checked against the JSON of the same build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Runs `ignirex flames` with --obj and -o together and checks the polylines against the JSON of
// the same build. ReadObj gathers vertices, index lists and object names; the test then works out
// from each flame's alpha which points should have been written and walks the polylines in step
// with the flames.
const std::string command = std::string(IGNIREX_PLUGIN_DIR) + "/../ignirex";

int run(const std::string& args) {
  const int status = std::system((command + " flames " + args + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Obj {
  std::vector<std::array<double, 3>> v;
  std::vector<std::vector<long>> lines;  // 1-based vertex indices
  std::vector<std::string> objects;
};

// A "p" entry is taken as a line with one index, for a flame of which a single point remains.
Obj ReadObj(const fs::path& path) {
  Obj obj;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      std::array<double, 3> p{};
      s >> p[0] >> p[1] >> p[2];
      obj.v.push_back(p);
    } else if (tag == "l" || tag == "p") {
      std::vector<long> idx;
      long i;
      while (s >> i) idx.push_back(i);
      obj.lines.push_back(idx);
    } else if (tag == "o") {
      std::string name;
      s >> name;
      obj.objects.push_back(name);
    }
  }
  return obj;
}
}  // namespace

TEST(FlamesObj, LinesKeepTheVisiblePointsOfTheBuildAndLeanInTheWind) {
  const fs::path dir = fs::temp_directory_path() / ("flames-obj-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string scene = std::string(IGNIREX_SOURCE_DIR) + "/examples/campfire-wind.json";
  ASSERT_EQ(run(scene + " --frame 30 -o " + (dir / "b.json").string() + " --obj " + (dir / "f.obj").string()), 0);
  std::ifstream jsonFile(dir / "b.json");
  const nlohmann::json build = nlohmann::json::parse(jsonFile);
  const Obj obj = ReadObj(dir / "f.obj");
  ASSERT_EQ(obj.objects, std::vector<std::string>{"Campfire"});

  // Advances just for flames that should have a polyline, so both lists must be in the same order.
  size_t line = 0;
  for (const auto& f : build["fires"][0]["flames"]) {
    std::vector<size_t> kept;
    const auto& alpha = f["alpha"];
    const size_t n = alpha.size();
    for (size_t i = 0; i < n; ++i) {
      // A point stays if it or a direct neighbour is visible: alphas 0, 0, 0.5, 0, 0 keep points
      // 1, 2 and 3, so the line fades out to zero at both ends.
      const bool present = double(alpha[i]) > 0 || (i > 0 && double(alpha[i - 1]) > 0) ||
                           (i + 1 < n && double(alpha[i + 1]) > 0);
      if (present) kept.push_back(i);
    }
    if (f["dead"] || kept.empty()) continue;
    ASSERT_LT(line, obj.lines.size());
    const std::vector<long>& l = obj.lines[line++];
    ASSERT_EQ(l.size(), kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
      // OBJ indices count from 1, hence the - 1 below.
      ASSERT_GE(l[k], 1);
      ASSERT_LE(size_t(l[k]), obj.v.size());
      const auto& p = obj.v[size_t(l[k] - 1)];
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], double(f["points"][kept[k]][c]), 1e-4);
    }
    // The whole flame, base to tip (its visible stretch may be a part of it).
    const auto& points = f["points"];
    EXPECT_GT(double(points[n - 1][0]), double(points[0][0])) << "flame " << line << " leans downwind (+X)";
  }
  // Catches surplus polylines, which the loop would never reach.
  EXPECT_EQ(line, obj.lines.size()) << "one line per flame with visible points";
  EXPECT_GT(line, 100u);

  // Without -o the JSON stays unwritten; a place that cannot be written is an error.
  EXPECT_EQ(run(scene + " --frame 0 --obj " + (dir / "g.obj").string() + " > " + (dir / "stdout").string()), 0);
  EXPECT_EQ(fs::file_size(dir / "stdout"), 0u);
  EXPECT_GT(fs::file_size(dir / "g.obj"), 0u);
  EXPECT_EQ(run(scene + " --obj " + (dir / "missing" / "f.obj").string()), 1);
  // The command must not create the missing directory either.
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::remove_all(dir);
}
