/*
 * Loads ParGen.xml, turning a failed load into a BuildError, and converts keys to octets and ports
 * with their defaults.
 */
#include "compiler/kit/pargen_keys.h"

#include "common/text.h"
#include "compiler/build.h"

namespace compiler {

ParGenKeys ParGenKeys::load(const QString& path)
{
    tables::ParGenFile f = tables::ParGenFile::load(path);
    if (f.failed()) throw BuildError(QStringLiteral("ParGen.xml cannot be read: %1").arg(f.result.message));
    return ParGenKeys(std::move(f));
}

std::array<uint8_t, 4> ParGenKeys::octets(std::span<const Key, 4> keys) const
{
    std::array<uint8_t, 4> out{};
    // Only the low byte is kept, so 300 becomes 44.
    for (size_t i = 0; i < 4; ++i) out[i] = uint8_t(integer(keys[i]));
    return out;
}

uint32_t ParGenKeys::port(const Key& k) const
{
    // A missing element gives 0 here, not missingInBuild, which serves only text that is not a
    // number.
    const auto t = f_.text(k);
    return t ? uint32_t(common::strToIntDef(*t, k.missingInBuild)) : 0;
}

} // namespace compiler
