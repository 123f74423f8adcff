#pragma once
// A stand-in archiver that a test holds at its start. When the environment variable
// kStartHoldVariable names a hold (an empty value names none), each start of the archiver first
// says that it runs, then waits until the test lets it go, and only then does its work.
//
// On POSIX the hold is a pair of FIFOs: the archiver opens <hold>.started for writing (which waits
// until the test opens it for reading) and then reads <hold> until the test's writer closes it.
// On Windows it is a pair of named events, <hold>.started (set by the archiver) and <hold> (set by
// the test); once let go, a hold stays open for every later start.

#include <string>

namespace rezerv::testing {

inline constexpr const char* kStartHoldVariable = "REZERV_STAND_IN_RAR_START_HOLD";

// The test's side: a hold made in folder (which must exist, given with its trailing separator).
// The object's end lets a still held archiver go (when it already waits on the hold) and removes
// the hold, so a test that fails midway leaves no archiver waiting for ever.
class ArchiverHold {
 public:
  explicit ArchiverHold(const std::string& folder);
  ~ArchiverHold();
  ArchiverHold(const ArchiverHold&) = delete;
  ArchiverHold& operator=(const ArchiverHold&) = delete;

  // The value for kStartHoldVariable.
  const std::string& name() const { return name_; }
  // Returns once an archiver held by this hold runs.
  void WaitUntilStarted();
  // Lets the held archiver go.
  void Release();

 private:
  std::string name_;
#ifdef _WIN32
  void* started_ = nullptr;  // HANDLE of the event the archiver sets
  void* release_ = nullptr;  // HANDLE of the event the test sets
#else
  bool released_ = false;
#endif
};

// The archiver's side: returns at once for a null or empty hold, otherwise as described above.
// Throws std::runtime_error when the hold cannot be reached.
void WaitWhileHeld(const char* hold);

}  // namespace rezerv::testing
