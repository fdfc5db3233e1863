#pragma once
// Counts the settings window takes from the project's other files: the status bytes of the Modbus
// and CAN polls, and the PROFINET bytes an M-Bus network uses.
#include "state/app_state.h"

#include <QString>
#include <pugixml.hpp>

namespace settings {

struct CountResult {
    int value = 0;
    QString error;  // the parser's message when a file could not be read
    bool ok() const { return error.isEmpty(); }
};

// One status bit per poll: (rows + 7) div 8.
int statusBytes(int rows);

// Modbus master products on PROFINET: the read and write polls of ModbusM_SetAccess.xml; else 0.
CountResult Read_Number_Modbus_Polls(int productIndex, const products::ProjectFiles& files);
// A CAN product that carries Modbus polls: the receive and send frames of the CAN frame files; else 0.
CountResult Read_Number_CAN_Polls(int productIndex, const products::ProjectFiles& files);

// The bytes the M-Bus network of M_Bus.xml uses, at least 1; 1 when the file is missing.
CountResult Calcolate_Byte_Used_in_MBus_Configuration(const QString& path);
int mbusBytesUsed(const pugi::xml_document& doc);

} // namespace settings
