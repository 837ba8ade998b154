#pragma once

// The engine's two clocks, its small vector helpers and the spring used for
// smooth menu and label motion. Nothing here allocates.
//
// Clock time: seconds since hxGameClock::Start from the performance counter
// (Platform::PerformanceCounter, so a ScopedFakeClock drives it). It never
// stops.
// Game time: clock time less all time spent paused; it stands still while
// the game is paused (in-game menu open, application inactive).
//
// Threads: hxGameClock::Start, hxPauseGameTime and hxResumeGameTime belong
// to the main thread. hxClockTime and hxGameTime may be called from any
// thread (the sound timing thread reads both) without a lock: a reading
// taken while the main thread pauses or resumes is either the state before
// or the state after, never a mixture of the two.

// The process-wide game clock. Its state lives in GameClock.cpp: the
// counter value of clock time 0, the fixed offset, speed factor and bias of
// the clock formula, the total time spent paused, the frozen game time
// (a float; 0 means running) and the clock time at which the pause began
// (also a float).
class hxGameClock {
public:
    hxGameClock() = delete;

    // Reads the performance counter as clock time 0 and clears every pause.
    // The entry point calls it before any other thread starts; tests call
    // it after installing their fake clock.
    static void Start();

    // A recorded or replayed run must see at each update the times the
    // recording saw, whatever the machine's speed: while stepped, clock
    // time is one second plus the update periods stepped, and the counter
    // is not read. Switching clears every pause. Main thread, while no
    // other thread reads the clock for the game's logic.
    static void SetStepped(bool stepped);
    static bool IsStepped();
    // One update's period on a stepped clock; nothing otherwise.
    static void Step(double seconds);
};

// ((counter - base) / frequency - offset) * speed + bias, in seconds.
double hxClockTime();

// The frozen game time while paused, else hxClockTime() less the time spent
// paused. At most one counter read.
double hxGameTime();

// Freezes the game time at its current value, narrowed to float. Does
// nothing while already paused, so callers may call it every frame. A pause
// whose game time is exactly 0.0 freezes nothing: 0.0 means running.
void hxPauseGameTime();

// Adds the paused span (clock now less the float clock time of the pause)
// to the time spent paused, so the game time goes on from where it stood.
// Does nothing while running.
void hxResumeGameTime();

struct hxVector2 {
    float x;
    float y;
};

struct hxVector3 {
    float x;
    float y;
    float z;
};

// Makes the vector one long and returns its former length. Vectors too
// short to square safely are rescaled by their largest component first;
// below 1e-10 the vector is left as it is and the result is 0.
float hxNormalize3(hxVector3& vector);

// Makes the vector one long when its length is above 1e-4; shorter vectors
// are left as they are.
void hxNormalize2(hxVector2& vector);

// The vector's direction in radians, 0 <= angle < 2*pi, counted from +x
// towards +y. A vector no longer than 1e-4 is taken as it is, unnormalised.
float hxAngle2(const hxVector2& vector);

// A damped spring pulling `value` towards `target`. Owners embed it by value,
// write `target` (and `value`, `stiffness` when they like) directly and read
// `value` after each Update. With the defaults it is critically damped and
// lands exactly on the target, never beyond it.
struct hxSpring {
    hxSpring();

    // Advances by dt seconds in sub-steps of at most 0.01 s; at most 0.1 s
    // is integrated per call however long the frame was. A spring within
    // positionEpsilon of its target (and slower than velocityEpsilon) snaps
    // to it whatever dt is.
    void Update(float dt);

    float stiffness;
    float damping;
    float value;
    float target;
    float velocity;
    float positionEpsilon;
    float velocityEpsilon;
    bool snapOnCross;   // stop exactly at the target when a sub-step reaches or crosses it
};
