// Particle cache files: CSV with a header, or JSON Lines, checked line by line.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "host/memory_budget.h"
#include "host/particle_cache.h"

namespace {

/// Bytes the reading takes per byte of file, at worst: the text itself, the
/// records of its shortest lines ("0,1,0,0,0") while they are sorted, and the result.
constexpr uint64_t kBytesPerFileByte = 9;

// One line's particle, before the file's ids are numbered.
struct Record {
  // Wider than the int32_t range Whole allows, so prev + 1 and r.frame - 1 in ReadParticleFile
  // cannot overflow.
  int64_t frame;
  int32_t id;
  bool marker;  // the frame alone: a frame without particles
  Point3 position;
  float size = 1;
  float age = 0;
  bool hasAge = false;  // else counted from the particle's appearance
  uint32_t line;
};

// Holds the path and words the errors; the functions below do the reading.
class FileReader {
 public:
  explicit FileReader(std::string path) : path_(std::move(path)) {}
  [[noreturn]] void Fail(uint32_t line, const std::string& what) const {
    throw std::runtime_error(path_ + (line ? ":" + std::to_string(line) : std::string()) + ": " + what);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Streaming keeps six significant digits, so 0.5 prints as 0.5 where std::to_string gives
// 0.500000.
std::string Text(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// The '\r' goes only from the back, where a CRLF line ending leaves it. The result is a view into
// the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Quoted(std::string_view s) {
  std::string q(s.substr(0, 40));
  if (s.size() > 40) q += "...";
  return "'" + q + "'";
}

// The whole field must be a number: '1.5x' fails because end stops early, '1e999' because ec is
// set. from_chars accepts 'inf' and 'nan', hence the isfinite test.
double Number(const FileReader& f, uint32_t line, std::string_view text, std::string_view column) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    f.Fail(line, Quoted(text) + " in column '" + std::string(column) + "' is not a number");
  return v;
}

// The range check makes the later casts of ids and firstFrame to int32_t lossless. NaN is refused
// too, since it differs from its own floor.
int64_t Whole(const FileReader& f, uint32_t line, double v, std::string_view what) {
  if (v != std::floor(v) || v < double(std::numeric_limits<int32_t>::min()) ||
      v > double(std::numeric_limits<int32_t>::max())) {
    f.Fail(line, "the " + std::string(what) + " " + Text(v) + " is not a whole number within ±2147483647");
  }
  return int64_t(v);
}

// A double such as 1e300 becomes infinite as a float and is refused; values within the float range
// are only rounded.
float Single(const FileReader& f, uint32_t line, double v, std::string_view what) {
  const float x = float(v);
  if (!std::isfinite(x)) f.Fail(line, "the " + std::string(what) + " " + Text(v) + " does not fit a float");
  return x;
}

void CheckSizeAge(const FileReader& f, const Record& r) {
  if (r.size < 0) f.Fail(r.line, "the size " + Text(r.size) + " is negative");
  if (r.age < 0) f.Fail(r.line, "the age " + Text(r.age) + " is negative");
}

// CSV with a header line.
void ReadCSV(const FileReader& f, const std::string& text, std::vector<Record>& out) {
  // The order must match kNames, and FRAME to Z must stay first, since the header check takes that
  // range as the required columns.
  enum Col { FRAME, ID, X, Y, Z, SIZE, AGE, COLUMNS };
  static const char* const kNames[COLUMNS] = {"frame", "id", "x", "y", "z", "size", "age"};
  // Empty until the header is read, which is how the loop tells the header from data; later its
  // size is the number of values a full line needs.
  std::vector<int> columns;  // per field of a line: its Col
  // The reverse of columns, -1 for a column the header lacks: 'id,frame,x,y,z' gives fieldOf[ID] =
  // 0, fieldOf[FRAME] = 1 and fieldOf[SIZE] = -1.
  int fieldOf[COLUMNS];
  std::fill(std::begin(fieldOf), std::end(fieldOf), -1);
  std::vector<std::string_view> fields;
  uint32_t line = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string_view raw = Trim(std::string_view(text).substr(at, nl - at));
    at = nl + 1;
    ++line;
    // Skipped lines have been counted already, so messages name the line an editor shows. Comments
    // may also stand above the header.
    if (raw.empty() || raw.front() == '#') continue;
    fields.clear();
    // Empty fields are kept, so a data line '3,' gives two fields and is refused by the field
    // count instead of passing as a marker.
    for (size_t s = 0;;) {
      const size_t c = raw.find(',', s);
      fields.push_back(Trim(raw.substr(s, c == std::string_view::npos ? std::string_view::npos : c - s)));
      if (c == std::string_view::npos) break;
      s = c + 1;
    }
    if (columns.empty()) {
      for (std::string_view name : fields) {
        std::string lower(name);
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        const auto it = std::find(std::begin(kNames), std::end(kNames), lower);
        if (it == std::end(kNames))
          f.Fail(line, "unknown column " + Quoted(name) +
                           " in the header (expected frame, id, x, y, z and optionally size, age)");
        const int col = int(it - std::begin(kNames));
        if (fieldOf[col] >= 0) f.Fail(line, "the column '" + lower + "' appears twice in the header");
        fieldOf[col] = int(columns.size());
        columns.push_back(col);
      }
      for (int col = FRAME; col <= Z; ++col)
        if (fieldOf[col] < 0)
          f.Fail(line, std::string("the header has no column '") + kNames[col] +
                           "' (it needs frame, id, x, y, z; size and age are optional)");
      continue;
    }
    Record r{};
    r.line = line;
    r.size = 1;
    if (fields.size() == 1 && !fields[0].empty()) {
      r.marker = true;
      r.frame = Whole(f, line, Number(f, line, fields[0], "frame"), "frame");
      out.push_back(r);
      continue;
    }
    if (fields.size() != columns.size())
      f.Fail(line, "expected " + std::to_string(columns.size()) + " values separated by commas, found " +
                       std::to_string(fields.size()) + " (a frame without particles is its number alone)");
    // Valid only for columns the header has: the required ones were checked there, and SIZE and
    // AGE are tested before the call.
    auto value = [&](int col) { return Number(f, line, fields[size_t(fieldOf[col])], kNames[col]); };
    r.frame = Whole(f, line, value(FRAME), "frame");
    r.id = int32_t(Whole(f, line, value(ID), "id"));
    r.position = Point3(Single(f, line, value(X), "x"), Single(f, line, value(Y), "y"),
                        Single(f, line, value(Z), "z"));
    if (fieldOf[SIZE] >= 0) r.size = Single(f, line, value(SIZE), "size");
    if (fieldOf[AGE] >= 0) {
      r.age = Single(f, line, value(AGE), "age");
      r.hasAge = true;
    }
    CheckSizeAge(f, r);
    out.push_back(r);
  }
  if (columns.empty()) f.Fail(0, "no header line (expected the columns frame, id, x, y, z and optionally size, age)");
}

// JSON Lines: one object per line.
void ReadJSONLines(const FileReader& f, const std::string& text, std::vector<Record>& out) {
  uint32_t line = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string_view raw = Trim(std::string_view(text).substr(at, nl - at));
    at = nl + 1;
    ++line;
    if (raw.empty()) continue;
    // With exceptions off, a syntax error yields a discarded value, so Fail can report the path
    // and line.
    nlohmann::json j = nlohmann::json::parse(raw, nullptr, false);
    if (j.is_discarded() || !j.is_object())
      f.Fail(line, "expected one JSON object on the line, such as {\"frame\": 0, \"id\": 1, \"position\": [0, 0, 0]}");
    // j is not const, so j[key] would insert a null for a missing key and change j.size(); each
    // call therefore follows a contains check.
    auto number = [&](const char* key) {
      const nlohmann::json& v = j[key];
      if (!v.is_number()) f.Fail(line, std::string("\"") + key + "\" is not a number");
      return v.get<double>();
    };
    for (const auto& [key, value] : j.items())
      if (key != "frame" && key != "id" && key != "position" && key != "size" && key != "age")
        f.Fail(line, "unknown key " + Quoted(key) + " (expected frame, id, position, size, age)");
    if (!j.contains("frame")) f.Fail(line, "the object has no \"frame\"");
    Record r{};
    r.line = line;
    r.size = 1;
    r.frame = Whole(f, line, number("frame"), "frame");
    if (j.size() == 1) {
      r.marker = true;
      out.push_back(r);
      continue;
    }
    if (!j.contains("id")) f.Fail(line, "the object has no \"id\" (a frame without particles has only \"frame\")");
    if (!j.contains("position")) f.Fail(line, "the object has no \"position\"");
    r.id = int32_t(Whole(f, line, number("id"), "id"));
    const nlohmann::json& p = j["position"];
    if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
      f.Fail(line, "\"position\" is not [x, y, z]");
    r.position = Point3(Single(f, line, p[0].get<double>(), "x"), Single(f, line, p[1].get<double>(), "y"),
                        Single(f, line, p[2].get<double>(), "z"));
    if (j.contains("size")) r.size = Single(f, line, number("size"), "size");
    if (j.contains("age")) {
      r.age = Single(f, line, number("age"), "age");
      r.hasAge = true;
    }
    CheckSizeAge(f, r);
    out.push_back(r);
  }
}

