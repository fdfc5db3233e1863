// The GSDML document, checked line by line against the file worked out by hand for product 3004.
#include "descriptions/gsdml_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace descriptions;

namespace {

// The number reaches the document as VendorID="0x01A2" in the expected DeviceIdentity line, so
// changing it here means changing that line of the table too.
const GsdmlVendor kVendor{0x01A2, QStringLiteral("Velmor"), QStringLiteral("Velmor")};

// Product 3004 with no ParGen.xml: Modbus master lengths 512 / 512, station "SERIAL", the OEM's name,
// the four data-item texts, AllowedInSlots, the short reduction ratio; and what the GSDML schema asks
// beyond the original template: no IOPS/IOCS lengths, no SupportedMibs, MayIssueProcessAlarm, the
// ports' MAU type list. Indentation carries no meaning, so lines are compared without their leading tabs.
const char* const k3004[] = {
    R"(<?xml version="1.0" encoding="iso-8859-1"?>)",
    R"(<!-- A fieldbus integration example. -->)",
    R"(<ISO15745Profile xmlns="http://www.profibus.com/GSDML/2003/11/DeviceProfile" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.profibus.com/GSDML/2003/11/DeviceProfile ..\xsd\GSDML-DeviceProfile-v2.31.xsd">)",
    R"(<ProfileHeader>)",
    R"(<ProfileIdentification>PROFINET Device Profile</ProfileIdentification>)",
    R"(<ProfileRevision>1.00</ProfileRevision>)",
    R"(<ProfileName>Device Profile for PROFINET Devices</ProfileName>)",
    R"(<ProfileSource>PROFIBUS Nutzerorganisation e. V. (PNO)</ProfileSource>)",
    R"(<ProfileClassID>Device</ProfileClassID>)",
    R"(<ISO15745Reference>)",
    R"(<ISO15745Part>4</ISO15745Part>)",
    R"(<ISO15745Edition>1</ISO15745Edition>)",
    R"(<ProfileTechnology>GSDML</ProfileTechnology>)",
    R"(</ISO15745Reference>)",
    R"(</ProfileHeader>)",
    R"(<ProfileBody>)",
    R"(<DeviceIdentity VendorID="0x01A2" DeviceID="0x0078">)",
    R"(<InfoText TextId="IDT_INFO_Device"/>)",
    R"(<VendorName Value="Solvanta"/>)",
    R"(</DeviceIdentity>)",
    R"(<DeviceFunction>)",
    R"(<Family MainFamily="Gateway" ProductFamily="GX48805"/>)",
    R"(</DeviceFunction>)",
    R"(<ApplicationProcess>)",
    R"(<DeviceAccessPointList>)",
    R"(<DeviceAccessPointItem PNIO_Version="V2.3" RequiredSchemaVersion="V2.25" ID="IDD_1" PhysicalSlots="0..4" ModuleIdentNumber="0x00000001" MinDeviceInterval="64" ImplementationType="SERIAL" DNS_CompatibleName="SERIAL" FixedInSlots="0" ObjectUUID_LocalIndex="1" MultipleWriteSupported="true" MaxSupportedRecordSize="8192" ParameterizationSpeedupSupported="true" PowerOnToCommReady="350" DeviceAccessSupported="true" SharedDeviceSupported="true" CheckDeviceID_Allowed="false" NameOfStationNotTransferable="true">)",
    R"(<ModuleInfo>)",
    R"(<Name TextId="IDT_NAME_DAP1"/>)",
    R"(<InfoText TextId="IDT_INFO_DAP1"/>)",
    R"(<VendorName Value="Solvanta"/>)",
    R"(<OrderNumber Value="GX48805-A1"/>)",
    R"(</ModuleInfo>)",
    R"(<SubslotList>)",
    R"(<SubslotItem SubslotNumber="1" TextId="IDT_SUBSLOT_1"/>)",
    R"(<SubslotItem SubslotNumber="32768" TextId="IDT_SUBSLOT_Interface"/>)",
    R"(<SubslotItem SubslotNumber="32769" TextId="IDT_SUBSLOT_Port1"/>)",
    R"(<SubslotItem SubslotNumber="32770" TextId="IDT_SUBSLOT_Port2"/>)",
    R"(</SubslotList>)",
    R"(<IOConfigData MaxInputLength="1440" MaxOutputLength="1440" MaxDataLength="2880"/>)",
    R"(<UseableModules>)",
    R"(<ModuleItemRef ModuleItemTarget="IDM_1" AllowedInSlots="1"/>)",
    R"(</UseableModules>)",
    R"(<VirtualSubmoduleList>)",
    R"(<VirtualSubmoduleItem ID="IDS_V1" SubmoduleIdentNumber="0x00000000" MayIssueProcessAlarm="false">)",
    R"(<IOData/>)",
    R"(<ModuleInfo>)",
    R"(<Name TextId="IDT_NAME_VS1"/>)",
    R"(<InfoText TextId="IDT_INFO_VS1"/>)",
    R"(</ModuleInfo>)",
    R"(</VirtualSubmoduleItem>)",
    R"(</VirtualSubmoduleList>)",
    R"(<SystemDefinedSubmoduleList>)",
    R"(<InterfaceSubmoduleItem ID="IDS_I" SubmoduleIdentNumber="0x00000001" SubslotNumber="32768" TextId="IDT_NAME_IS" SupportedRT_Classes="RT_CLASS_1" SupportedProtocols="SNMP;LLDP">)",
    R"(<ApplicationRelations NumberOfAR="2">)",
    R"(<TimingProperties SendClock="32" ReductionRatio="1 2 4 8 16 32"/>)",
    R"(</ApplicationRelations>)",
    R"(</InterfaceSubmoduleItem>)",
    R"(<PortSubmoduleItem ID="IDS_P1" SubmoduleIdentNumber="0x00000002" SubslotNumber="32769" TextId="IDT_NAME_PS1" MaxPortRxDelay="350" MaxPortTxDelay="160">)",
    R"(<MAUTypeList><MAUTypeItem Value="16"/></MAUTypeList>)",
    R"(</PortSubmoduleItem>)",
    R"(<PortSubmoduleItem ID="IDS_P2" SubmoduleIdentNumber="0x00000002" SubslotNumber="32770" TextId="IDT_NAME_PS2" MaxPortRxDelay="350" MaxPortTxDelay="160">)",
    R"(<MAUTypeList><MAUTypeItem Value="16"/></MAUTypeList>)",
    R"(</PortSubmoduleItem>)",
    R"(</SystemDefinedSubmoduleList>)",
    R"(<!-- This element tells the engineering tool that the DAP supports fieldbus integration (slot clusters). -->)",
    R"(<!-- <FieldbusIntegrationSlots MaxSupported="127" Range="100..9999"/-->)",
    R"(</DeviceAccessPointItem>)",
    R"(</DeviceAccessPointList>)",
    R"(<ModuleList>)",
    R"(<!-- The "normal" module carrying the FAP. -->)",
    R"(<ModuleItem ID="IDM_1" ModuleIdentNumber="0x00000002">)",
    R"(<ModuleInfo>)",
    R"(<Name TextId="IDT_NAME_M1"/>)",
    R"(<InfoText TextId="IDT_INFO_M1"/>)",
    R"(<OrderNumber Value="12345-0040-M"/>)",
    R"(</ModuleInfo>)",
    R"(<VirtualSubmoduleList>)",
    R"(<VirtualSubmoduleItem ID="IDM_1" SubmoduleIdentNumber="0x00000001" MayIssueProcessAlarm="false">)",
    R"(<IOData>)",
    R"(<Input><DataItem DataType="OctetString" Length="512" TextId="IDT_Input"/></Input>)",
    R"(<Output><DataItem DataType="OctetString" Length="512" TextId="IDT_Output"/></Output>)",
    R"(</IOData>)",
    R"(<RecordDataList>)",
    R"(<ParameterRecordDataItem Index="128" Length="2">)",
    R"(<Name TextId="IDT_NAME_M1_IDT_REF_channel"/>)",
    R"(<Const ByteOffset="0" Data="0x00,0x00"/>)",
    R"(<Ref TextId="IDT_REF_reaction_to_cpu_stop" Visible="true" DataType="BitArea" ByteOffset="0" BitOffset="0" BitLength="2" DefaultValue="2" AllowedValues="0..2" ValueItemTarget="IDV_reaction_to_cpu_stop" ID="IDT_REF_reaction_to_cpu_stop"/>)",
    "",
    R"(<MenuList>)",
    R"(<MenuItem ID="IDT_NAME_M1_IDT_REF_channel">)",
    R"(<Name TextId="IDT_NAME_M1_IDT_REF_channel"/>)",
    R"(<MenuRef MenuTarget="IDT_NAME_M1_Base_Parameters"/>)",
    R"(</MenuItem>)",
    R"(<MenuItem ID="IDT_NAME_M1_Base_Parameters">)",
    R"(<Name TextId="IDT_NAME_M1_Base_Parameters"/>)",
    R"(<ParameterRef ParameterTarget="IDT_REF_reaction_to_cpu_stop"/>)",
    R"(</MenuItem>)",
    R"(</MenuList>)",
    R"(</ParameterRecordDataItem>)",
    R"(</RecordDataList>)",
    R"(<ModuleInfo>)",
    R"(<Name TextId="IDT_NAME_M1"/>)",
    R"(<InfoText TextId="IDT_INFO_M1"/>)",
    R"(</ModuleInfo>)",
    R"(</VirtualSubmoduleItem>)",
    R"(</VirtualSubmoduleList>)",
    R"(</ModuleItem>)",
    R"(</ModuleList>)",
    R"(<ValueList>)",
    R"(<ValueItem ID="IDV_reaction_to_cpu_stop">)",
    R"(<Assignments>)",
    R"(<Assign TextId="IDT_ASSIGN_do_set_substitude_values" Content="0"/>)",
    R"(<Assign TextId="IDT_ASSIGN_do_values_will_hold" Content="1"/>)",
    R"(<Assign TextId="IDT_ASSIGN_do_continue_counting" Content="2"/>)",
    R"(</Assignments>)",
    R"(</ValueItem>)",
    R"(</ValueList>)",
    R"(<CategoryList>)",
    R"(<CategoryItem ID="IDC_DI" TextId="IDT_CATEGORY_DI">)",
    R"(<InfoText TextId="IDT_INFO_DI"/>)",
    R"(</CategoryItem>)",
    R"(<CategoryItem ID="IDC_DO" TextId="IDT_CATEGORY_DO">)",
    R"(<InfoText TextId="IDT_INFO_DO"/>)",
    R"(</CategoryItem>)",
    R"(</CategoryList>)",
    R"(<ExternalTextList>)",
    R"(<PrimaryLanguage>)",
    R"(<Text TextId="IDT_INFO_Device" Value="Solvanta Gateways"/>)",
    R"(<Text TextId="IDT_NAME_DAP1" Value="Serial"/>)",
    R"(<Text TextId="IDT_INFO_DAP1" Value="Profinet MODBUS Master Adapter"/>)",
    R"(<Text TextId="IDT_SUBSLOT_1" Value="Subslot 1"/>)",
    R"(<Text TextId="IDT_SUBSLOT_Interface" Value="Interface"/>)",
    R"(<Text TextId="IDT_SUBSLOT_Port1" Value="Port 1"/>)",
    R"(<Text TextId="IDT_SUBSLOT_Port2" Value="Port 2"/>)",
    R"(<Text TextId="IDT_RECORD_NAME_Head" Value="Parameters of head module"/>)",
    R"(<Text TextId="IDT_REF_Power" Value="Percent power"/>)",
    R"(<Text TextId="IDT_NAME_VS1" Value="Submodule V1"/>)",
    R"(<Text TextId="IDT_INFO_VS1" Value="Description of submodule V1"/>)",
    R"(<Text TextId="IDT_NAME_IS" Value="I"/>)",
    R"(<Text TextId="IDT_NAME_PS1" Value="P1"/>)",
    R"(<Text TextId="IDT_NAME_PS2" Value="P2"/>)",
    R"(<Text TextId="IDT_NAME_M1" Value="Module"/>)",
    R"(<Text TextId="IDT_INFO_M1" Value="dispositivo MODBUS"/>)",
    R"(<Text TextId="IDT_NAME_FAP" Value="FAP for MODBUS"/>)",
    R"(<Text TextId="IDT_INFO_FAP" Value="Description of FAP for MODBUS"/>)",
    R"(<Text TextId="IDT_RECORD_NAME_SlotCluster" Value="Parameters of the FAP"/>)",
    R"(<Text TextId="IDT_REF_SlotClusterBegin" Value="Beginning of slot cluster"/>)",
    R"(<Text TextId="IDT_NAME_M_PB1" Value="PROFIBUS slave"/>)",
    R"(<Text TextId="IDT_INFO_M_PB1" Value="Description of MODBUS master"/>)",
    R"(<Text TextId="IDT_NAME_S_PB1" Value="Module of a MODBUS master"/>)",
    R"(<Text TextId="IDT_INFO_S_PB1" Value="Description of module of a MODBUS master"/>)",
    R"(<Text TextId="IDT_PB_Input" Value="Digital input MODBUS master"/>)",
    R"(<Text TextId="IDT_PB_InputBit0" Value="Digital input bit MODBUS master"/>)",
    R"(<Text TextId="IDT_NAME_S1" Value="Submodule 1"/>)",
    R"(<Text TextId="IDT_INFO_S1" Value="Description of submodule 1"/>)",
    R"(<Text TextId="IDT_Input" Value="Input byte"/>)",
    R"(<Text TextId="IDT_NAME_S2" Value="Submodule 2"/>)",
    R"(<Text TextId="IDT_INFO_S2" Value="Description of submodule 2"/>)",
    R"(<Text TextId="IDT_Output" Value="Output byte"/>)",
    R"(<Text TextId="IDT_CATEGORY_DI" Value="Digital Input"/>)",
    R"(<Text TextId="IDT_INFO_DI" Value="Description of digital input"/>)",
    R"(<Text TextId="IDT_CATEGORY_DO" Value="Digital output"/>)",
    R"(<Text TextId="IDT_INFO_DO" Value="Description of digital output"/>)",
    R"(<Text TextId="IDT_NAME_M1_IDT_REF_channel" Value="Canale x"/>)",
    R"(<Text TextId="IDT_REF_reaction_to_cpu_stop" Value="Reaction to CPU STOP"/>)",
    R"(<Text TextId="IDT_NAME_M1_Base_Parameters" Value="Base Parameters"/>)",
    R"(<Text Value="Output substitute value" TextId="IDT_ASSIGN_do_set_substitude_values"/>)",
    R"(<Text Value="Keep last value" TextId="IDT_ASSIGN_do_values_will_hold"/>)",
    R"(<Text Value="Continue operation" TextId="IDT_ASSIGN_do_continue_counting"/>)",
    R"(</PrimaryLanguage>)",
    R"(</ExternalTextList>)",
    R"(</ApplicationProcess>)",
    R"(</ProfileBody>)",
    R"(</ISO15745Profile>)",
};

// Splits at CR LF (each line must end so) and drops the leading tabs.
QStringList lines(const QByteArray& bytes, QString* fault)
{
    // The caller passes an empty fault text, which is written only when something is wrong. Empty
    // lines are kept, because the expected table holds one and the comparison goes by position.
    QStringList out;
    qsizetype pos = 0;
    // For example "a", CR LF, tab, "b", CR LF is 7 bytes: the first end is at 1 and gives "a", the
    // next search starts at 3, finds 5 and gives "b", and position 7 ends the loop. No empty entry
    // is added after the last line end, as a plain split would do.
    while (pos < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", pos);
        // The rest without a line end is not added to the list, so the count of lines will
        // normally differ as well. Leaving the loop is needed, since there is no position to go on
        // from.
        if (end < 0) {
            *fault = QStringLiteral("last line not ended by CR LF");
            break;
        }
        // The line without its CR LF. When two line ends follow each other, end equals pos and the
        // line is empty.
        const QByteArray line = bytes.mid(pos, end - pos);
        // The search stopped at the first CR LF pair, so a CR or LF still inside the line stands
        // alone: "a", CR, CR, LF leaves "a" and one CR. The loop goes on, and a later fault
        // replaces the text of an earlier one.
        if (line.contains('\n') || line.contains('\r')) *fault = QStringLiteral("a bare CR or LF");
        // Decoded as UTF-8, in line with the byte-order mark at the start of the document. The
        // test turns the text back into UTF-8 for the comparison, so valid characters come through
        // unchanged.
        QString text = QString::fromUtf8(line);
        while (text.startsWith(u'\t')) text.remove(0, 1);
        // Only leading tabs are gone by now. Leading spaces, trailing blanks and tabs within the
        // line stay and would show up as a difference.
        out << text;
        // Past both characters of the line end, so the next search cannot find the same pair
        // again.
        pos = end + 2;
    }
    return out;
}

TEST(GsdmlDocument, Product3004WithoutParGenMatchesTheFileWorkedOutByHand)
{
    // The folder stays empty, so the values in the document come from the reader's defaults, such
    // as the two lengths of 512 and the station name "SERIAL".
    QTemporaryDir dir;
    products::ProjectFiles files;
    files.FileName_ParGen = dir.filePath(QStringLiteral("ParGen.xml"));  // not there
    // Dereferenced without a check, so 3004 must stay a product that gsdmlProduct knows; the
    // reader used in the next line comes from the same entry.
    const GsdmlProduct& p = *gsdmlProduct(3004);
    // The reader turns the project files into values, and gsdmlDocument builds the bytes from the
    // product, those values and the vendor. The test works on the returned bytes, without a file
    // on disk; writeGsdml has its own test below.
    const QByteArray bytes = gsdmlDocument(p, readGsdmlValues(*p.reader, files), kVendor);

    // An ASSERT, because the next step cuts off three bytes on the strength of it. The escape \xBF
    // ends at '<', which is not a hexadecimal digit; a digit or a letter from a to f in that place
    // would be read as part of the escape.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml"));  // byte-order mark, then the declaration
    QString fault;
    // Without the three bytes of the mark, so that the first line compares equal to the plain
    // declaration in the table.
    const QStringList got = lines(bytes.mid(3), &fault);
    // Checked before the count, so that broken line ends are reported as such and not just as a
    // wrong number of lines.
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    // Must stop the test on a mismatch: the loop runs over the lines received and uses the same
    // index in the table, so a longer document would read past the table's end.
    ASSERT_EQ(got.size(), qsizetype(std::size(k3004)));
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), k3004[i]) << "line " << i + 1;
}

TEST(GsdmlDocument, WriteReplacesTheFileAndSkipsProductsWithoutWriter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    // An existing file at the target, so that the writer has to replace it and not just create it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents that are longer than nothing");
    // Closed so that the old text is on disk before the writer takes over the same path.
    old.close();

    // No path is set at all, not even that of ParGen.xml; product 3004 must still get its
    // document.
    products::ProjectFiles files;
    // True means that the product has a writer and the file was written; the product without one
    // gives false further down.
    EXPECT_TRUE(writeGsdml(3004, files, path, kVendor));
    // Opened anew by path after the write, so the check sees the file that is there now and not
    // the handle used for the old one.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old text began with "old", so a file left as it was fails here. Only the start is
    // compared; the content line by line is the task of the test above.
    EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF<?xml version=\"1.0\""));

    // A name of its own, not used before, so that its absence at the end can be put down to the
    // writer.
    const QString other = dir.filePath(QStringLiteral("none.xml"));
    EXPECT_FALSE(writeGsdml(15, files, other, kVendor));  // a CAN / SNMP product has no GSDML file
    // The return value alone would not show a file created and left empty; a skipped product must
    // leave nothing on disk.
    EXPECT_FALSE(QFile::exists(other));
}

} // namespace
