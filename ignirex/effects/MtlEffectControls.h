#pragma once
/// \file The controls of the material-ID effect's rollout (template
/// IDD_MTL_EFFECT), by row where a row has one of each.

#include "effects/MtlEffectApply.h"

constexpr int IDC_MTL_ADD = 1705;
constexpr int IDC_MTL_DELETE = 1706;
constexpr int IDC_MTL_FIRES = 1713;  ///< the list box of listed fires
constexpr int IDC_MTL_RESET = 1737;  ///< outside the visible width; does nothing
constexpr int IDC_MTL_COPY_RGB = 1750;

/// Per row: the "use" check box, the combine ("AND"/"OR"), ray ("RT") and
/// clear ("CLR") check buttons, and the edit/spinner pairs of the
/// brightness and density thresholds.
struct MtlRowControls {
  const char* caption;
  int use, combine, rays, clear;
  int brightEdit, brightSpinner, densityEdit, densitySpinner;
};

inline constexpr MtlRowControls MTL_ROW_CONTROLS[MTL_ROW_COUNT] = {
    {"Material Eff", 1710, 1736, 1738, 1744, 1702, 1703, 1522, 1701},
    {"G-Buffer", 1712, 1056, 1739, 1745, 1707, 1708, 1523, 1709},
    {"Non-clamped Color", 1719, 1057, 1740, 1746, 1714, 1715, 1526, 1716},
    {"Z Buffer", 1717, 1058, 1741, 1747, 1721, 1722, 1527, 1723},
    {"Color", 1720, 1059, 1742, 1748, 1724, 1725, 1528, 1726},
    {"UV", 1718, 1060, 1743, 1749, 1727, 1728, 1529, 1729},
    {"Coverage", 1730, 1061, 1751, 1752, 1731, 1732, 1530, 1733},
};

/// The id written by the material row and the object row: edit and spinner.
constexpr int IDC_MTL_MAT_ID_EDIT = 1524, IDC_MTL_MAT_ID_SPINNER = 1704;
constexpr int IDC_MTL_G_ID_EDIT = 1525, IDC_MTL_G_ID_SPINNER = 1711;
