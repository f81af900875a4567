/*
 * Holds a byte limit for big allocations and one pending reason why work was turned down. Admit
 * checks an estimate against the limit before the work starts, while ReportFailure and
 * ReportOutOfMemory note an allocation that has already failed. The first reason stays until
 * TakeRefusal hands it over and clears it, and the limit and the reason are guarded by lock_. Two
 * free functions turn byte counts into text and back.
 */
#include "host/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>

uint64_t MemoryBudget::DefaultLimit() {
  uint64_t machine = 0;
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) machine = SaturatingMul(uint64_t(pages), uint64_t(pageSize));
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && (machine == 0 || as.rlim_cur < machine))
    machine = as.rlim_cur;
  if (machine == 0) machine = uint64_t(4) << 30;  // nothing known: a modest machine
  // Dividing first keeps the product from overflowing when machine is close to the top of
  // uint64_t; 4 GiB gives 3 GiB.
  return machine / 4 * 3;
}

uint64_t MemoryBudget::Limit() const {
  std::lock_guard<std::mutex> hold(lock_);
  // Zero means that no limit is set, so SetLimit(0) goes back to the default.
  return limit_ ? limit_ : DefaultLimit();
}

void MemoryBudget::SetLimit(uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  limit_ = bytes;
}

bool MemoryBudget::Admit(uint64_t bytes, const std::string& what) {
  // Limit() and Record() each take lock_, which is not recursive, so Admit must not hold it here.
  // Nothing is reserved: every request is compared with the whole limit by itself.
  const uint64_t limit = Limit();
  if (bytes <= limit) return true;
  Record(what + " needs about " + FormatByteSize(bytes) + ", more than the memory budget of " +
         FormatByteSize(limit) + " (--max-memory)");
  return false;
}

void MemoryBudget::ReportFailure(uint64_t bytes, const std::string& what) {
  try {
    Record(what + (bytes ? ": an allocation of " + FormatByteSize(bytes) + " failed" : ": an allocation failed") +
           " (out of memory)");
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory("work the memory budget admitted");  // no memory left even for the message
  }
}

void MemoryBudget::ReportOutOfMemory(const char* where) noexcept {
  std::lock_guard<std::mutex> hold(lock_);
  // Keeps the bare pointer so that nothing is allocated here; the text must therefore live until
  // TakeRefusal has read it, as a string literal does.
  if (!refusal_ && !outOfMemory_) outOfMemory_ = where;
}

void MemoryBudget::Record(std::string message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!refusal_ && !outOfMemory_) refusal_ = std::move(message);
}

std::optional<std::string> MemoryBudget::TakeRefusal() {
  std::lock_guard<std::mutex> hold(lock_);
  std::optional<std::string> taken;
  // The string is built before the fields are cleared, so if this allocation throws, the reason is
  // still pending.
  if (outOfMemory_) taken = std::string(outOfMemory_) + ": an allocation failed (out of memory)";
  else taken.swap(refusal_);
  refusal_.reset();
  outOfMemory_ = nullptr;
  return taken;
}

bool MemoryBudget::HasRefusal() const {
  std::lock_guard<std::mutex> hold(lock_);
  return refusal_.has_value() || outOfMemory_;
}

MemoryBudget* GetMemoryBudget() {
  static MemoryBudget budget;
  return &budget;
}

std::string FormatByteSize(uint64_t bytes) {
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double value = double(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 5) value /= 1024, ++unit;
  char text[32];
  // 1536 gives "1.5 KiB" and 10240 gives "10 KiB".
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return text;
}

std::optional<uint64_t> ParseByteSize(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > start;
  };
  if (!digits()) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return std::nullopt;
  }
  const double number = std::stod(std::string(text.substr(0, i)));
  while (i < text.size() && text[i] == ' ') ++i;
  std::string unit;
  for (char c : text.substr(i)) unit += char(std::tolower(static_cast<unsigned char>(c)));
  int power = 0;
  if (!unit.empty() && unit != "b") {
    const size_t at = std::string_view("kmgt").find(unit[0]);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string rest = unit.substr(1);
    if (!rest.empty() && rest != "b" && rest != "ib") return std::nullopt;
    power = int(at) + 1;
  }
  const double bytes = std::ldexp(number, 10 * power);
  // The bound is 2^64, since converting a larger double to uint64_t is undefined. Amounts below
  // one byte, such as "0.5", are refused.
  if (!(bytes >= 1) || bytes >= 18446744073709551616.0) return std::nullopt;
  return uint64_t(bytes);
}
