#pragma once
// The "SNMP MIB" step: an SMIv2 module with the converter's fixed objects, one object per enabled row of
// both SNMP tables of SNMP_Trap.xml (numbered as the editor numbers them) and one notification per
// enabled read row.
#include "descriptions/description_file.h"
#include "state/app_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace descriptions {

struct MibObject {
    std::string description;  // as the file spells it, UTF-8
    bool isInt = false;
};

struct MibObjects {
    std::vector<MibObject> read;
    std::vector<MibObject> write;
};

// The maker's identity written into every module (build settings).
struct MibIdentity {
    QString organization;
    QStringList contact;  // four lines
    uint32_t enterprise = 0;
};
MibIdentity mibIdentity();

// The enabled rows of SNMP_Trap.xml; a missing file gives none. Throws DescriptionError when the
// file cannot be read.
MibObjects Load_MIB_Objects(int productIndex, const products::ProjectFiles& files);

// The module text, CRLF line ends. Row descriptions become unique valid identifiers.
QByteArray mibText(const MibObjects& objects, const MibIdentity& identity);

// Writes the module to FileName whole or not at all; throws DescriptionError on failure.
void Write_MIB_File(const QString& FileName, const MibObjects& objects, const MibIdentity& identity);

// The step: save dialog in Project_Path, message 1103 before replacing a file, then load and write.
void Create_MIB_File(state::AppState& state);

} // namespace descriptions
