/*
 * Keeps a palette's knots as numbered host references and turns them into colours, text and scene
 * data. Edits write knot parameters at a time and refresh the editor copy; evaluate copies every
 * knot's values at one time into a slot, and getColor, sameColours and formatText read only from
 * slots, so a slot has to be filled before it is read. Colour lookup counts on the knots being
 * ordered by position, which insertKnot keeps but the setters do not check. Entries may be null
 * while a scene load restores them, so loops over the table must allow for that.
 */
#include "color/Palette.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "frame/ClassIds.h"
#include "frame/ValueText.h"
#include "host/class_directory.h"
#include "host/core.h"
#include "host/diag.h"
#include "host/inifile.h"

namespace {
// What a missing text value reads as.
constexpr const char* NO_TEXT = "None";

struct KnotValues {
  float position;
  Color color;
};

TimeValue textTime(bool atCurrentTime) { return atCurrentTime ? GetCOREInterface()->GetTime() : 0; }

// The cast matters: isspace is undefined for a negative char, which a byte above 127 is where char
// is signed. The terminating null is no blank, so the scan stops at the end of the text.
const char* skipBlanks(const char* s) {
  while (std::isspace((unsigned char)*s)) ++s;
  return s;
}

// One float as "%g" scans it; false when there is none.
bool scanFloat(const char*& s, float& v) {
  // strtof skips leading blanks itself, so callers need not; s moves only when a number was found.
  char* end = nullptr;
  v = std::strtof(s, &end);
  if (end == s) return false;
  s = end;
  return true;
}
}  // namespace

cPal::cPal() = default;

// References are dropped here rather than in the base destructor, where the virtual reference
// methods would no longer reach this class and its knots.
cPal::~cPal() { DeleteAllRefsFromMe(); }

Animatable* CreatePalette(bool) { return new (std::nothrow) cPal(); }

cKnot* cPal::knot(int i) const { return i >= 0 && i < knotCount() ? knots_[i] : nullptr; }

// Makes the knot through the host's class table; an object that turns out not to be a cKnot is
// deleted, so the caller gets a knot or null.
cKnot* cPal::newKnot() {
  auto* made = static_cast<Animatable*>(CreateInstance(COLOR_MODEL_SUPER_CLASS_ID, KNOT_CLASS_ID));
  auto* k = dynamic_cast<cKnot*>(made);
  if (made && !k) made->DeleteThis();
  return k;
}

void cPal::changed() { NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE); }

int cPal::insertKnot(float position, Color color, TimeValue t) {
  for (int i = 0; i < knotCount(); ++i) {
    float p = getKnotPosition(i, t);
    if (p == position) {
      setKnot(i, t, position, color);
      return i;
    }
    if (position < p) {
      if (!insertKnotObjectAt(i)) return -1;
      setKnot(i, t, position, color);
      return i;
    }
  }
  int i = appendKnot();
  if (i >= 0) setKnot(i, t, position, color);
  return i;
}

void cPal::deleteKnot(int index) {
  if (index < 0 || index >= knotCount()) return;
  // The host reference goes first, while index still names this knot; that leaves an empty entry,
  // which the erase closes, moving later knots down by one.
  DeleteReference(index);
  knots_.erase(knots_.begin() + index);
  changed();
}

void cPal::clear() {
  if (knots_.empty()) return;
  // Each knot is released, so one that nothing else holds is freed.
  for (int i = knotCount() - 1; i >= 0; --i) DeleteReference(i);
  knots_.clear();
  changed();
}

int cPal::appendKnot() {
  cKnot* k = newKnot();
  if (!k) return -1;
  int i = knotCount();
  knots_.push_back(nullptr);
  MakeRefByID(FOREVER, i, k);
  changed();
  return i;
}

bool cPal::insertKnotObjectAt(int index) {
  if (index < 0 || index > knotCount()) return false;
  cKnot* k = newKnot();
  if (!k) return false;
  // The empty entry shifts the later knots up first; making the reference straight at index would
  // replace the knot already there.
  knots_.insert(knots_.begin() + index, nullptr);
  MakeRefByID(FOREVER, index, k);
  changed();
  return true;
}

// Writing the editor copy along with the parameters lets formatText show the edit without another
// evaluate.
void cPal::setKnot(int index, TimeValue t, float position, Color color) {
  cKnot* k = knot(index);
  if (!k) return;
  k->setPosition(t, position);
  k->setColor(t, color);
  k->setEditorPosition(position, t);
  k->setEditorColor(color, t);
}

void cPal::setKnotPosition(int index, float position, TimeValue t) {
  if (cKnot* k = knot(index)) {
    k->setPosition(t, position);
    k->setEditorPosition(position, t);
  }
}

