#pragma once
// --autoplay random: a player made of noise. Every frame it may press, move or release the
// pointer anywhere, on screen or far off it (and sometimes twice in one frame, or a release with
// nothing held), and after every frame it checks what must hold whatever the input: the saved
// level never goes back and stays in its range, the bank is a finite amount >= 0, no passenger
// count is negative, the state is a real GameState, no component threw. A broken rule is logged
// with its frame and counted; the run's exit code is then 1.
#include <cstdint>
#include <string>

namespace rushstop {

struct LevelRecord;

class InputFuzz {
public:
    // `seed` gives the fuzzer its own generator, so its choices never shift the game's draws.
    explicit InputFuzz(uint64_t seed);

    void BeforeFrame();
    // `frame` is the number of the frame just run.
    void AfterFrame(long frame);
    void LevelEnded(const LevelRecord& level);

    int failures() const { return failures_; }
    long events() const { return events_; }

private:
    uint64_t Next();
    float Uniform();  // [0, 1)
    void Fail(long frame, const std::string& what);

    uint64_t s_[2];
    bool held_ = false;
    int savedLevel_ = 0;  // the saved level after the previous frame (0: not read yet)
    int exceptionsAtStart_ = 0;
    int firstLevel_ = 0;  // the first ended level's number
    int passed_ = 0;      // levels won or skipped since
    int failures_ = 0;
    long events_ = 0;
};

}  // namespace rushstop
