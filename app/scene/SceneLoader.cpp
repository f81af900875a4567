// The scene file as a whole: its sections, the frame rate and the render
// settings; building into a fresh scene that is dropped on any error.
#include "scene/SceneLoader.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "host/core.h"
#include "host/node.h"
#include "host/paramblock.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/undo.h"
#include "scene/Keys.h"
#include "scene/Parameters.h"
#include "scene/LoadContext.h"
#include "scene/Suggest.h"

namespace {

// Without "fps" the rate is 30. The rate must divide the ticks evenly because ticks per frame is a
// whole number: 4800 / 25 = 192 is accepted, while 4800 / 7 leaves 5 over and fails.
int ReadFrameRate(const JsonAt& time) {
  time.CheckKeys({"fps"}, "\"time\"");
  int fps = 30;
  if (auto v = time.Find("fps")) {
    fps = v->Integer(1, TIME_TICKSPERSEC);
    if (TIME_TICKSPERSEC % fps != 0)
      v->Fail("the frame rate must divide 4800 ticks per second (for example 24, 25, 30 or 60)");
  }
  return fps;
}

// "A-B", "A" or a whole number; frames may be negative ("-10-5"). Each frame
// is a time the host holds, and the range is no longer than a render takes.
void ReadFrames(const JsonAt& v, RenderSettings& r) {
  long long first = 0, last = 0;
  if (v.json().is_number()) {
    first = last = v.Integer();
  } else {
    if (!v.json().is_string()) v.Expected("frames as \"first-last\" or a frame number");
    const std::string s = v.String();
    size_t i = 0;
    // Reads an optional minus and digits from position i and moves i past them. In "-10-5" the
    // first call takes "-10", the next "-" is the separator, and the second call takes "5".
    auto number = [&](long long& out) {
      const size_t start = i;
      if (i < s.size() && s[i] == '-') ++i;
      const size_t digits = i;
      while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i;
      // At most 12 digits, so std::stoll cannot overflow and neither can the subtraction further
      // down.
      if (i == digits || i - digits > 12) return false;
      out = std::stoll(s.substr(start, i - start));
      return true;
    };
    bool ok = number(first);
    // A lone "7" stands for the range 7 to 7.
    last = first;
    // Anything left over is an error: "0-60x" stops at the "x" with i short of the end.
    if (ok && i < s.size()) ok = s[i++] == '-' && number(last);
    if (!ok || i != s.size())
      v.Fail("expected frames as \"first-last\" (for example \"0-60\"), found " + v.Text());
  }
  // Checked while the numbers are still long long, before they are narrowed to int at the end.
  for (long long f : {first, last})
    if (!FrameFitsTime(double(f)))
      v.Fail("frame " + std::to_string(f) + " is out of range (" + FrameRangeText() + ")");
  if (last < first)
    v.Fail("the first frame " + std::to_string(first) + " comes after the last " + std::to_string(last));
  // The difference is one less than the count (0 to 60 is 61 frames), hence >= and the + 1 in the
  // message.
  if (last - first >= MAX_RENDER_FRAMES)
    v.Fail("the frames " + std::to_string(first) + " to " + std::to_string(last) + " are " +
           std::to_string(last - first + 1) + " frames, more than one render takes (" +
           std::to_string(MAX_RENDER_FRAMES) + ")");
  r.firstFrame = int(first);
  r.lastFrame = int(last);
}

}  // namespace

// Looks only among names already entered in nodesByName, so nodes must be loaded before anything
// that refers to them. Fail does not return, which is why no return follows it.
INode* LoadContext::FindNode(const JsonAt& name) const {
  if (!name.json().is_string()) name.Expected("a node name");
  const std::string n = name.String();
  auto it = nodesByName.find(n);
  if (it != nodesByName.end()) return it->second;
  name.Fail("unknown node '" + ShortName(n) + "'" + DidYouMean(n, nodeNames));
}

