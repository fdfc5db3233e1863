#pragma once
// The CANopen EDS file of the "EDS File" step: identity and baud rates, the fixed communication
// objects, one receive or transmit PDO per row of PDO_CANopen.xml with its mapping and data object,
// and one manufacturer object per index of SDO_Server_CANopen.xml. Built whole in memory (ASCII, CR LF).
#include "descriptions/description_file.h"
#include "state/app_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace descriptions {

// A project file the writer cannot take.
struct EdsError : DescriptionError {
    using DescriptionError::DescriptionError;
};

struct EdsProduct {
    int index;
    const char* fileName;     // the FileName= value, whatever the user named the file
    const char* productName;  // Description= and ProductName=
};
// The row of a CANopen product; every other index takes the row of 8.
const EdsProduct& edsProduct(int productIndex);

// The maker's identity (build settings).
struct EdsVendor {
    QString name;
    QString number;
    static EdsVendor build();
};

struct EdsPdo {
    uint32_t cobId;
    int dimension;  // 0 .. 8
};
struct EdsSub {
    uint8_t sub;
    uint8_t quantity;  // bytes
    bool readOnly;     // from "SDO_Read"
};
struct EdsObject {
    uint16_t index;
    std::vector<EdsSub> subs;  // sorted by sub-index, one entry per sub-index
};
struct EdsData {
    std::vector<EdsPdo> rx, tx;  // at most 30 each
    std::vector<EdsObject> objects;
};

inline constexpr int kEdsMaxPdos = 30;

// Load_PDO_Data and Load_SDO_Server_Data. A missing file or group gives none; an unreadable file, a
// row without an attribute the writer takes or an SDO number that is not one: EdsError.
EdsData readEdsData(const products::ProjectFiles& files);

// "hh:mmAM" / "hh:mmPM" on the 12-hour clock, and "MM-DD-YYYY".
QString edsTime(QTime t);
QString edsDate(QDate d);

QByteArray edsDocument(const EdsProduct& product, const EdsData& data, const QDateTime& now, const EdsVendor& vendor);

// Builds the file, then replaces `path` whole. Throws EdsError for a project file it cannot take and
// DescriptionError for a file it cannot write; an old file then stays as it was.
void Write_EDS_File(int productIndex, const products::ProjectFiles& files, const QString& path, const QDateTime& now,
                    const EdsVendor& vendor = EdsVendor::build());

// The step: save dialog in the project folder, then the file; errors show in the error box.
void Build_EDS_File(state::AppState& state);

} // namespace descriptions
