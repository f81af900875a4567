#pragma once
/// \file Raises the fire's evaluation counter for the lifetime of a scope, so
/// that change messages caused by an emitter's own scene evaluation do not
/// trigger a rebuild.

class BusyScope {
 public:
  explicit BusyScope(int* counter) : counter_(counter) {
    if (counter_) ++*counter_;
  }
  ~BusyScope() {
    if (counter_) --*counter_;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int* counter_;
};
