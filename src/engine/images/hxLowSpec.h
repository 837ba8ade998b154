#pragma once

// Once at start-up, after hxInitEngine and before the main loop, the program
// decides whether it runs on a weak machine: a weak graphics adapter, less
// than 1200 MB of memory or a processor whose top clock is at most 1700 MHz.
// A figure the system does not offer skips its test. The verdict goes to the
// layout manager's m_bLowSpec (low-resolution videos, images that may be
// left out) and to the display's 3-D layer. Main thread.

namespace Platform {
class Direct3DDriver;
}

// Thresholds of the test.
inline constexpr int hxLowSpecMemoryMB = 1200;       // below is weak
inline constexpr unsigned hxLowSpecProcessorMHz = 1700;  // at or below is weak

// Probes the process's Direct3D driver for the adapter's description.
void hxDetectLowSpec();
// The same with the given driver (tests).
void hxDetectLowSpec(Platform::Direct3DDriver& driver);

// Total physical memory in megabytes; -1 when the system does not say.
int hxPhysicalMemoryMB();

// True when `description` contains a weak adapter's text.
bool hxIsWeakAdapter(const char* description);
