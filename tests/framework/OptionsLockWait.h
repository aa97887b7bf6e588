#pragma once
// The options store's lock wait, which only tests may change; the program
// reads it through fw::OptionsLockWait().
#include <chrono>

namespace fw {

// Until set again; a test that sets it puts the old one back.
void SetOptionsLockWaitForTests(std::chrono::milliseconds wait);

} // namespace fw
