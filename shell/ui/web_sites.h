#pragma once
// The maker's and the OEM customer's web addresses: build settings.
#include <QString>

namespace shell {

inline QString makerSite() { return QStringLiteral(MEKANOR_MAKER_SITE); }
inline QString oemSite() { return QStringLiteral(MEKANOR_OEM_SITE); }

} // namespace shell
