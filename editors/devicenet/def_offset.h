#pragma once
// Where each byte of every DeviceNet slave lies in the PROFINET data (DNETM_DefOff.xml): the slaves
// of DNETM_Net.xml with an offset text ("None" or a number) and a mnemonic per input and output byte.
#include "state/app_state.h"
#include "tables/pargen_keys.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace editors::devicenet {

struct TSlave_DN {
    // The numbers of DNETM_Net.xml cut to the widths the device keeps: the ID to 8 bits, the byte
    // counts to 16.
    uint8_t ID = 0;
    uint16_t ByteIN = 0;
    uint16_t ByteOUT = 0;
    // The texts of DNETM_Net.xml as the slave grid shows them.
    QString ID_Text;
    QString NB_IN;
    QString NB_OUT;
    QString Mnemonic;
    QStringList SL_ByteIN;  // offset texts
    QStringList SL_ByteIN_M;
    QStringList SL_ByteOUT;
    QStringList SL_ByteOUT_M;
};

// The sizes the image takes without ParGen.xml.
inline constexpr int kDefaultMaxBytes = tables::pargen::devicenet_master::NB_IN.missingInBuild;
inline constexpr int kMaxOffsetItems = 65536;

class DefOffset {
public:
    explicit DefOffset(state::AppState& state) : state_(state) {}

    // Reads the limits and both files anew. A file that cannot be read, a missing attribute or a
    // count that is no number shows its error box and ends the loading there: the slaves and
    // offsets read before it stay, and after an error in DNETM_Net.xml no offset is read. False
    // after such an error. A set in the project folder that cannot be completed is shown and reads
    // nothing; save then shows it again and writes nothing.
    bool load();
    // The last load read both files whole (or they were missing).
    bool complete() const { return complete_; }
    // The last load's settle could not complete a set: it read nothing.
    bool unsettled() const { return unsettled_.has_value(); }
    // "None", then "0" .. max - 1.
    static QStringList offsetItems(int max);
    // The 582 text for an output offset given to two bytes; none when every offset is used once.
    std::optional<QString> Check_Data() const;
    // Check_Data, then the whole file; after a load that stopped, asks first. False when nothing
    // was written.
    bool save();

    std::vector<TSlave_DN> List_Slaves_DN;
    int MAX_BYTE_IN = kDefaultMaxBytes;
    int MAX_BYTE_OUT = kDefaultMaxBytes;

private:
    // Both throw std::runtime_error with the message of what stopped them.
    void Load_Slave_DN();
    // Writes the offsets over the slaves' lists from the first entry on, counting in `given` (one per
    // slave: in, in mnemonics, out, out mnemonics) what each list took; the rest is the caller's.
    void Load_Offset_Slave_DN(std::vector<std::array<qsizetype, 4>>& given);
    state::AppState& state_;
    bool complete_ = true;
    std::optional<QString> unsettled_;  // what the show's settle could not complete: nothing read or saved
};

} // namespace editors::devicenet