void cPal::setKnotColor(int index, Color color, TimeValue t) {
  if (cKnot* k = knot(index)) {
    k->setColor(t, color);
    k->setEditorColor(color, t);
  }
}

float cPal::getKnotPosition(int index, TimeValue t) {
  // The getter needs an interval to report validity in; it is dropped here, so the caller does not
  // learn how long the value holds.
  Interval valid = FOREVER;
  cKnot* k = knot(index);
  return k ? k->getPosition(t, valid) : 0.0f;
}

Color cPal::getKnotColor(int index, TimeValue t) {
  Interval valid = FOREVER;
  cKnot* k = knot(index);
  return k ? k->getColor(t, valid) : Color();
}

void cPal::evaluate(TimeValue t, int slot) {
  for (cKnot* k : knots_)
    if (k) k->evaluate(t, slot);
}

bool cPal::anyKeyAt(TimeValue t) {
  for (int i = knotCount() - 1; i >= 0; --i)
    if (knots_[i] && knots_[i]->hasKeyAt(t)) return true;
  return false;
}

bool cPal::isUnchanged(TimeValue t) {
  bool unchanged = true;
  for (cKnot* k : knots_)  // every knot, so every editor copy is fresh
    if (k && !k->isUnchanged(t)) unchanged = false;
  return unchanged;
}

Color cPal::getColor(float x, TimeValue, int slot) const {
  int n = knotCount();
  if (n < 2 || slot < 0 || slot >= PAL_SLOT_COUNT || !knots_[0] || !knots_[n - 1]) return Color();
  float lowPos = 0.0f, highPos = 1.0f;
  Color low = knots_[0]->slotColor(slot), high = knots_[n - 1]->slotColor(slot);
  for (int i = 0; i < n; ++i) {
    const cKnot* k = knots_[i];
    if (!k) continue;
    float p = k->slotPosition(slot);
    if (p > x) {
      if (i >= 1 && knots_[i - 1]) {
        low = knots_[i - 1]->slotColor(slot);
        lowPos = knots_[i - 1]->slotPosition(slot);
      }
      high = k->slotColor(slot);
      highPos = p;
      break;
    }
  }
  float span = highPos - lowPos;
  // Only below a first knot at 0 is the span empty; the knot's colour holds there.
  if (span == 0.0f) return low;
  float u = x - lowPos;
  return Color(low.r + (high.r - low.r) * u / span, low.g + (high.g - low.g) * u / span,
               low.b + (high.b - low.b) * u / span);
}

bool cPal::sameColours(const cPal* a, const cPal* b, int slot) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->knotCount() != b->knotCount()) return false;
  // Comparing bits lets two identical NaNs match, which == would not, and tells 0 from -0.
  auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
  for (int i = 0; i < a->knotCount(); ++i) {
    const cKnot *ka = a->knots_[size_t(i)], *kb = b->knots_[size_t(i)];
    if (!ka || !kb) {
      if (ka != kb) return false;
      continue;
    }
    const Color ca = ka->slotColor(slot), cb = kb->slotColor(slot);
    if (!same(ka->slotPosition(slot), kb->slotPosition(slot)) || !same(ca.r, cb.r) || !same(ca.g, cb.g) ||
        !same(ca.b, cb.b))
      return false;
  }
  return true;
}

// Reads the editor copies as they are, so writeText evaluates first. An empty entry is written as
// (0 0 0 0), which keeps the count equal to the number of groups parseText demands.
std::string cPal::formatText() const {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%i", knotCount());
  std::string text = buf;
  for (const cKnot* k : knots_) {
    float p = k ? k->slotPosition(PAL_EDITOR_SLOT) : 0.0f;
    Color c = k ? k->slotColor(PAL_EDITOR_SLOT) : Color();
    // "%g", with more digits where it would not read back to the same float.
    text += " (" + formatFloat(p) + " " + formatFloat(c.r) + " " + formatFloat(c.g) + " " +
            formatFloat(c.b) + ")";
  }
  return text;
}

bool cPal::writeText(const char* section, const char* key, const char* file, bool atCurrentTime) {
  evaluate(textTime(atCurrentTime), PAL_EDITOR_SLOT);
  // The line grows with the palette rather than being cut at a fixed size.
  return IniWriteString(section, key, formatText(), file);
}

bool cPal::readText(const char* section, const char* key, const char* file, bool atCurrentTime) {
  std::string text = IniGetString(section, key, NO_TEXT, file);
  // The default doubles as the mark of a missing key, so a stored value of exactly that word also
  // counts as missing.
  if (text == NO_TEXT) return false;
  return parseText(text, atCurrentTime);
}

