// The scan's result written as M_Bus.xml: registers, attributes per device code, appending.
#include "mbus/result_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using namespace mbus;

TVariable_MBus record(uint8_t dataField, int nbyte = 0)
{
    TVariable_MBus v;
    v.dimension = dataField;
    v.nbyte = nbyte;
    v.Desc_Type_Data = QStringLiteral("Volume m3");
    v.type_data = 2;
    v.function_fild = 1;
    return v;
}

TSlave_MBus slave(int primary, std::vector<TVariable_MBus> vars)
{
    TSlave_MBus s;
    s.Primary_Addresss = uint16_t(primary);
    s.Secondary_Addresss = QString::number(12345600 + primary);
    s.descManufacture = QStringLiteral("KAM");
    s.List_Var = std::move(vars);
    return s;
}

struct Written {
    QTemporaryDir dir;
    QString path = dir.filePath("M_Bus.xml");
    pugi::xml_document doc;
    QByteArray bytes;
    void load()
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    }
    std::vector<int> modRegs() const
    {
        std::vector<int> out;
        for (pugi::xpath_node n : doc.select_nodes("//Variabile")) out.push_back(n.node().attribute("ModReg").as_int());
        return out;
    }
};

TEST(ResultWriter, RegistersRunOnOverEveryRecord)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {record(4), record(2)}), slave(2, {record(4), record(2)})}, in, false));
    w.load();
    EXPECT_EQ(w.modRegs(), (std::vector<int>{1, 3, 4, 6}));
    EXPECT_FALSE(w.bytes.startsWith("<?xml"));
    EXPECT_FALSE(w.bytes.contains("SW_VERSION"));
    const pugi::xml_node node = w.doc.child("M-Bus_Network").child("Nodo");
    EXPECT_STREQ(node.attribute("ID_Primary").value(), "1");
    EXPECT_STREQ(node.attribute("Cut_After").value(), "2");  // three telegrams, as the readers count them
    EXPECT_FALSE(node.attribute("ID"));                      // not for the configurator's code 11
    EXPECT_FALSE(node.attribute("Node_State"));
    const pugi::xml_node var = node.child("Variabile");
    EXPECT_STREQ(var.attribute("Desc").value(), "Volume m3 (U0S0T0)");
    EXPECT_STREQ(var.attribute("Fun_Field").value(), "2");  // maximum is written 2
    EXPECT_STREQ(var.attribute("Dim").value(), "2");
    EXPECT_EQ(QFile::permissions(w.path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(ResultWriter, PerNodeStartRegisters)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    in.XML_Code_Dev = 0;
    in.StartModnode = 1;
    in.SMN_Array = {100, 200};
    in.En_NodeState = in.En_IdeNum = true;
    ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {record(4)}), slave(2, {record(2)})}, in, false));
    w.load();
    const pugi::xml_node first = w.doc.child("M-Bus_Network").child("Nodo");
    EXPECT_STREQ(first.attribute("Node_State").value(), "100");
    EXPECT_STREQ(first.attribute("Ident_Num").value(), "101");
    EXPECT_STREQ(first.next_sibling("Nodo").attribute("Node_State").value(), "200");  // the second node starts at 200
    EXPECT_EQ(w.modRegs(), (std::vector<int>{103, 203}));
}

TEST(ResultWriter, VariableLengthRecordAndAsciiUnit)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    TVariable_MBus text = record(13, 4);
    TVariable_MBus unit = record(4);
    unit.type_data = 21;
    unit.VIF_ASCII = QStringLiteral("kWh");
    ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {text, unit})}, in, false));
    w.load();
    const pugi::xml_node v = w.doc.child("M-Bus_Network").child("Nodo").child("Variabile");
    EXPECT_STREQ(v.attribute("Dim").value(), "7");
    EXPECT_STREQ(v.attribute("Length").value(), "4");
    EXPECT_EQ(w.modRegs(), (std::vector<int>{1, 3}));  // four bytes take two registers
    EXPECT_STREQ(v.next_sibling("Variabile").attribute("VIF_ASCII").value(), "kWh");
    EXPECT_EQ(registers(record(13, 6)), 4);
    EXPECT_EQ(registers(record(13, 3)), 2);
}

TEST(ResultWriter, AppendsUnderTheFirstElementAsItIs)
{
    Written w;
    {
        QFile f(w.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Other><Nodo ID_Primary=\"9\"/></Other>");
    }
    TSaveConfXML in;
    in.File_Name = w.path;
    in.Append = true;
    ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {record(4)})}, in, false));
    w.load();
    EXPECT_EQ(std::distance(w.doc.child("Other").children("Nodo").begin(), w.doc.child("Other").children("Nodo").end()), 2);
}

TEST(ResultWriter, NothingFoundWritesNothing)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    EXPECT_FALSE(Save_XML_Conf_Wired({}, in, false));
    EXPECT_FALSE(QFile::exists(w.path));
    in.Append = true;
    EXPECT_THROW(Save_XML_Conf_Wired({slave(1, {})}, in, false), std::runtime_error);  // nothing to add to
}

} // namespace
