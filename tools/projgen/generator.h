#pragma once
// Random but plausible project files for one product, from a seed: every table file of the product's
// family and ParGen.xml, with edge values (empty, not a number, hex, over range), missing and extra
// attributes, extra rows, missing and malformed files.
#include "state/app_state.h"

#include <cstdint>

namespace projgen {

// A small deterministic generator (splitmix64), the same on every build.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next();
    int below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

// Writes the project files of `productIndex` at the paths `files` names (created or left out).
void generateProject(int productIndex, const products::ProjectFiles& files, Random& random);

} // namespace projgen
