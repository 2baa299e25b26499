#pragma once
// The games' one source of random numbers, injected so tests can script it.
#include <cstdint>
#include <random>
#include <vector>

namespace tivaro {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform integer in 0..n-1; 0 when n < 1.
    virtual int32_t Uniform(int32_t n) = 0;
    // A fresh seed from the clock.
    virtual void Reseed() = 0;
};

// Production source: a standard engine seeded from a high-resolution clock,
// so two seeds in the same second still differ.
class ClockRandom final : public RandomSource {
public:
    ClockRandom();
    int32_t Uniform(int32_t n) override;
    void Reseed() override;

private:
    std::mt19937 Engine;
};

// Test source: replays the given numbers (each reduced modulo n), counting
// draws and reseeds. Past the script it goes on with a fixed-seed engine, so
// loops that wait for a particular value still end.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<int32_t> script = {}, uint32_t fallbackSeed = 12345);
    int32_t Uniform(int32_t n) override;
    void Reseed() override { ++Reseeds; }

    void Append(std::vector<int32_t> more);
    int64_t Draws = 0;
    int64_t Reseeds = 0;
    bool RecordBounds = true;
    std::vector<int32_t> Bounds; // n of every draw, in order, while RecordBounds

private:
    std::vector<int32_t> Script;
    size_t Next = 0;
    std::mt19937 Fallback;
};

} // namespace tivaro
