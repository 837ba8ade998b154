#pragma once

// Recorded input files: the parsed ".dmo" file and the event codes of its
// stream. Each event is a header (update delta,
// 4 bits; kind, 1 bit: 0 command, 1 mouse; a command's code, 5 bits, or a
// mouse event's sub-kind, 1 bit) and a payload.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/GlimAppBase.h"

namespace Glim {

// A ".dmo" file: magic 0x42BEEF78, version, seed, product version text, the
// marker block (version 2 on), the game's logical size (version 3 on: 16
// bits each), the update count at the end, the events. Mouse positions are
// window points up to version 2 and the game's own points from version 3.
struct DemoFile {
    int32_t m_iVersion = 0;
    uint32_t m_iSeed = 0;
    std::vector<GlimAppBase::DemoMarker> m_Markers;
    // 0 when the file does not say (version 1 and 2).
    int m_iGameWidth = 0;
    int m_iGameHeight = 0;
    int32_t m_iTotalUpdates = 0;
    std::vector<uint8_t> m_Events;
};

// Checks a file's bytes as outside input: nullopt with "Invalid demo file."
// or the product version message in *error.
std::optional<DemoFile> ParseDemoFile(std::vector<uint8_t> bytes, std::string_view productVersion,
                                      std::string* error);

enum DemoCommand : int {
    kDemoMouseAbsolute = 0,  // x, y: 12 bits each (signed from version 3)
    kDemoActivate = 1,       // active: 1 bit
    kDemoSize = 2,           // minimised: 8 bits
    kDemoKeyDown = 3,        // virtual key: 8 bits
    kDemoKeyUp = 4,          // virtual key: 8 bits
    kDemoChar = 5,           // wide flag: 1 bit; the character: 8 or 16 bits
    kDemoClose = 6,
    kDemoMouseEnter = 7,
    kDemoMouseLeave = 8,
    kDemoLoadingDone = 9,
    kDemoRegistryRead = 11,   // success: 1 bit; type, length: 32 bits; bytes
    kDemoRegistryWrite = 12,  // success: 1 bit
    kDemoSync = 18,           // byte count: 32 bits; bytes
    kDemoWheel = 21,          // notches: 8 bits signed
    kDemoDisplay = 23,        // windowed, refresh rate: 8 bits each
    kDemoFiller = 31,         // more than 15 updates passed
};

enum DemoMouseKind : int {
    kDemoMouseMove = 0,    // dx, dy: 6 bits signed each
    kDemoMouseButton = 1,  // down: 1 bit; button: 3 bits signed
};

}  // namespace Glim