bool cPal::parseText(const std::string& text, bool atCurrentTime) {
  // The whole value is scanned before anything changes, so text that does
  // not parse leaves the palette as it was.
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  long count = std::strtol(s, &end, 0);  // "%i": decimal, 0x hex or 0 octal
  // A knot takes several characters, so a count above the text's length cannot be true; refusing
  // it here also keeps a damaged number from sizing a huge vector. A count of 0 is valid and
  // empties the palette.
  if (end == s || errno == ERANGE || count < 0 || size_t(count) > text.size()) return false;
  s = skipBlanks(end);
  std::vector<KnotValues> values(static_cast<size_t>(count));
  for (KnotValues& v : values) {
    if (*s != '(') return false;
    ++s;
    // The closing bracket must follow the fourth number directly: "(0 0 0 0)" is accepted, "(0 0 0
    // 0 )" is not.
    if (!scanFloat(s, v.position) || !scanFloat(s, v.color.r) || !scanFloat(s, v.color.g) ||
        !scanFloat(s, v.color.b) || *s != ')')
      return false;
    s = skipBlanks(s + 1);
  }
  TimeValue t = textTime(atCurrentTime);
  // With an equal count the existing knots are kept and set at t. Otherwise new knots replace
  // them, and their values are set at time 0 whichever time was asked for.
  if (count != knotCount()) {
    clear();
    for (long i = 0; i < count; ++i)
      if (appendKnot() < 0) return false;
    t = 0;
  }
  for (int i = 0; i < int(count); ++i) setKnot(i, t, values[i].position, values[i].color);
  return true;
}

IOResult cPal::readLegacy(ILoad* iload) {
  int32_t count = 0;
  if (iload->ReadValue(count) != IO_OK) return IO_ERROR;
  // A knot is 16 bytes, so a count of 3 needs 48 bytes left in the chunk; the test has to come
  // before the count sizes the vector.
  if (count < 0 || size_t(count) * 4 * sizeof(float) > iload->Remaining()) return IO_ERROR;
  std::vector<KnotValues> values(static_cast<size_t>(count));
  for (KnotValues& v : values) {
    float f[4];
    if (iload->Read(f, sizeof f, nullptr) != IO_OK) return IO_ERROR;
    v = {f[0], Color(f[1], f[2], f[3])};
  }
  clear();
  for (const KnotValues& v : values) {
    int i = appendKnot();
    if (i >= 0) setKnot(i, 0, v.position, v.color);
  }
  return IO_OK;
}

Class_ID cPal::ClassID() { return PALETTE_CLASS_ID; }
SClass_ID cPal::SuperClassID() { return COLOR_MODEL_SUPER_CLASS_ID; }

// An index past the end grows the table with empty entries, so knots can arrive before the saved
// count is read. A null target empties its entry but does not shorten the table, and a target that
// is not a cKnot is stored as null.
void cPal::SetReference(int i, RefTargetHandle target) {
  if (i < 0) return;
  if (i >= knotCount()) {
    if (!target) return;
    knots_.resize(size_t(i) + 1, nullptr);
  }
  knots_[i] = dynamic_cast<cKnot*>(target);
}

RefResult cPal::NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID&,
                                 RefMessage message) {
  if (message == REFMSG_CHANGE) {
    // Any knot edit is a change of the whole palette.
    NotifyDependents(changeInt, PART_ALL, REFMSG_CHANGE);
    // Dependents have just had the palette's own message, so the knot's is not passed on as well.
    return REF_STOP;
  }
  if (message == REFMSG_TARGET_DELETED) {
    for (int i = knotCount() - 1; i >= 0; --i)
      if (knots_[i] == target) {
        // The entry is erased rather than left empty, so later knots move down by one.
        knots_.erase(knots_.begin() + i);
        changed();
        break;
      }
  }
  return REF_SUCCEED;
}

ReferenceTarget* cPal::Clone(RemapDir&) {
  assert1(__LINE__, COLOR_UNIT, "palettes cannot be cloned");
  return nullptr;
}

IOResult cPal::Save(ISave* isave) {
  isave->BeginChunk(PAL_COUNT_CHUNK);
  IOResult res = isave->WriteValue(int32_t(knotCount()));
  isave->EndChunk();
  return res;
}

// Chunks with another id are closed unread, which skips them. Only IO_END ends the loop as a
// success; any other result is a failed read.
IOResult cPal::Load(ILoad* iload) {
  IOResult res;
  while ((res = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == PAL_COUNT_CHUNK) {
      int32_t count = 0;
      if (iload->ReadValue(count) != IO_OK || count < 0 || count > PAL_MAX_KNOTS) return IO_ERROR;
      // Entries the host restored already stay; the rest wait for it.
      for (int i = knotCount() - 1; i >= count; --i) DeleteReference(i);
      knots_.resize(size_t(count), nullptr);
    }
    if (iload->CloseChunk() != IO_OK) return IO_ERROR;
  }
  return res == IO_END ? IO_OK : IO_ERROR;
}
