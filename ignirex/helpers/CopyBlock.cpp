/*
 * Copies parameter values by position from one parameter block to another, stopping at the end of
 * the shorter one. An animated parameter gets a new controller with the same dimension,
 * interpolation and keys. A constant is read at time 0 and written through a variable of its
 * parameter's type.
 */
#include "helpers/CopyBlock.h"

#include <new>

#include "host/control.h"
#include "host/paramblock.h"

void copyBlockValues(IParamBlock* from, IParamBlock* to) {
  if (!from || !to) return;
  for (int i = 0; i < from->NumParams() && i < to->NumParams(); ++i) {
    if (Control* c = from->GetController(i)) {
      // A controller of its own, so later key edits on one block do not reach the other.
      auto* copy = new (std::nothrow) Control(c->Dimension(), c->Interpolation());
      if (!copy) continue;
      for (int k = 0; k < c->NumKeys(); ++k) copy->SetKey(c->GetKey(k).time, c->GetKey(k).value);
      to->SetController(i, copy);
      continue;
    }
    Interval valid = FOREVER;
    switch (from->GetParameterType(i)) {
      case TYPE_INT:
      case TYPE_BOOL: {
        int v = 0;
        from->GetValue(i, 0, v, valid);
        to->SetValue(i, 0, v);
        break;
      }
      case TYPE_POINT3: {
        Point3 v;
        from->GetValue(i, 0, v, valid);
        to->SetValue(i, 0, v);
        break;
      }
      case TYPE_RGBA: {
        Color v;
        from->GetValue(i, 0, v, valid);
        to->SetValue(i, 0, v);
        break;
      }
      default: {
        float v = 0;
        from->GetValue(i, 0, v, valid);
        to->SetValue(i, 0, v);
      }
    }
  }
}
