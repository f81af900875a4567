/*
 * Turns an owner's parameter descriptions, which carry stable ids, into position-numbered arrays
 * for building a host block, with find() mapping an id back to its position.
 */
#include "frame/MBBlockDesc.h"

#include <new>

#include "host/diag.h"

MBBlockDesc::MBBlockDesc(const char* name, MBParamDesc* const* params, int count, int refIndex)
    : name_(name), params_(params), refIndex_(refIndex), count_(count) {
  ids_ = new (std::nothrow) int[count];
  uiDescs_ = new (std::nothrow) ParamUIDesc[count];
  descIds_ = new (std::nothrow) ParamBlockDescID[count];
  if (!ids_ || !uiDescs_ || !descIds_) {
    // A zero count makes find() miss every id; the destructor still frees whichever arrays were
    // allocated.
    count_ = 0;
    return;
  }
  for (int k = count - 1; k >= 0; --k) {
    ids_[k] = params[k]->id();
    uiDescs_[k] = *params[k]->ui();
    uiDescs_[k].param = k;
    descIds_[k] = *params[k]->descId();
    descIds_[k].id = uint32_t(k);
  }
}

MBBlockDesc::~MBBlockDesc() {
  if (!ids_ || !uiDescs_ || !descIds_) assert1(__LINE__, "MultiBlock");
  delete[] ids_;
  delete[] uiDescs_;
  delete[] descIds_;
}

int MBBlockDesc::find(int id) const {
  for (int k = count_ - 1; k >= 0; --k)
    if (ids_[k] == id) return k;
  return -1;
}
