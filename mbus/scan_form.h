#pragma once
// What the scan window shows and checks, without widgets: progress lines, tree captions, the
// fields it refuses and the device codes that change its behaviour.
#include "crypto/aes.h"
#include "mbus/result_model.h"
#include "mbus/scan_engine.h"
#include "tables/pargen_keys.h"

#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>

namespace mbus {

// The progress line of an event, or none; `start` and `finish` are the secondary scan's texts.
std::optional<QString> progressLine(const ScanEvent& e, const QString& start, const QString& finish);
inline bool notFoundLine(const QString& line) { return line.contains(QStringLiteral("[NOT FOUND]")); }

// Tree captions: a slave (level 0), a record (level 1) and the record's twelve details (level 2).
QString slaveCaption(const TSlave_MBus& s);
QString recordCaption(const TVariable_MBus& v);
QStringList recordDetails(const TVariable_MBus& v);

// The reset byte: -1 for none, 0..255, or nothing when the text is out of range.
std::optional<int> resetByte(bool ticked, const QString& text);
// A caption's "&&" is one "&" where a label shows it.
inline QString labelText(QString caption) { return caption.replace(QStringLiteral("&&"), QStringLiteral("&")); }

// Every character one of 0 to 9 or A to F.
bool hexDigits(QStringView text);
// The value of a hexadecimal digit (either case), -1 for any other character.
int hexDigitValue(char16_t c);
// A meter key: 0 when it is 32 hexadecimal digits, else the slot of its error.
int keyErrorSlot(QStringView key);
// The key of 16 bytes, two digits each, first pair first (0 for a pair that is not hexadecimal),
// read without a copy of the digits.
crypto::Key keyOf(QStringView key);
// Clears a text that held a key in its buffer itself, whoever else shares it.
void wipe(QString& text);
// The start register: 1 to 65535, or nothing.
std::optional<int> startRegister(const QString& text);
// The first start address (column 1 of the data rows) that is refused: its row, from 1, and slot.
struct RowError {
    int row;
    int slot;
};
std::optional<RowError> startAddressError(const QStringList& addresses);

// Device codes: whether `code` is one of `codes`; those that ask for start registers, those without
// "Save Node Add. Conf.".
bool among(int code, std::initializer_list<int> codes);
bool asksStartRegisters(int code);
bool hidesNodeAddressSave(int code);
// The ParGen.xml keys of the gateway's address, in edit order.
std::span<const tables::pargen::Key, 4> ipKeys(int code);

} // namespace mbus
