#pragma once
// The schema of a table file: root, groups of rows, the attributes of a row, the version comment per
// product and the file's place in the project file set. Every reader (editor, compiler, byte counts)
// takes names from here. Build schemas with designated initialisers.
#include "products/products.h"
#include "products/project_files.h"

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace tables {

struct Attribute {
    const char* name = nullptr;
    std::optional<QString> absent;  // text taken when the attribute is missing; none: required
    products::ProductSet onlyFor = products::ProductSet::all();  // products whose file has it

    bool required() const { return !absent.has_value(); }
    bool inFile(int productIndex) const { return onlyFor.contains(productIndex); }
};

// Fixed row count, or taken from a ParGen.xml key (with its default).
struct RowCount {
    int fixed = 0;
    const char* parGenKey = nullptr;
    int parGenDefault = 0;
    // The rows the device itself holds (the image takes no more); the editor shows as many as the key
    // asks for. 0: no bound of the device's own.
    int parGenMax = 0;
};

struct Group {
    const char* element = nullptr;  // group element under the root; nullptr: the rows lie under the root
    const char* rowElement = "row";
    std::vector<Attribute> attributes;  // in the order the file writes them
    RowCount rows;
    // Products whose file holds the group's rows; for the others it is written empty and never read.
    products::ProductSet rowsFor = products::ProductSet::all();

    // The attribute of that name; throws std::out_of_range when the group has none.
    const Attribute& attribute(std::string_view name) const;
    // How messages name the group.
    QString label() const;
};

struct Version {
    products::ProductSet products;
    const char* version = nullptr;
};

struct Schema {
    const char* root = nullptr;
    QString products::ProjectFiles::* path = nullptr;  // the file's path in the project file set
    std::vector<Group> groups;                      // in file order
    std::vector<Version> versions;  // only where a file's version is not the product's software version

    // The version text of the comment; a product missing from `versions` takes its software version.
    QString version(int productIndex) const;
};

} // namespace tables
