#pragma once
// What a scan finds: the wired slaves and the wireless meters, each with its decoded data records.
#include "crypto/aes.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace mbus {

// What the VIF and VIFEs of a record make of it: value, texts and codes.
struct VifInfo {
    uint16_t type_data = 0;
    int Type_Data_Vife = 0;
    QString Desc_Type_Data;
    double value = 0;
    QString ValueStr;
};

// Upper-case hexadecimal, zero-padded to `digits`, as every scan text shows codes and addresses.
inline QString hexText(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// One data record (EN 13757-3): where its fields lie in the telegram it came in; the values and
// texts are read from there when asked. The list that holds a record holds its telegram: keep the
// list while reading the record. A record with no telegram (a wireless filler) reads as empty.
// What its VIF and VIFEs make of it (type_data, Type_Data_Vife, Desc_Type_Data, value, ValueStr) is
// decoded once, at the first of them read, and kept with the record and its copies: a record is read
// by one thread at a time.
class TVariable_MBus {
public:
    int32_t dato_A() const;  // data bytes 0..3, little-endian
    int32_t dato_B() const;  // data bytes 4..7
    uint8_t dimension() const;  // the data field (DIF bits 0-3)
    uint16_t function_fild() const;
    int64_t storage_number() const;
    uint16_t tarif() const;
    uint16_t device() const;  // the subunit
    uint16_t type_data() const;  // the primary VIF's code; 65535 for none
    uint16_t scale() const { return 0; }
    bool errata() const;
    QString sterror() const;
    int nbyte() const;
    QString descdim() const;
    int numdife() const { return bytes_ ? at_.vif - at_.dif - 1 : 0; }
    int numvife() const { return 0; }
    int vifvalue() const;
    int PrinVIFE() const;
    uint8_t casovif() const;
    int numdato() const { return 0; }
    uint8_t VIF() const;
    QString VIFE() const;
    QString DIF() const;
    QString DIFE() const;
    QString totdati() const;
    QString VIF_ASCII() const;
    QString Description() const { return {}; }
    QString datagiorno() const;  // when its telegram came
    QString tempo() const;
    QString icon() const { return {}; }
    int Type_Data_Vife() const;
    const QString& Desc_Type_Data() const;
    const QString& ValueStr() const;
    const QString& FunctionFieldStr() const;
    QString DataFieldStr() const;
    bool Is_BCD() const;
    double value() const;  // the scaled value behind ValueStr

    // Where the record lies from `bytes`: its DIF, its VIF, its first VIFE and their stored count, its
    // data and their length. The decoder checks that all of it lies inside the telegram.
    struct Place {
        uint16_t dif = 0, vif = 0, vife = 0, data = 0;
        uint8_t nvife = 0, length = 0;
    };
    // Not defaulted: a list's fillers are value-initialised, which would first clear every byte.
    TVariable_MBus() {}
    TVariable_MBus(const uint8_t* bytes, Place at, uint32_t received) : bytes_(bytes), received_(received), at_(at) {}

private:
    // Bounded by the record's own bytes whatever a position says.
    uint8_t byte(int i) const { return i >= at_.dif && i < at_.data + at_.length ? bytes_[i] : 0; }
    uint8_t field() const { return byte(at_.dif) & 0x0F; }
    uint8_t lvar() const { return field() == 13 ? byte(at_.data - 1) : 0; }
    uint8_t dataByte(int i) const { return i < at_.length ? byte(at_.data + i) : 0; }
    std::span<const uint8_t> bytes(int from, int n) const;
    const VifInfo& vifInfo() const;
    struct Extensions {
        int64_t storage = 0;
        uint16_t tariff = 0, subunit = 0;
    };
    Extensions extensions() const;

    const uint8_t* bytes_ = nullptr;
    uint32_t received_ = 0;  // seconds since the epoch
    Place at_;
    mutable std::optional<VifInfo> vif_;

public:
    bool Enable = true;
    bool Real_Wireless_Var = true;
};

// The bytes of a telegram that records were read from, in a chain of the list's telegrams.
struct TelegramBytes {
    std::shared_ptr<const TelegramBytes> previous;
    alignas(16) uint8_t bytes[260];  // a one-byte L field and a module's tail at the most
};

// The records of one slave or meter and the telegrams they were read from.
class RecordList {
public:
    using value_type = TVariable_MBus;
    size_t size() const { return vars_.size(); }
    bool empty() const { return vars_.empty(); }
    TVariable_MBus& operator[](size_t i) { return vars_[i]; }
    const TVariable_MBus& operator[](size_t i) const { return vars_[i]; }
    auto begin() { return vars_.begin(); }
    auto end() { return vars_.end(); }
    auto begin() const { return vars_.begin(); }
    auto end() const { return vars_.end(); }
    void clear()
    {
        vars_.clear();
        telegrams_.reset();
    }
    void resize(size_t n) { vars_.resize(n); }
    void reserve(size_t n) { vars_.reserve(n); }
    template <class... A>
    TVariable_MBus& emplace_back(A&&... a)
    {
        return vars_.emplace_back(std::forward<A>(a)...);
    }
    void push_back(const TVariable_MBus& v) { vars_.push_back(v); }
    // `n` variables that are no real records (a wireless telegram's fillers).
    void appendFillers(size_t n)
    {
        vars_.reserve(vars_.size() + n);
        // One by one: filling them from one copy measured several times slower.
        for (size_t i = 0; i < n; ++i) vars_.emplace_back().Real_Wireless_Var = false;
    }

    // A copy of a telegram's bytes (at most those of TelegramBytes) for the records added next; it
    // stays as long as the list or a copy of it.
    const uint8_t* hold(std::span<const uint8_t> telegram);

private:
    std::vector<TVariable_MBus> vars_;
    std::shared_ptr<const TelegramBytes> telegrams_;  // the newest first
};

// One wired slave, its records over all its telegrams in the order received; the texts of its
// header are made when asked.
struct TSlave_MBus {
    TSlave_MBus() = default;
    // From a frame's header. Given, not set after the slave is made: the compiler clears a made slave
    // whole with a slow string store.
    TSlave_MBus(uint16_t primary, uint32_t identification, int manufacturer, int version, int medium, int status)
        : Primary_Addresss(primary), Identification(identification), Manufacture(manufacturer), Version(version),
          Medium(medium), Status(status)
    {
    }

    uint16_t Primary_Addresss = 0;
    uint32_t Identification = 0;  // the secondary address
    int Manufacture = 0;
    int Version = 0;
    int Medium = 0;
    int Status = 0;
    QString description;
    bool Enable = true;  // checked in the scan window's tree
    RecordList List_Var;

    QString Secondary_Addresss() const;
    QString descManufacture() const;
    QString descmedium() const;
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
    RecordList List_Var;

    void Cancel_Var() { List_Var.clear(); }
};

} // namespace mbus
