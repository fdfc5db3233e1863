#pragma once
// What a scan finds: the wired slaves and the wireless meters, each with its decoded data records.
#include "crypto/aes.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace mbus {

// One decoded data record (EN 13757-3): its raw fields, value and texts.
struct TVariable_MBus {
    int32_t dato_A = 0;  // data bytes 0..3, little-endian
    int32_t dato_B = 0;  // data bytes 4..7
    uint8_t dimension = 0;  // the data field (DIF bits 0-3)
    uint16_t function_fild = 0;
    int64_t storage_number = 0;
    uint16_t tarif = 0;
    uint16_t device = 0;  // the subunit
    uint16_t type_data = 0;  // the primary VIF's code; 65535 for none
    uint16_t scale = 0;
    bool errata = false;
    QString sterror;
    int nbyte = 0;
    QString descdim;
    int numdife = 0;
    int numvife = 0;
    int vifvalue = -1;
    int PrinVIFE = 0;
    uint8_t casovif = 0;
    int numdato = 0;
    uint8_t VIF = 0;
    QString VIFE;
    QString DIF;
    QString DIFE;
    QString totdati;
    QString VIF_ASCII;
    QString Description;
    QString datagiorno;
    QString tempo;
    QString icon;
    int Type_Data_Vife = 0;
    QString Desc_Type_Data;
    QString ValueStr;
    QString FunctionFieldStr;
    QString DataFieldStr;
    bool Enable = true;
    bool Real_Wireless_Var = true;
    bool Is_BCD = false;
    double value = 0;  // the scaled value behind ValueStr
};

// One wired slave, its records over all its telegrams in the order received.
struct TSlave_MBus {
    uint16_t Primary_Addresss = 0;
    QString Secondary_Addresss;
    int Manufacture = 0;
    int Version = 0;
    int Medium = 0;
    int Status = 0;
    QString descManufacture;
    QString descmedium;
    QString description;
    bool Enable = true;  // checked in the scan window's tree
    std::vector<TVariable_MBus> List_Var;
};

// One wireless meter: its link-layer and application-layer identity and the records of its last
// readable telegram.
struct TSlave_wMBus {
    uint8_t Message_Type = 0;  // the C field of its first telegram
    uint16_t LLA_Manufacturer = 0;
    QString LLA_Manu_str;
    uint32_t LLA_Address = 0;
    uint8_t LLA_Version = 0;
    uint8_t LLA_DeviceType = 0;
    uint16_t ALA_Manufacturer = 0;
    QString ALA_Manu_str;
    uint32_t ALA_Address = 0;
    uint8_t ALA_Version = 0;
    uint8_t ALA_DeviceType = 0;
    int8_t RSSI = 0;
    QDateTime DateTime;
    bool Cripted = false;
    bool Enable = true;
    bool Enable_Key = false;
    crypto::Key Key;
    int RadioCrafts_Ind_Tab_Decript = -1;  // its place in the RadioCrafts key table, 1 to 64
    std::vector<TVariable_MBus> List_Var;

    void Cancel_Var() { List_Var.clear(); }
};

} // namespace mbus
