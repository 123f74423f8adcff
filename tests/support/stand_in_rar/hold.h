#pragma once
// A stand-in archiver that a test holds in the middle of its work. When the environment variable
// kHoldFifoVariable names a path (an empty value names none), each start first opens the FIFO path
// +
// ".started" for writing (which waits until the test opens it for reading, so the test knows the
// archiver runs), then reads the FIFO path until the test's writer closes it, and only then does
// its work.

namespace rezerv::testing {

inline constexpr const char* kHoldFifoVariable = "REZERV_STAND_IN_RAR_FIFO";

}  // namespace rezerv::testing
