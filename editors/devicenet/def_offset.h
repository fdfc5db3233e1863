#pragma once
// Where each byte of every DeviceNet slave lies in the PROFINET data (DNETM_DefOff.xml): the slaves
// of DNETM_Net.xml with an offset text ("None" or a number) and a mnemonic per input and output byte.
#include "settings/pargen_keys.h"
#include "shell/app_state.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace editors::devicenet {

struct TSlave_DN {
    // The texts of DNETM_Net.xml as the slave grid shows them; an ID that is not a slave address is
    // shown and named in messages as it stands.
    QString ID;
    QString NB_IN;
    QString NB_OUT;
    QString Mnemonic;
    int ByteIN = 0;  // 0 when NB_IN is not a number of 0..65535
    int ByteOUT = 0;
    QStringList SL_ByteIN;  // offset texts
    QStringList SL_ByteIN_M;
    QStringList SL_ByteOUT;
    QStringList SL_ByteOUT_M;
};

// The sizes the image takes without ParGen.xml.
inline constexpr int kDefaultMaxBytes = settings::pargen::devicenet_master::NB_IN.missingInBuild;
inline constexpr int kMaxOffsetItems = 65536;

class DefOffset {
public:
    explicit DefOffset(shell::AppState& state) : state_(state) {}

    // Reads the limits and both files anew; a file that cannot be read shows its error box and
    // leaves what it would have given empty.
    void load();
    // "None", then "0" .. max - 1.
    static QStringList offsetItems(int max);
    // The 582 text for an output offset given to two bytes; none when every offset is used once.
    std::optional<QString> Check_Data() const;
    // Check_Data, then the whole file; false (with its box shown) when nothing was written.
    bool save();

    std::vector<TSlave_DN> List_Slaves_DN;
    int MAX_BYTE_IN = kDefaultMaxBytes;
    int MAX_BYTE_OUT = kDefaultMaxBytes;

private:
    void Load_Slave_DN();
    void Load_Offset_Slave_DN();
    shell::AppState& state_;
};

} // namespace editors::devicenet
