#pragma once
// The GSDML file of a product: its document (bytes as written) and the write to a path.
#include "descriptions/gsdml_products.h"
#include "descriptions/gsdml_values.h"

#include <QByteArray>
#include <QString>
#include <optional>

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

// The schema's pattern of DNS_CompatibleName, an XSD pattern (matched whole): dot-separated labels of
// letters, digits and "-", 1 to 63 characters, neither starting nor ending with "-".
inline constexpr const char* kDnsCompatibleNamePattern =
    R"([0-9a-zA-Z]([0-9a-zA-Z\-]{0,61}[0-9a-zA-Z])?(\.[0-9a-zA-Z]([0-9a-zA-Z\-]{0,61}[0-9a-zA-Z])?)*)";
bool isDnsCompatibleName(const QString& name);

// The station name the product's file carries: the project's, or "SERIAL".
QString gsdmlStation(const GsdmlProduct& product, const GsdmlValues& values);

// The error text for a station name that the schema refuses as DNS_CompatibleName; none when it takes it.
std::optional<QString> gsdmlStationRefused(const QString& station);

// Reads the project values and writes the product's file at `path`, replacing it whole or not at all.
// Returns false (writes nothing) for a product without a GSDML writer. Throws GsdmlError, also for a station
// name the schema refuses, and DescriptionError for a file it cannot write (no file is written then).
bool writeGsdml(int productIndex, const products::ProjectFiles& files, const QString& path,
                const GsdmlVendor& vendor = GsdmlVendor::build());

} // namespace descriptions
