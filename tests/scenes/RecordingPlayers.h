// Music and ambience players that play nothing and keep what a scene asked
// for, so tests can check the tracks a scene chooses.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/SoundServices.h"

namespace SceneTest {

class RecordingMusic final : public Glim::MusicPlayer {
public:
    uint16_t AddTrack(std::string_view, float, bool) override { return 0; }
    bool SetTrack(uint16_t track) override
    {
        m_iTrack = track;
        m_Tracks.push_back(track);
        return true;
    }
    void Update() override {}
    void Shutdown() override {}
    int m_iTrack = 0;              // the last track asked for
    std::vector<int> m_Tracks;     // every track, in order
};

class RecordingAmbience final : public Glim::AmbientPlayer {
public:
    uint16_t AddTrack(std::string_view, float) override { return 0; }
    void SetTrack(uint16_t track) override { m_iTrack = track; }
    void Update() override {}
    int m_iTrack = 0;
};

}  // namespace SceneTest
