/*
 * Draws bounded random integers from a clock-seeded engine, or from a script with a seeded engine
 * behind it.
 */
#include "Random.h"

#include <chrono>

namespace tivaro {

ClockRandom::ClockRandom() { Reseed(); }

int32_t ClockRandom::Uniform(int32_t n)
{
    if (n < 1)
        return 0;
    return std::uniform_int_distribution<int32_t>(0, n - 1)(Engine);
}

void ClockRandom::Reseed()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(uint64_t(ticks) >> 32)};
    Engine.seed(seed);
}

ScriptedRandom::ScriptedRandom(std::vector<int32_t> script, uint32_t fallbackSeed)
    : Script(std::move(script)),
      Fallback(fallbackSeed)
{
}

void ScriptedRandom::Append(std::vector<int32_t> more) { Script.insert(Script.end(), more.begin(), more.end()); }

int32_t ScriptedRandom::Uniform(int32_t n)
{
    // Counted and recorded before the early return, so a draw with n < 1 shows up too, though it
    // uses up no script entry.
    ++Draws;
    if (RecordBounds)
        Bounds.push_back(n);
    if (n < 1)
        return 0;
    if (Next < Script.size()) {
        const int32_t v = Script[Next++] % n;
        // The remainder keeps the sign of the script's number: -7 with n = 5 gives -2, then 3.
        return v < 0 ? v + n : v;
    }
    return std::uniform_int_distribution<int32_t>(0, n - 1)(Fallback);
}

} // namespace tivaro
