#pragma once
// The scan's result as the project's M-Bus network: the selected meters and records into M_Bus.xml,
// each record given its Modbus register, as a new file or added to the existing one.
#include "mbus/result_model.h"

#include <QString>
#include <vector>

namespace mbus {

struct TSaveConfXML {
    bool Append = false;
    int XML_Code_Dev = 11;
    int Mod_Start = 1;
    int Index_Baud = 0;
    int Index_Par = 0;
    int Node_ID_Type = 0;
    int SND_NKE = 0;
    int Reset_App = 0;
    int Cut_After = 3;
    int StartModnode = 0;         // 1: per-node start registers
    std::vector<int> SMN_Array;   // per node, in per-node mode
    bool En_NodeState = false;
    bool En_IdeNum = false;
    QString File_Name;
};

// The "Dim" code of a data field and the registers a record of it takes.
int dimCode(int dataField);
int registers(const TVariable_MBus& v);

// Writes the wired result; false (nothing written) for an empty list. Throws std::runtime_error
// when the file to add to cannot be read or the result cannot be written; the file is then as it was.
bool Save_XML_Conf_Wired(const std::vector<TSlave_MBus>& slaves, const TSaveConfXML& in, bool checkBcd);
// The same for the wireless meters, with their identity and key; filler records are left out.
bool Save_XML_Conf_Wireless(const std::vector<TSlave_wMBus>& meters, const TSaveConfXML& in, bool checkBcd);

} // namespace mbus
