#pragma once
/// \file The host's memory budget. Work whose size a value from a scene
/// drives (flame counts, segment counts, image sizes, primitive steps)
/// estimates its allocation first and asks the budget; past the limit the
/// work is refused with a message that names the value and the estimate,
/// instead of the machine running out of memory.
///
/// A refusal is kept until the command takes it (TakeRefusal), so a module
/// that skips its work can tell the command why without an exception
/// crossing the module boundary.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class MemoryBudget {
 public:
  /// The default limit: three quarters of the machine's memory, or of the
  /// process's address-space limit when that is lower.
  static uint64_t DefaultLimit();

  uint64_t Limit() const;
  /// Sets the limit in bytes; 0 restores the default.
  void SetLimit(uint64_t bytes);

  /// True when an allocation of about `bytes` fits the budget. Otherwise
  /// records the refusal "<what> needs about <bytes>, more than the memory
  /// budget of <limit> (--max-memory)" and returns false. `what` names the
  /// value and its place, e.g. "'Number of flames' 10000000 of Campfire".
  /// Safe to call from any thread.
  bool Admit(uint64_t bytes, const std::string& what);
  /// Records that an allocation the budget admitted failed anyway.
  void ReportFailure(uint64_t bytes, const std::string& what);
  /// As ReportFailure, for where memory is gone already: allocates nothing.
  /// `where` ("a worker thread's work") must outlive the report.
  void ReportOutOfMemory(const char* where) noexcept;

  /// The first refusal or failure since the last call, if any; clears it.
  std::optional<std::string> TakeRefusal();
  /// Whether a refusal or failure waits to be taken: work can stop early.
  bool HasRefusal() const;

 private:
  void Record(std::string message);

  mutable std::mutex lock_;
  uint64_t limit_ = 0;  // 0: the default
  std::optional<std::string> refusal_;
  const char* outOfMemory_ = nullptr;  // a failure recorded without a message yet
};

/// The running host's memory budget.
MemoryBudget* GetMemoryBudget();

/// "12.0 GiB", "512 MiB", "900 bytes": a size for messages.
std::string FormatByteSize(uint64_t bytes);

/// A size as a user writes it: "4G", "512M", "1.5 GiB", "800000" (bytes).
/// K, M, G and T count in powers of 1024, with or without a trailing "B"
/// or "iB", in any case. Empty for anything else, for 0 and for sizes past
/// 64 bits.
std::optional<uint64_t> ParseByteSize(std::string_view text);

/// a * b, or UINT64_MAX when it overflows: for estimates that must not wrap.
constexpr uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}
/// a + b, or UINT64_MAX when it overflows.
constexpr uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
