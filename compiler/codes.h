#pragma once
// Words stored in the project files turned into the codes the images carry; any other text gives 0.
#include <QStringView>

namespace compiler {

int Data_Type_Code(QStringView text);            // upper-cased, not trimmed
int SNMP_Security_Level_Code(QStringView text);  // trimmed and upper-cased
int SNMP_Auth_Mode_Code(QStringView text);
int SNMP_Priv_Mode_Code(QStringView text);

} // namespace compiler