bool IsJSONLines(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".jsonl" || ext == ".ndjson";
}

}  // namespace

// Returns null when the frame lies outside the file or lacks the particle. The binary search
// relies on ReadParticleFile storing each frame by increasing index; the pointer is into particles
// and lasts until that vector changes.
const CachedParticle* ParticleFrames::Find(int64_t frame, int32_t index) const {
  const int64_t k = frame - firstFrame;
  if (k < 0 || k >= FrameCount()) return nullptr;
  // The frame's range is half-open; frameStart has one entry more than there are frames, so k + 1
  // is valid for the last one too.
  const auto begin = particles.begin() + long(frameStart[size_t(k)]);
  const auto end = particles.begin() + long(frameStart[size_t(k) + 1]);
  const auto it = std::lower_bound(begin, end, index,
                                   [](const CachedParticle& p, int32_t i) { return p.index < i; });
  return it != end && it->index == index ? &*it : nullptr;
}

ParticleFrames ReadParticleFile(const std::string& path) {
  const FileReader f(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) f.Fail(0, "not a readable regular file");
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) f.Fail(0, "cannot tell the file's size: " + ec.message());
  // Asked before the text is allocated: a file of 1,000,000 bytes requests 9,000,000. A refusal
  // becomes the message of the exception.
  if (!GetMemoryBudget()->Admit(SaturatingMul(size, kBytesPerFileByte),
                                "the particle cache '" + path + "' of " + FormatByteSize(size)))
    f.Fail(0, *GetMemoryBudget()->TakeRefusal());
  std::ifstream in(path, std::ios::binary);
  if (!in) f.Fail(0, "cannot open the file");
  std::string text(size_t(size), '\0');
  // If the file shrank since its size was taken, the short read sets the fail bit and the check
  // below throws.
  in.read(text.data(), std::streamsize(size));
  if (!in) f.Fail(0, "cannot read the file");

  std::vector<Record> records;
  if (IsJSONLines(path)) ReadJSONLines(f, text, records);
  else ReadCSV(f, text, records);
  // The swap frees the text, which clear() need not do, before the sorting and the result take
  // their memory; records hold no views into it.
  std::string().swap(text);
  if (records.empty()) f.Fail(0, "holds no frames");

  // Frames in increasing order, without gaps.
  for (size_t i = 1; i < records.size(); ++i) {
    // Equal numbers pass, as a frame can have many lines. After frame 5, frame 8 fails with
    // 'frames 6 to 7 are missing'.
    const int64_t prev = records[i - 1].frame, cur = records[i].frame;
    if (cur < prev)
      f.Fail(records[i].line, "frame " + std::to_string(cur) + " comes after frame " + std::to_string(prev) +
                                  ": frames must come in increasing order");
    if (cur > prev + 1)
      f.Fail(records[i].line,
             "frame " + std::to_string(cur) + " follows frame " + std::to_string(prev) + ": " +
                 (cur == prev + 2 ? "frame " + std::to_string(prev + 1) + " is"
                                  : "frames " + std::to_string(prev + 1) + " to " + std::to_string(cur - 1) + " are") +
                 " missing (a line holding only the frame number marks a frame without particles)");
  }

  ParticleFrames out;
  out.firstFrame = int32_t(records.front().frame);
  // Each frame's particles by id; an id at most once per frame.
  std::vector<size_t> starts;
  // Frames 3, 3, 4 give starts {0, 2, 3}, the last being the end. Without gaps, group k is frame
  // firstFrame + k, which Find relies on.
  for (size_t i = 0; i < records.size(); ++i)
    if (i == 0 || records[i].frame != records[i - 1].frame) starts.push_back(i);
  starts.push_back(records.size());
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const auto b = records.begin() + long(starts[k]), e = records.begin() + long(starts[k + 1]);
    // Markers sort first, so the check below never takes a marker's id 0 for a second particle 0
    // when a frame has both.
    std::stable_sort(b, e, [](const Record& x, const Record& y) {
      return x.marker != y.marker ? x.marker : x.id < y.id;
    });
    for (auto it = b; it + 1 < e; ++it)
      if (!it->marker && it->id == (it + 1)->id)
        f.Fail(std::max(it->line, (it + 1)->line),
               "particle " + std::to_string(it->id) + " appears twice in frame " + std::to_string(it->frame) +
                   " (first at line " + std::to_string(std::min(it->line, (it + 1)->line)) + ")");
  }
  for (const Record& r : records)
    if (!r.marker) out.fileIds.push_back(r.id);
  // Ids become dense indices: 42, 7, 42, 10 leave {7, 10, 42}, and 42 gets index 2. Sorted ids
  // keep each frame's particles in index order as well.
  std::sort(out.fileIds.begin(), out.fileIds.end());
  out.fileIds.erase(std::unique(out.fileIds.begin(), out.fileIds.end()), out.fileIds.end());

  // Ages that the file leaves out count the frames since the particle appeared.
  std::vector<int64_t> lastFrame(out.fileIds.size(), std::numeric_limits<int64_t>::min());
  std::vector<int64_t> runStart(out.fileIds.size(), 0);
  out.particles.reserve(records.size());
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    out.frameStart.push_back(out.particles.size());
    for (size_t i = starts[k]; i < starts[k + 1]; ++i) {
      const Record& r = records[i];
      if (r.marker) continue;
      const size_t index = size_t(std::lower_bound(out.fileIds.begin(), out.fileIds.end(), r.id) -
                                  out.fileIds.begin());
      // A missed frame restarts the count: frames 3, 4, 6 give ages 0, 1, 0. lastFrame's starting
      // value matches no frame, so a first appearance starts a run. Runs are tracked for records
      // with their own age too, since a later JSON line may leave it out.
      if (lastFrame[index] != r.frame - 1) runStart[index] = r.frame;
      lastFrame[index] = r.frame;
      const float age = r.hasAge ? r.age : float(r.frame - runStart[index]);
      out.particles.push_back({int32_t(index), r.size, age, r.position});
    }
  }
  out.frameStart.push_back(out.particles.size());
  return out;
}