// A key that is absent leaves the setting as RenderSettings already has it.
void LoadRenderSettings(LoadContext& cx, const JsonAt& render) {
  render.CheckKeys({"width", "height", "frames", "camera", "output", "background", "samples", "aov", "volumes"},
                   "\"render\"");
  RenderSettings& r = cx.out.render;
  if (auto v = render.Find("width")) r.width = v->Integer(1, 32768);
  if (auto v = render.Find("height")) r.height = v->Integer(1, 32768);
  if (auto v = render.Find("frames")) ReadFrames(*v, r);
  if (auto v = render.Find("camera")) {
    // Called for its check alone: an unknown camera fails here, and the settings keep the name
    // rather than the node.
    cx.FindNode(*v);
    r.camera = v->String();
  }
  if (auto v = render.Find("output")) {
    r.output = v->String();
    if (r.output.empty()) v->Fail("the output pattern cannot be empty");
  }
  if (auto v = render.Find("background")) r.background = Color(v->Triple());
  if (auto v = render.Find("samples")) r.samples = v->Integer(1, RENDER_MAX_SAMPLES);
  // The choice is cast straight to RenderVolumes, so this word list and that enum must stay in
  // step.
  if (auto v = render.Find("volumes"))
    r.volumes = RenderVolumes(ReadChoice(*v, {"shade", "march"}, "volumes", "\"render\""));
  if (auto v = render.Find("aov")) {
    // A single word is treated as a list of one, so "fire" and ["fire"] load alike.
    const std::vector<JsonAt> words = v->json().is_string() ? std::vector<JsonAt>{*v} : v->Elements("layer names");
    for (const JsonAt& w : words) {
      const std::string word = w.String();
      if (word != "fire" && word != "crypto" && word != "all")
        w.Fail("unknown layer '" + word + "' (known: \"fire\", \"crypto\", \"all\")");
      r.aov.push_back(word);
    }
  }
}

// Works on the host's global state: the current scene, tick rate, animate switch and undo. The old
// scene is given up before the text is parsed, so even a syntax error does not bring it back.
LoadedScene LoadSceneText(std::string_view text, const std::string& file,
                          const std::filesystem::path& baseDir) {
  Interface* ip = GetCOREInterface();
  const int oldTicks = GetTicksPerFrame();
  const bool oldAnimate = AnimateOn();
  ip->NewScene();
  theHold.Reset();
  SetAnimateOn(false);
  theHold.Suspend();
  try {
    // Parsed inside the try so that a syntax error also restores the global state.
    const SceneSource source(text, file);
    LoadedScene out;
    out.file = file;
    out.folder = baseDir;
    const JsonAt root = source.root();
    root.CheckKeys({"render", "time", "nodes", "environment", "effects"}, "the scene");
    // Frames become ticks at the file's rate, so it is set before anything is read.
    out.framesPerSecond = 30;
    if (auto v = root.Find("time")) out.framesPerSecond = ReadFrameRate(*v);
    SetTicksPerFrame(TIME_TICKSPERSEC / out.framesPerSecond);
    LoadContext cx{source, baseDir, ip->GetScene(), out, {}, {}, {}};
    // Nodes come first because later sections look them up by name; the render settings need them
    // for the camera.
    if (auto v = root.Find("nodes")) LoadNodes(cx, *v);
    if (auto v = root.Find("environment")) LoadEnvironment(cx, *v);
    if (auto v = root.Find("effects")) LoadEffects(cx, *v);
    LoadEffectLists(cx);
    if (auto v = root.Find("render")) LoadRenderSettings(cx, *v);
    // Puts the warnings from reading the text ahead of those gathered while building.
    out.warnings.insert(out.warnings.begin(), source.warnings().begin(), source.warnings().end());
    // Pairs with the Suspend above; each way out of this function needs exactly one Resume. The
    // file's tick rate stays in force after success.
    theHold.Resume();
    theHold.Reset();
    SetAnimateOn(oldAnimate);
    return out;
  } catch (...) {
    theHold.Resume();
    // Drops the partly built scene; the old tick rate comes back on this path only.
    ip->NewScene();
    theHold.Reset();
    SetTicksPerFrame(oldTicks);
    SetAnimateOn(oldAnimate);
    throw;
  }
}

// With the folder /shots, "out/f.png" becomes /shots/out/f.png. An empty or absolute pattern, or a
// scene without a folder, gives the pattern unchanged.
std::string SceneOutputPattern(const LoadedScene& scene) {
  const std::filesystem::path output(scene.render.output);
  if (output.empty() || output.is_absolute() || scene.folder.empty()) return scene.render.output;
  return (scene.folder / output).string();
}

LoadedScene LoadSceneFile(const std::string& path) {
  // A device or a pipe has no end to read to.
  std::error_code error;
  // A path that does not exist passes this test and is reported by the open below. The error-code
  // overloads keep the filesystem calls from throwing their own exceptions.
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
    throw SceneError(path, 1, 1, "not a regular file");
  // Binary mode keeps the bytes as they are, with no line-ending conversion.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneError(path, 1, 1, "cannot open the scene file");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file is no read error; it goes on to the parser as empty text.
  if (in.bad()) throw SceneError(path, 1, 1, "cannot read the scene file");
  return LoadSceneText(text.str(), path, std::filesystem::path(path).parent_path());
}
