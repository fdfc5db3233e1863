#pragma once
// Lenient reading of ParGen.xml: every key on its own, a missing element or a text that does not
// convert gives the caller's default. Only a file that cannot be parsed is an error.
#include "common/xml.h"
#include "tables/pargen_keys.h"

#include <QString>
#include <memory>
#include <optional>

namespace tables {

class ParGenFile {
public:
    // Missing file: status Missing and every key absent. Malformed: status Malformed.
    static ParGenFile load(const QString& path);

    common::XmlLoadResult result;
    bool exists() const { return result.status != common::XmlLoad::Missing; }
    bool ok() const { return result.status == common::XmlLoad::Ok; }
    bool failed() const { return result.status == common::XmlLoad::Malformed || result.status == common::XmlLoad::Unreadable; }

    // A described key's text; none when the file, the root or the element is missing.
    std::optional<QString> text(const pargen::Key& k) const { return text(k.name); }
    // A described key as the image compiler reads it: its build default when missing or no number.
    int32_t integer(const pargen::Key& k) const { return integer(k.name, k.missingInBuild); }

    // By the name a description gave (the settings model's key specs, a table's row-count key).
    std::optional<QString> text(const char* key) const;
    QString textOr(const char* key, const QString& def) const { return text(key).value_or(def); }
    // The key's text as an integer (the project files' one integer conversion), else `def`.
    int32_t integer(const char* key, int32_t def) const;

    const pugi::xml_document& document() const { return *doc_; }

private:
    std::shared_ptr<pugi::xml_document> doc_ = std::make_shared<pugi::xml_document>();
};

// ParGen.xml read at its first use and kept from then on: the readings of one step (a window's show)
// share one read of the file, and a step that needs none reads nothing. Copies share the reading.
class ParGenReading {
public:
    explicit ParGenReading(QString path) : reading_(std::make_shared<Reading>(Reading{std::move(path), {}})) {}
    const ParGenFile& file() const
    {
        if (!reading_->file) reading_->file = ParGenFile::load(reading_->path);
        return *reading_->file;
    }

private:
    struct Reading {
        QString path;
        std::optional<ParGenFile> file;
    };
    std::shared_ptr<Reading> reading_;
};

} // namespace tables
