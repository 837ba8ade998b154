#pragma once

// Graphics adapters the game treats as weak: a description that contains any
// of these texts (byte for byte) marks a low-end machine. One entry
// stands twice; the order is the order of the test.

#include <array>

inline constexpr std::array<const char*, 27> hxWeakAdapters = {
    "AMD Radeon HD 6310",
    "ATI MOBILITY RADEON XPRESS 200",
    "Mobile Intel(R) 945 Express",
    "ATI Mobility Radeon HD 4200",
    "GeForce Go 6150",
    "GeForce 8200M G",
    "Mobile Intel(R) 4 Series Express Chipset Family",
    "Intel(R) HD Graphics (Pentium)",
    "Intel(R) HD Graphics 3000",
    "Mobile Intel(R) 965 Express Chipset Family",
    "Intel(R) GMA 950",
    "ATI MOBILITY RADEON X300",
    "ATI MOBILITY RADEON XPRESS 200",
    "AMD Radeon HD 6310 Graphics",
    "Intel(R) Graphics Media Accelerator 3600",
    "GeForce FX 5200",
    "GeForce 6150SE nForce 430",
    "Intel(R) GMA 3100",
    "Intel(R) Graphics Media Accelerator 3150",
    "Intel(R) 82865G Graphics Controller",
    "GeForce 6200 LE",
    "GeForce 210",
    "Intel(R) 82945G Express Chipset Family",
    "ATI Radeon HD 4250",
    "GeForce 8400 GS",
    "Intel(R) 82915G/GV/910GL Express Chipset",
    "GeForce 7025 / nForce 630a",
};
