#pragma once
// The update job: which device, which ports, which product IDs, which image operations.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace updater {

inline const QString kDefaultTitle = QStringLiteral("Velmor - Ferrolift Tool");
inline const QString kJobFileName = QStringLiteral("Ferrolift.xml");

// One image operation, with the defaults of a new operation.
struct TOperation {
    std::vector<int32_t> Protections_Enabled;  // empty: every product ID
    bool GoToBoot_Before = false;
    bool GoToApp_Before = false;
    QString IP_Address;  // empty: the job's IP_Address_Dev
    uint16_t Port = 2007;
    uint16_t Port_Sec = 0;
    bool Erase_Memory = false;
    QString FileName_Bank;
    int64_t StartAddress_Bank = 0;
    uint8_t Memory_Type = 0;
    uint8_t Bank_Type = 1;  // 1 firmware, anything else project
    bool ReadBack = false;
    bool Write_CSS = false;
    int32_t Address_CSS = 0;
    uint8_t Command_CSS = 0;
    bool Write_Internal_Data = false;
    int32_t WID_Address = 0;
    uint8_t WID_Command = 0;
    std::vector<uint8_t> WID_Data;
    bool STM_Sector_Loaded = false;  // run-time state of the sector path
    int32_t STM_DimFileToWrite = 0;  // run-time: image size
    bool GoToApp_After = false;
    bool Expansion = false;
    bool Expansion_GoToBoot = false;
    bool Expansion_GoToRun = false;
    int32_t Add_Expansion = -1;
};

using OperationList = std::vector<TOperation>;

struct Job {
    int32_t Version = 0;
    QString Title = kDefaultTitle;
    QString IP_Address_Dev;
    bool Board_IO = false;
    uint16_t Application_Port = 10000;
    uint16_t Boot_Port = 2007;
    uint16_t Boot_Port_Sec = 0;
    int32_t Address_Protection = 0x78000;
    int32_t Address_Protection_Sec = -1;
    QString IP_Address_Dev_After_Start;
    bool IO_Disable_Erase_7A00 = false;
    bool Read_Back_PLC_Bank = false;
    QString FileName_Read_Back_PLC_Bank;
    QString Control_FileName_Read_Back_PLC_Bank;
    bool Check_Peer_IP_Address_in_Receive = false;
    std::vector<int32_t> Protections;
    bool Change_Parameters_In_Struct_2k = false;

    int32_t Address_Protection_ESP32 = 0;
    int32_t Address_Protection_STM32 = 0;
    int32_t Address_Protection_IMXRT = 0;
    bool ESP32_Enabled = false;
    bool STM32_Enabled = false;
    bool IMXRT_Enabled = false;
    bool Any_Expansion = false;
    bool Control_File_Pending = false;

    // Values the parameter-change job puts into the device's parameter structure.
    uint8_t Change_IP[4] = {192, 168, 2, 205};
    uint8_t Change_SM[4] = {255, 255, 255, 0};
    uint8_t Change_GAT[4] = {255, 255, 255, 255};
    uint16_t Change_TCP_Port = 502;
    uint16_t Change_UDP_Port = 502;

    OperationList Ope_List;
    OperationList Ope_List_ESP32;
    OperationList Ope_List_STM32;
    OperationList Ope_List_IMXRT;

    // Run-time: the operations' images as one read of their sets gave them (readImages), by
    // FileName_Bank; none for a file that could not be opened. A file missing here lay in a set that
    // could not be read whole.
    std::map<QString, std::optional<QByteArray>> Images;
};

struct JobRead {
    enum Status { Ok, Missing, Failed };
    Status status = Ok;
    QString error;  // why the reading failed
    Job job;
};

// The first argument when there is one, else Ferrolift.xml in the program's folder.
QString jobPath(const QStringList& argumentsAfterProgram, const QString& programFolder);

// Strict reader: a missing mandatory key or malformed XML fails the whole reading.
JobRead Read_Star_XML(const QString& path);
JobRead readJobText(const QByteArray& xml);

// "5, 0x10" -> {5, 16}; a comma at the start of the remaining text ends the splitting.
std::vector<int32_t> Convert_Protection(const QString& text);
// "0x1F, 300, 7" -> {31, 7}.
std::vector<uint8_t> WID_Convert_in_Bytes(const QString& text);

} // namespace updater
