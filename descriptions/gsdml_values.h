#pragma once
// The project values a GSDML file carries: module lengths and station name, read anew for each write.
#include "descriptions/description_file.h"
#include "descriptions/gsdml_products.h"
#include "state/app_state.h"

#include <QString>
#include <cstdint>

namespace descriptions {

// A project file that stops the write (cannot be parsed, or a row without the number it needs).
class GsdmlError : public DescriptionError {
public:
    using DescriptionError::DescriptionError;
};

struct GsdmlValues {
    int32_t GSDML_Input_Length = 0;
    int32_t GSDML_Output_Length = 0;
    QString GSDML_Station_Name;
};

// Throws GsdmlError; a missing file or key is no error and gives the reader's defaults.
GsdmlValues readGsdmlValues(const GsdmlReader& reader, const products::ProjectFiles& files);

struct TableLengths {
    int32_t input = 0;
    int32_t output = 0;
};
// The sums over the PGN tables of the project (each 0 becomes 1), read through their schemas. Throws
// GsdmlError.
TableLengths j1939Lengths(const products::ProjectFiles& files);
TableLengths nmea2000Lengths(const products::ProjectFiles& files);

} // namespace descriptions
