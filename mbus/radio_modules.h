#pragma once
// What the wireless path says to the gateway and to its radio module: the gateway's text commands,
// and the command lists that set up a Telit module (AT commands) or a RadioCrafts module (single
// bytes and memory writes) and put a meter's key into it. Each list is data the engine walks.
#include "crypto/aes.h"
#include "mbus/result_model.h"

#include <QByteArray>
#include <vector>

namespace mbus {

enum class RadioModule { Telit, RadioCrafts };

namespace gateway {
inline const QByteArray EnableConfiguration = "Velmor_Enable_Configuration_Mode";
inline const QByteArray ConfigurationEnabled = "\n\rConfiguration_Mode Enabled!\n\r";
inline const QByteArray DisableConfiguration = "Velmor_Disable_Configuration_Mode";
inline const QByteArray ConfigurationDisabled = "\n\rConfiguration_Mode Disabled!\n\r";
inline const QByteArray TypeRadioModule = "Velmor_Type_Radio_Module";
inline const QByteArray TelitModule = "\n\rTELIT\n\r";
inline const QByteArray RadioCraftsModule = "\n\rRADIOCRAFTS\n\r";
} // namespace gateway

// Radio mode codes as the scan window passes them.
inline constexpr int kModeS = 1, kModeT = 5, kModeC = 11, kModeN1 = 15, kModeN2 = 17;
inline constexpr int kRadioCraftsKeys = 64;  // places in the module's key table

// One request and what ends its wait.
struct Exchange {
    enum class Expect {
        Exact,       // exactly `answer`, else the scan ends
        StartsWith,  // an answer beginning with `answer`, else the scan ends
        Block257,    // 257 bytes ending with `answer`, else the scan ends
        Any,         // any answer or the time-out goes on
        Nothing,     // sent, nothing awaited
    };
    QByteArray request;
    Expect expect = Expect::Exact;
    QByteArray answer;
    uint32_t extraMs = 1000;  // added to the gateway's time-out (10000 ms on a remote scan, else 0)
    bool secret = false;      // the request carries key bytes
};
using Script = std::vector<Exchange>;

bool answered(const Exchange& e, const QByteArray& answer);
// Clears bytes in their buffer itself, for every copy that shares it: clearing through data()
// would detach, clear a fresh copy and leave the shared buffer to be freed as it was.
void wipe(QByteArray& bytes);
// Clears the requests of a script that carry a key.
void wipe(Script& script);

Script Telit_Config(int mode, int channel);
Script Telit_Key(const TSlave_wMBus& meter, const crypto::Key& key);

QByteArray Make_Req_RadioCrafts_Config(int mode);
QByteArray Make_Req_RadioCrafts_Empty_Address();
QByteArray Make_Req_RadioCrafts_Meter_Address(const TSlave_wMBus& meter);
QByteArray Make_Req_RadioCrafts_Key(const crypto::Key& key);
Script RadioCrafts_Config(int mode);
Script RadioCrafts_Key(int position, const TSlave_wMBus& meter, const crypto::Key& key);

} // namespace mbus
