#pragma once
// ParGen.xml as every family's image reader takes it. Lenient, key by key: a missing element or a text
// that does not convert gives the key's build default (tables/pargen_keys.h); a flag is set only by
// the exact text "1".
#include "tables/pargen_file.h"
#include "tables/pargen_keys.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace compiler {

class ParGenKeys {
public:
    // Throws BuildError when the file is there but cannot be read or parsed; a missing file is no error.
    static ParGenKeys load(const QString& path);

    using Key = tables::pargen::Key;

    // False: no ParGen.xml, every key takes its default.
    bool exists() const { return f_.exists(); }
    int32_t integer(const Key& k) const { return f_.integer(k); }
    QString text(const Key& k) const { return f_.text(k).value_or(QString()); }  // empty when missing
    // The window's default text when the key is missing.
    QString textOr(const Key& k) const { return f_.text(k).value_or(QString::fromLatin1(k.newProject)); }
    bool flag(const Key& k) const { return f_.text(k) == QStringLiteral("1"); }
    bool has(const Key& k) const { return f_.text(k).has_value(); }
    // The build default when the text is not a number, 0 when the element is missing.
    uint32_t port(const Key& k) const;
    // Four octet keys of an address block (tables::pargen::AddressKeys), the low byte of each.
    std::array<uint8_t, 4> octets(std::span<const Key, 4> keys) const;

private:
    explicit ParGenKeys(tables::ParGenFile f) : f_(std::move(f)) {}
    tables::ParGenFile f_;
};

} // namespace compiler
