/*
 * Builds the text of a PROFIBUS GSD file line by line and hands it over to be written. The calls
 * go in this order: gsdLengths takes the two data lengths from ParGen.xml, gsdLengthsRefused
 * checks them, and Write_GSD_File lets gsdDocument build the whole text. Both lengths are split
 * into modules of at most 64 bytes; the two module counts worked out from them drive the module
 * list, the slot list and Max_Module, so these agree. No state is kept between calls.
 */
#include "descriptions/gsd_writer.h"

#include "products/products.h"
#include "tables/pargen_file.h"
#include "tables/pargen_keys.h"

#include <QStringList>

namespace descriptions {

namespace {

// What differs between the two products' files.
struct GsdText {
    const char* title;     // the header's framed title line
    // Printed twice: on the header's Function line and again in Info_Text, after the vendor name.
    const char* function;  // "PROFINET / PROFIBUS Slave - Converter"
};

// Serves each product that is not the SNMP agent.
const GsdText kDefault{";********************* PROFINET / PROFIBUS Slave - Converter ************************",
                       "PROFINET / PROFIBUS Slave - Converter"};
const GsdText kSnmp{";******************** PROFIBUS Slave / SNMP Agent - Converter ***********************",
                    "PROFIBUS Slave / SNMP Agent - Converter"};

// ";*", the text, blanks to the 84th character, "*".
QString framed(const QString& text) { return QStringLiteral(";*") + text.leftJustified(82, u' ') + u'*'; }
// One character longer than its argument because of the leading semicolon: rule(84) is 85 wide and
// lines up with a heading of width 85.
QString rule(int equals) { return u';' + QString(equals, u'='); }
// The width counts the whole line, semicolon included, unlike in rule. leftJustified only pads
// here, so a name too long for the width stays whole.
QString heading(const char* name, int width)
{
    const QString start = QStringLiteral(";==== ") + QLatin1String(name) + u' ';
    return start.leftJustified(width, u'=');
}
// Keeps the low byte only, so there are exactly two digits: 35 gives 23 and 5 gives 05.
QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// Rounds up to whole modules: 64 bytes give 1, 65 give 2, and the limit of 244 gives (244 + 63) /
// 64 = 4.
int modules(int32_t length) { return length > 0 ? (length + 63) / 64 : 0; }

// Appends three lines per module: the Module line, its reference number and EndModule. `first` is
// the number of the first module, so a second call can go on counting where the first one stopped.
void addModules(QStringList& out, const char* kind, const char* code, int32_t length, int first)
{
    const int n = modules(length);
    for (int i = 0; i < n; ++i) {
        const int k = first + i;
        // The code is the length less one, so 0x3F stands for a full 64 bytes. The last module
        // takes the rest: 100 bytes give 0x3F, then 100 - 64 - 1 = 35, written as 0x23.
        const int lengthCode = i + 1 < n ? 0x3F : length - 64 * (n - 1) - 1;
        // Each arg call fills the lowest place markers still open, so the calls have to follow the
        // order %1 to %5.
        out << QStringLiteral("Module=\"%1  (PORT%2)    \" 0x%3,0x%4,0x00,0x%5")
                   .arg(QLatin1String(kind)).arg(k).arg(QLatin1String(code), hex2(lengthCode), hex2(k))
            << QString::number(k) << QStringLiteral("EndModule");
    }
}

void add(QStringList& out, std::initializer_list<const char*> lines)
{
    for (const char* l : lines) out << QString::fromLatin1(l);
}

} // namespace

// The settings are macros fixed at compile time. The braces fill GsdMaker by position, so this
// order has to match its fields.
GsdMaker GsdMaker::build()
{
    return {QStringLiteral(MEKANOR_GSD_VENDOR_NAME), QStringLiteral(MEKANOR_GSD_COMPANY), QStringLiteral(MEKANOR_GSD_STREET),
            QStringLiteral(MEKANOR_GSD_TOWN), QStringLiteral(MEKANOR_GSD_REGION), QStringLiteral(MEKANOR_GSD_PHONE),
            QStringLiteral(MEKANOR_GSD_FAX), QStringLiteral(MEKANOR_GSD_EMAIL), uint16_t(MEKANOR_GSD_IDENT),
            uint16_t(MEKANOR_GSD_IDENT_SNMP)};
}

GsdLengths gsdLengths(int productIndex, const QString& parGenPath)
{
    const auto parGen = tables::ParGenFile::load(parGenPath);
    // Tested before the keys are read, so that an unreadable file is reported instead of passing
    // for lengths.
    if (parGen.failed()) throw DescriptionError(QStringLiteral("ParGen.xml cannot be read: %1").arg(parGen.result.message));
    const int32_t nbIn = parGen.integer(tables::pargen::profibus_slave::gsd::NB_IN);
    const int32_t nbOut = parGen.integer(tables::pargen::profibus_slave::gsd::NB_OUT);
    // With NB_IN 100 and NB_OUT 20, the SNMP agent gets input 20 and output 100; other products
    // get input 100 and output 20.
    if (products::isSnmpAgent(productIndex)) return {nbOut, nbIn};
    return {nbIn, nbOut};
}

std::optional<QString> gsdLengthsRefused(const GsdLengths& l)
{
    // Zero passes, even both ways at once; 244 passes and 245 does not.
    const auto outside = [](int32_t n) { return n < 0 || n > kMaxDpLength; };
    if (!outside(l.input) && !outside(l.output)) return std::nullopt;
    return QStringLiteral("Error! The PROFIBUS input and output lengths must each be between 0 and %1 bytes "
                          "(input %2, output %3)")
        .arg(kMaxDpLength).arg(l.input).arg(l.output);
}

QString gsdFileName(const QString& chosen)
{
    // An ending is added but not replaced: plant.GSD stays as it is, and plant.txt becomes
    // plant.txt.gsd.
    return chosen.endsWith(QLatin1String(".gsd"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".gsd");
}

// Collects the lines in file order and joins them at the end. The lengths are used as given, so
// they have to pass gsdLengthsRefused beforehand.
QByteArray gsdDocument(int productIndex, const GsdLengths& len, const GsdMaker& maker)
{
    const bool snmp = products::isSnmpAgent(productIndex);
    const GsdText& text = snmp ? kSnmp : kDefault;
    const products::ProductRow* row = products::findProduct(productIndex);
    // An index without a product row gives an empty model name; the file is still built.
    const QString model = QString::fromLatin1(row ? row->Device_Code : "");
    const QString blankFrame = framed(QString());
    const QString starRule = u';' + QString(84, u'*');
    // 85 characters wide, like starRule and a framed line, so the header's box closes evenly on
    // the right.
    const QString frameRule = QStringLiteral(";* ") + QString(80, u'=') + QStringLiteral(" *");
    const QString pad(11, u' ');
    const int nDI = modules(len.input);
    const int nDO = modules(len.output);

    QStringList out;
    out << QStringLiteral(";") << QString::fromLatin1(text.title) << frameRule << blankFrame
        << framed(QStringLiteral(" Vendor:   ") + maker.company) << framed(pad + maker.street) << framed(pad + maker.town)
        << framed(pad + maker.region) << framed(pad + QStringLiteral("Tel. : ") + maker.phone)
        << framed(pad + QStringLiteral("FAX. : ") + maker.fax) << framed(pad + QStringLiteral("eMail: ") + maker.email)
        << blankFrame << frameRule << blankFrame
        << framed(QStringLiteral(" Function:       ") + QLatin1String(text.function)) << blankFrame << blankFrame
        << framed(QStringLiteral(" Order Number : ") + model + QStringLiteral("-A1")) << blankFrame << blankFrame
        << starRule << QString() << QString();
    // The keyword that starts the GSD data; the lines above it are comments, marked by their
    // semicolon.
    out << QStringLiteral("#Profibus_DP") << QString() << QString();

    out << rule(84) << heading("Prm-Text-Def-List", 85) << rule(84) << QString();
    // The parameters below refer to these texts by number through Prm_Text_Ref: the two alarms use
    // 1, the counter mode 2 and the timebase 3, where value 1 shows as 10 and value 5 as 50.
    add(out, {"PrmText=1", "Text(0)=\"disable\"", "Text(1)=\"enable\"", "EndPrmText", "", "PrmText  = 2",
              "Text(0)  = \"clock up\"", "Text(1)  = \"clock down\"", "EndPrmText", "", "PrmText  = 3",
              "Text(1)  = \"10\"", "Text(2)  = \"20\"", "Text(3)  = \"30\"", "Text(4)  = \"40\"", "Text(5)  = \"50\"",
              "EndPrmText", "", ""});

    out << rule(85) << heading("Ext-User-Prm-Data-Def-List", 86) << rule(85) << QString();
    // The type line gives the default and then the allowed range: "Unsigned8 1 1-5" starts at 1
    // and takes 1 to 5.
    add(out, {"ExtUserPrmData=1 \"[SlotNumber]\"", "Unsigned8 0 0-32", "EndExtUserPrmData", "",
              "ExtUserPrmData=2 \"Diagnostic Alarm\"", "Bit(0) 0 0-1", "Prm_Text_Ref=1", "EndExtUserPrmData", "",
              "ExtUserPrmData=3 \"Process Alarm\"", "Bit(1) 0 0-1", "Prm_Text_Ref=1", "EndExtUserPrmData", "",
              "ExtUserPrmData=4 \"Counter mode\"", "Unsigned8 0 0-1", "Prm_Text_Ref=2", "EndExtUserPrmData", "",
              "ExtUserPrmData=5 \"Counter timebase (ms)\"", "Unsigned8 1 1-5", "Prm_Text_Ref=3", "EndExtUserPrmData", "",
              "ExtUserPrmData=6 \"Counter high-limit\"", "Unsigned16 65535 0-65535", "EndExtUserPrmData", "",
              "ExtUserPrmData=7 \"Counter low-limit\"", "Unsigned16 0 0-65535", "EndExtUserPrmData", "", ""});

    out << rule(85) << heading("General DP Keywords", 86) << rule(85) << QString();
    // toUpper applies to the digits alone, so the 0x prefix stays in lower case.
    out << QStringLiteral("GSD_Revision = 5") << QStringLiteral("Vendor_Name = \"%1\"").arg(maker.vendorName)
        << QStringLiteral("Model_Name = \"%1\"").arg(model) << QStringLiteral("Revision = \"1.00\"")
        << QStringLiteral("Ident_Number = 0x")
               + QStringLiteral("%1").arg(snmp ? maker.identNumberSnmp : maker.identNumber, 4, 16, QLatin1Char('0')).toUpper();
    add(out, {"Protocol_Ident = 0", "Station_Type = 0", "FMS_supp = 0", "Hardware_Release = \"V1.00\"",
              "Software_Release = \"V1.00\"", "Redundancy = 0", "Repeater_Ctrl_Sig = 2", "24V_Pins = 0", "", ""});

    out << rule(78) << heading("Supported baudrates", 79) << rule(78) << QString();
    add(out, {"9.6_supp = 1", "19.2_supp = 1", "45.45_supp = 1", "93.75_supp = 1", "187.5_supp = 1", "500_supp = 1",
              "1.5M_supp = 1", "3M_supp = 1", "6M_supp = 1", "12M_supp = 1", "", "MaxTsdr_9.6=15", "MaxTsdr_19.2=15",
              "MaxTsdr_45.45=15", "MaxTsdr_93.75=15", "MaxTsdr_187.5=15", "MaxTsdr_500=15", "MaxTsdr_1.5M=20",
              "MaxTsdr_3M=35", "MaxTsdr_6M=50", "MaxTsdr_12M=95", "", ""});

    out << rule(78) << heading("Slave specific values", 79) << rule(78) << QString();
    out << QStringLiteral("OrderNumber=\"%1\"").arg(model)
        << QStringLiteral("Slave_Family = 9@%1@%2").arg(maker.vendorName, model)
        << QStringLiteral("Implementation_Type = \"VPC3+\"")
        << QStringLiteral("Info_Text=\"%1: %2\"").arg(maker.vendorName, QLatin1String(text.function));
    add(out, {"Bitmap_Device = \"DPV0_1N\"", "Bitmap_SF=\"DPV0_1S\"", "", "Freeze_Mode_supp=1", "Sync_Mode_supp=1",
              "Fail_Safe=1", "Auto_Baud_supp=1", "Set_Slave_Add_supp=0", "", "Min_Slave_Intervall=6", "",
              "Modular_Station=1"});
    // Input 100 and output 20 give 2 + 1 = 3 modules and a Max_Data_Len of 120.
    out << QStringLiteral("Max_Module=%1").arg(nDI + nDO) << QStringLiteral("Modul_Offset=1")
        << QStringLiteral("Max_Input_Len=%1").arg(len.input) << QStringLiteral("Max_Output_Len=%1").arg(len.output)
        << QStringLiteral("Max_Data_Len=%1").arg(len.input + len.output);
    add(out, {"Max_Diag_Data_Len=15", "", "WD_Base_1ms_supp = 1", "Publisher_supp = 1", ""});

    out << rule(78) << heading("User-Prm-Data", 79) << rule(78) << QString();
    add(out, {"Max_User_Prm_Data_Len = 12", "Ext_User_Prm_Data_Const(0)= 0x00,0x00,0x00", ""});

    out << rule(78) << heading("Modulstatus", 79) << rule(78) << QString();
    add(out, {"Unit_Diag_Area = 24 - 25", "Value(1)= \"Slot 1: Module error\"", "Value(2)= \"Slot 1: Wrong module\"",
              "Value(3)= \"Slot 1: No module\"", "Unit_Diag_Area_End", "Unit_Diag_Area = 26 - 27",
              "Value(1)= \"Slot 2: Module error\"", "Value(2)= \"Slot 2: Wrong module\"",
              "Value(3)= \"Slot 2: No module\"", "Unit_Diag_Area_End", "", ""});

    out << rule(78) << heading("Module-Definition-List", 79) << rule(78) << QString();
    // Inputs are numbered from 1 and outputs go on at nDI + 1, so no reference number occurs twice
    // and the numbers run without a gap.
    addModules(out, "DI", "42", len.input, 1);
    addModules(out, "DO", "82", len.output, nDI + 1);
    out << QString() << QString() << QString();

    out << QStringLiteral("SlotDefinition");
    // Slot s has module s as its default and its only choice, so this range must match the module
    // numbers above. The single arg call fills all three %1 markers.
    for (int s = 1; s <= nDI + nDO; ++s) out << QStringLiteral("Slot(%1) = \"Slot %1\" %1 %1").arg(s);
    out << QStringLiteral("EndSlotDefinition") << QString() << QString() << QString() << QString();

    QByteArray bytes;
    // Each line gets its CR LF here, the last one included, so the texts above carry none.
    for (const QString& line : out) bytes += line.toLatin1() + "\r\n";
    return bytes;
}

void Write_GSD_File(const QString& FileName, int productIndex, const GsdLengths& lengths, const GsdMaker& maker)
{
    writeDescriptionFile(FileName, gsdDocument(productIndex, lengths, maker));
}

} // namespace descriptions
