#pragma once
// The project file set as paths, apart from the shared state, so the table schemas can name their file
// without the shared state; and the project's staged sets settled, and its folders held, while its files
// are read.
#include "common/file.h"

#include <QString>
#include <optional>

namespace products {

// Full paths of the project files; empty when the product's family has no such file or no project is open.
struct ProjectFiles {
    QString FileName_ParGen;
    QString FileName_CAN_Rec_Frames;
    QString FileName_CAN_Send_Frames;
    QString FileName_CAN_Rec_Info;
    QString FileName_CAN_Send_Info;
    QString FileName_DNETM_Net;
    QString FileName_DNETM_DefOff;
    QString FileName_ModbusM_SetAccess;
    QString FileName_J1939_Rec_Frames;
    QString FileName_J1939_Send_Frames;
    QString FileName_NMEA_Rec_Frames;
    QString FileName_NMEA_Send_Frames;
    QString FileName_SDO_Server_CANopen;
    QString FileName_SDO_Client_CANopen;
    QString FileName_PDO_CANopen;
    QString FileName_ReStart_CANopen;
    QString FileName_NodeGuard;
    QString FileName_M_Bus;
    QString FileName_ModbusTCPM_SetAccess;
    QString FileName_DMX_Default_Values;
    QString FileName_SNMP_Trap;
};

// The project's bin folder, where a build writes the bank files.
QString binFolder(const QString& projectPath);

// What a settle of the project gives its reader: the message of a set it cannot complete, or of a folder
// another program holds beyond the wait, and otherwise the project's folders held for the read (see
// common::SetHold). The reader keeps it for its read of the files and drops it before it shows anything.
struct [[nodiscard]] ProjectRead {
    std::optional<QString> why;
    common::SetHold folder;
    common::SetHold bin;
    explicit operator bool() const { return !why; }
    // The read is over: the folders go.
    void done()
    {
        folder = {};
        bin = {};
    }
};

// Finishes or clears the sets killed or failed saves left staged in the project: ParGen.xml with
// M_Bus.xml in its folder, the bank files in bin/. Every reader of the project's files calls it first;
// with nothing staged it only holds the two folders and reads their names. No project (an empty path):
// nothing. A set that cannot be completed gives the message to show: the reader then shows it and reads
// nothing.
ProjectRead settleProject(const QString& projectPath);
// The project folder alone, for a reader of its own files only (a table editor's show): the build that
// writes bin/ and the updater that reads it settle bin/ themselves.
ProjectRead settleProjectFolder(const QString& projectPath);

} // namespace products
