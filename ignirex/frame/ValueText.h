#pragma once
/// \file Parameter values as text in initialization files: floats in the
/// shortest "%g" form that reads back to the same float, integers as "%i",
/// points as three floats separated by single blanks. Reading takes the
/// whole text (blanks around it allowed) or nothing.

#include <string>

#include "host/math.h"

/// "%g" when that reads back exactly ("0.5", "55", "1e+09"), else up to
/// nine significant digits, which always do.
std::string formatFloat(float v);
std::string formatInt(int v);
std::string formatPoint3(const Point3& p);

/// False for text that is not one finite float.
bool parseFloat(const std::string& text, float& v);
/// An integer as "%i" reads it (decimal, 0x hex or 0 octal); false when the
/// text is not one integer or does not fit 32 bits.
bool parseInt(const std::string& text, int& v);
/// Three finite floats separated by blanks.
bool parsePoint3(const std::string& text, Point3& p);
