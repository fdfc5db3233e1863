#pragma once
// A wireless M-Bus telegram (EN 13757-4) as the radio module delivers it, without CRCs and with the
// signal strength as its last byte: the meter it comes from, decryption with the meter's key
// (security modes 5 and 7) and its records. Every index is checked against the telegram's length.
#include "crypto/aes.h"
#include "mbus/radio_modules.h"
#include "mbus/result_model.h"

#include <QByteArray>
#include <span>

namespace mbus {

// A datagram is a radio telegram when its length fits the L field as the module sends it.
bool isRadioTelegram(const QByteArray& datagram, RadioModule module);

int Find_Wireless_Slave(const std::vector<TSlave_wMBus>& meters, uint16_t manufacturer, uint32_t address,
                        uint8_t version, uint8_t deviceType);

// Decodes one telegram into `meters`: finds or appends its meter and, unless the decryption of an
// encrypted telegram was refused, replaces the meter's records, time, signal strength and Cripted.
// The meter's index, or -1 for a telegram too short to name a meter.
int Decode_Wireless_Frame(std::vector<TSlave_wMBus>& meters, std::span<const uint8_t> telegram, RadioModule module,
                          crypto::CbcDecryptor& aes, const QDateTime& now);

} // namespace mbus
