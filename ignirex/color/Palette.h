#pragma once
/// \file A palette: knots ordered by position that map a number in [0, 1] to
/// a colour. The knots are the palette's references (reference i is knot i).

#include <string>
#include <vector>

#include "color/Knot.h"
#include "host/math.h"
#include "host/reference.h"
#include "host/stream.h"

/// Chunk of a palette's own data: its knot count.
constexpr uint16_t PAL_COUNT_CHUNK = 1;
/// More knots than any palette holds: a saved count above it is damage.
constexpr int PAL_MAX_KNOTS = 100000;

class cPal : public ReferenceTarget {
 public:
  cPal();
  ~cPal() override;
  cPal(const cPal&) = delete;
  cPal& operator=(const cPal&) = delete;

  int knotCount() const { return int(knots_.size()); }
  /// Knot i, null outside the table (or while a scene load restores it).
  cKnot* knot(int i) const;

  /// Adds a knot at `position` keeping the order and returns its index; a
  /// knot already at exactly that position takes the colour instead.
  int insertKnot(float position, Color color, TimeValue t);
  /// Removes knot `index` and tells the dependents; out of range does nothing.
  void deleteKnot(int index);
  /// Removes every knot.
  void clear();
  /// A new knot (at 0, black) after the last; its index, -1 when none was made.
  int appendKnot();
  /// A new knot (at 0, black) at `index`; false when none was made.
  bool insertKnotObjectAt(int index);

  /// Sets both parameters of knot `index` at t and its editor copy.
  void setKnot(int index, TimeValue t, float position, Color color);
  void setKnotPosition(int index, float position, TimeValue t);
  void setKnotColor(int index, Color color, TimeValue t);
  /// Parameter values at t (not the evaluated copies); 0 / black out of range.
  float getKnotPosition(int index, TimeValue t);
  Color getKnotColor(int index, TimeValue t);

  /// Reads every knot at t into `slot` (slot 0 also records t).
  void evaluate(TimeValue t, int slot);
  /// True when any knot has an animation key at t.
  bool anyKeyAt(TimeValue t);
  /// Re-evaluates the editor copies at t; true when no knot's value can have
  /// changed since they were last evaluated.
  bool isUnchanged(TimeValue t);

  /// The colour at x from the evaluated copies in `slot`; black with fewer
  /// than two knots. Safe from any number of render threads at once.
  Color getColor(float x, TimeValue t, int slot) const;
  /// Whether palettes a and b give the same colour at every x from the
  /// copies in `slot`: the same palette, or the same knots bit for bit.
  static bool sameColours(const cPal* a, const cPal* b, int slot);

  /// Writes the palette as one line of text, "N (p r g b) ..." with "%g",
  /// into `key` of `section` of initialization file `file`, at the host's
  /// current time or at 0. False when the file cannot be written.
  bool writeText(const char* section, const char* key, const char* file, bool atCurrentTime);
  /// Reads the palette back from that text. A missing value leaves the
  /// palette as it is (false); so does text that does not parse (false).
  bool readText(const char* section, const char* key, const char* file, bool atCurrentTime);
  /// The text form of the editor copies ("2 (0 0 0 0) (1 1 1 1)").
  std::string formatText() const;
  /// Applies text of the form formatText writes; false (palette unchanged)
  /// when it does not parse.
  bool parseText(const std::string& text, bool atCurrentTime);

  /// Reads a palette stored inline by old scene files: a 32-bit count, then
  /// per knot position, red, green, blue as 32-bit floats. On a short or
  /// failed read the palette stays as it was and IO_ERROR is answered.
  IOResult readLegacy(ILoad* iload);

  // Host object.
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override;
  void GetClassName(std::string& name) override { name = "PALETTE"; }
  int NumRefs() override { return knotCount(); }
  RefTargetHandle GetReference(int i) override { return knot(i); }
  void SetReference(int i, RefTargetHandle target) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle target, PartID& partID,
                             RefMessage message) override;
  /// Palettes are not cloned: the request is reported and answered with null.
  ReferenceTarget* Clone(RemapDir& remap) override;
  /// Chunk 1 with the knot count; the host saves the knots as references.
  IOResult Save(ISave* isave) override;
  /// Sizes the table to the saved count of empty entries for the host to fill.
  IOResult Load(ILoad* iload) override;

 private:
  cKnot* newKnot();
  void changed();
  std::vector<cKnot*> knots_;  // ordered by position
};

/// Class-table creator of a palette; null when memory runs out.
Animatable* CreatePalette(bool loading);
