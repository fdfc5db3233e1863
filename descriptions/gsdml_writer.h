#pragma once
// The GSDML file of a product: its document (bytes as written) and the write to a path.
#include "descriptions/gsdml_products.h"
#include "descriptions/gsdml_values.h"

#include <QByteArray>
#include <QString>

namespace descriptions {

// Build settings: the maker's PROFINET vendor number and name, and the brand of the device text.
struct GsdmlVendor {
    uint16_t vendorId = 0;
    QString vendorName;
    QString brand;
    static GsdmlVendor build();  // the values this build was configured with
};

// The whole file: optional byte-order mark, every line ended by CR LF, UTF-8.
QByteArray gsdmlDocument(const GsdmlProduct& product, const GsdmlValues& values, const GsdmlVendor& vendor);

// Reads the project values and writes the product's file at `path`, replacing it whole or not at all.
// Returns false (writes nothing) for a product without a GSDML writer. Throws GsdmlError.
bool writeGsdml(int productIndex, const shell::ProjectFiles& files, const QString& path,
                const GsdmlVendor& vendor = GsdmlVendor::build());

} // namespace descriptions
