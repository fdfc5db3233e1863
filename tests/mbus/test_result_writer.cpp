// The scan's result written as M_Bus.xml: registers, attributes per device code, appending.
#include "mbus/record_decoder.h"
#include "mbus/result_writer.h"
#include "tables/mbus.h"

#include "tests/support/not_well_formed.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using namespace mbus;

// The bytes of a maximum-value volume record (DIF 1x, VIF 13: "Volume m3", type 2) with zero data;
// a variable-length one (data field 13) holds `nbyte` characters.
QByteArray record(uint8_t dataField, int nbyte = 0)
{
    // Indexed by the data field: 4 gives four bytes, 2 gives two, 12 gives four (eight BCD
    // digits). The entry for 13 goes unread, because that length comes from `nbyte`. `dataField`
    // must stay within 0 to 15, or the lookup leaves the table.
    static const int kBytes[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, 0, 6, 0};
    QByteArray r;
    // The 0x10 sets the function bits of the DIF to 01, maximum value. So record(4) is 14 13 and
    // four zero bytes, and record(13, 4) is 1D 13 04 and four zero bytes.
    r += char(0x10 | dataField);
    r += char(0x13);
    if (dataField == 13) r += char(nbyte);
    return r + QByteArray(dataField == 13 ? nbyte : kBytes[dataField], '\0');
}
const QByteArray kFiller("\x2F", 1);

// The records of `bytes`, fillers kept as the wireless path keeps them.
RecordList records(const QByteArray& bytes)
{
    RecordList list;
    // The second argument is the index of the last byte, not the count; for empty input it is -1
    // while the span has size 0. slave(1, {}) takes that path.
    Decode_Data_Records(list, int(bytes.size()) - 1,
                        {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}, true);
    return list;
}

// Joins the records into one run of bytes and decodes them together, as they would stand in a
// telegram. The identification ends in the primary address, so slave 2 gets 0x12345602 and nodes
// can be told apart.
TSlave_MBus slave(int primary, std::initializer_list<QByteArray> vars)
{
    TSlave_MBus s;
    s.Primary_Addresss = uint16_t(primary);
    s.Identification = 0x12345600 + uint32_t(primary);
    // Five bits per letter, A being 1: K 11 x 1024 + A 1 x 32 + M 13 = 11309 = 0x2C2D.
    s.Manufacture = 0x2C2D;  // KAM
    QByteArray bytes;
    for (const QByteArray& v : vars) bytes += v;
    s.List_Var = records(bytes);
    return s;
}

// `dir` must be declared before `path`, whose initializer uses it. The directory goes with the
// object, so each test writes into a folder of its own and leaves nothing behind.
struct Written {
    QTemporaryDir dir;
    QString path = dir.filePath("M_Bus.xml");
    pugi::xml_document doc;
    QByteArray bytes;
    // Returns void because the ASSERT macros need that. A failure in here leaves this helper but
    // not the calling test, which runs on with the failure recorded. The file is flushed and
    // closed when `f` goes out of scope.
    void put(const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Keeps the raw bytes beside the parsed tree, so a test can check both the exact text and the
    // attributes. Calling it again replaces the tree: nodes fetched before must not be used
    // afterwards.
    void load()
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    }
    // The start registers of the variables across all nodes, in document order. A missing ModReg
    // shows up as 0, since as_int falls back to that.
    std::vector<int> modRegs() const
    {
        std::vector<int> out;
        for (pugi::xpath_node n : doc.select_nodes("//Variabile")) out.push_back(n.node().attribute("ModReg").as_int());
        return out;
    }
};

// A four-byte record takes two registers and a two-byte one takes one: the first slave fills 1-2
// and 3, the second goes on at 4-5 and 6 instead of starting over.
TEST(ResultWriter, RegistersRunOnOverEveryRecord)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {record(4), record(2)}), slave(2, {record(4), record(2)})}, in, false));
    w.load();
    EXPECT_EQ(w.modRegs(), (std::vector<int>{1, 3, 4, 6}));
    // With a declaration in front, a later append to this file would be refused, as
    // AFileWithoutARootFirstIsNotAddedTo shows.
    EXPECT_FALSE(w.bytes.startsWith("<?xml"));
    EXPECT_FALSE(w.bytes.contains("SW_VERSION"));
    const pugi::xml_node node = w.doc.child("M-Bus_Network").child("Nodo");
    EXPECT_STREQ(node.attribute("ID_Primary").value(), "1");
    EXPECT_STREQ(node.attribute("Cut_After").value(), "2");  // three telegrams, as the readers count them
    EXPECT_FALSE(node.attribute("ID"));                      // not for the configurator's code 11
    EXPECT_FALSE(node.attribute("Node_State"));
    const pugi::xml_node var = node.child("Variabile");
    EXPECT_STREQ(var.attribute("Desc").value(), "Volume m3 (U0S0T0)");
    // The DIF carries 1 in its function bits for a maximum, so the attribute is a translation and
    // not a copy of those bits.
    EXPECT_STREQ(var.attribute("Fun_Field").value(), "2");  // maximum is written 2
    EXPECT_STREQ(var.attribute("Dim").value(), "2");
    // Neither the group nor others may read the result. The wireless form of the same file holds
    // the meters' keys.
    EXPECT_EQ(QFile::permissions(w.path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// Per-node mode for device code 0: start registers 100 and 200, node state and identification on.
TSaveConfXML perNode(const QString& path)
{
    TSaveConfXML in;
    in.File_Name = path;
    in.XML_Code_Dev = 0;
    in.StartModnode = 1;
    // One start register for each node, by its place in the list; a test with a third node would
    // need a third entry.
    in.SMN_Array = {100, 200};
    in.En_NodeState = in.En_IdeNum = true;
    return in;
}

// The node state takes one register and the identification two, so the first record of a node lies
// three after its start: 100, 101, then 103, and for the second node 200, 201, then 203.
TEST(ResultWriter, PerNodeStartRegisters)
{
    Written w;
    TSaveConfXML in = perNode(w.path);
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
    const QByteArray text = record(13, 4);
    // Reads as DIF 14, VIF 7C, a length of 3, the text with its last character first, then the
    // four data bytes. The length counts the text alone.
    const QByteArray unit = QByteArray::fromHex("147C03") + "hWk" + QByteArray(4, '\0');  // VIF in the following text
    ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {text, unit})}, in, false));
    w.load();
    const pugi::xml_node v = w.doc.child("M-Bus_Network").child("Nodo").child("Variabile");
    EXPECT_STREQ(v.attribute("Dim").value(), "7");
    EXPECT_STREQ(v.attribute("Length").value(), "4");
    EXPECT_EQ(w.modRegs(), (std::vector<int>{1, 3}));  // four bytes take two registers
    EXPECT_STREQ(v.next_sibling("Variabile").attribute("VIF_ASCII").value(), "kWh");
    // Six bytes would fit in three registers but take four, and three bytes take two: the count
    // goes up in steps of two registers, that is, four bytes.
    EXPECT_EQ(registers(records(record(13, 6))[0]), 4);
    EXPECT_EQ(registers(records(record(13, 3))[0]), 2);
}

// A meter's own text is written as it stands, whatever it holds.
TEST(ResultWriter, AMetersUnitTextIsWrittenAsItStands)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    // "%1" is the place marker of QString::arg, so a text pasted into a template before a later
    // arg call would have it replaced. The check on VIF_ASCII catches that.
    const QByteArray unit = QByteArray::fromHex("047C03") + "1%U" + QByteArray(4, '\0');  // "U%1", last character first
    ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {unit})}, in, false));
    w.load();
    const pugi::xml_node v = w.doc.child("M-Bus_Network").child("Nodo").child("Variabile");
    EXPECT_STREQ(v.attribute("Type").value(), "21");
    EXPECT_STREQ(v.attribute("VIF_ASCII").value(), "U%1");
    EXPECT_STREQ(v.attribute("Desc").value(), "Vif in following String (U0S0T0)");
}

// A unit text with characters below 0x20 (sent 00 'h' 'W' 'k', last character first) costs nothing of
// the result: each is written as "?", and the program's own reader reads the file back.
TEST(ResultWriter, AMetersUnitTextWithControlCharactersIsWrittenWithStandIns)
{
    const struct {
        QByteArray sent;
        const char* written;
    } cases[] = {
        {QByteArray("\0hWk", 4), "kWh?"},
        {QByteArray("\tm\r\n\x1f", 5), "?\?\?m?"},
        {QByteArray("h\x7fW", 3), "W\x7fh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        Written w;
        TSaveConfXML in;
        in.File_Name = w.path;
        const QByteArray unit = QByteArray::fromHex("047C") + char(c.sent.size()) + c.sent + QByteArray(4, '\0');
        // The second slave shows that an odd text in the first node does not cost the nodes after
        // it.
        ASSERT_TRUE(Save_XML_Conf_Wired({slave(1, {unit}), slave(2, {record(13, 4)})}, in, false));
        w.load();
        const pugi::xml_node v = w.doc.child("M-Bus_Network").child("Nodo").child("Variabile");
        EXPECT_STREQ(v.attribute("VIF_ASCII").value(), c.written);
        const tables::mbus::LoadResult back = tables::mbus::load(w.path, 3004);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        ASSERT_EQ(back.network.nodes.size(), 2u);
        ASSERT_FALSE(back.network.nodes[0].vars.empty());
        EXPECT_EQ(back.network.nodes[0].vars[0].vifAscii, QString::fromLatin1(c.written));
    }
}

// The root is deliberately not M-Bus_Network: new nodes go under the first element whatever its
// name, and the node already there stays, which makes two.
TEST(ResultWriter, AppendsUnderTheFirstElementAsItIs)
{
    Written w;
    {
        // The inner scope closes the file, and so flushes it, before the writer opens it by path.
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

TEST(ResultWriter, AFileWithoutARootFirstIsNotAddedTo)
{
    // A declaration or a comment before the element: the error, and the file as it was.
    for (const QByteArray& text : {QByteArray("<?xml version=\"1.0\"?><M-Bus_Network><Nodo ID_Primary=\"9\"/></M-Bus_Network>"),
                                  QByteArray("<!-- net --><M-Bus_Network><Nodo ID_Primary=\"9\"/></M-Bus_Network>")}) {
        SCOPED_TRACE(text.toStdString());
        Written w;
        w.put(text);
        TSaveConfXML in;
        in.File_Name = w.path;
        in.Append = true;
        EXPECT_THROW(Save_XML_Conf_Wired({slave(1, {record(4)})}, in, false), std::runtime_error);
        TSlave_wMBus meter;
        meter.List_Var = records(record(4));
        EXPECT_THROW(Save_XML_Conf_Wireless({meter}, in, false), std::runtime_error);
        QFile f(w.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Compared byte for byte after both the wired and the wireless attempt, so a refusal that
        // had already truncated or rewritten the file would fail here.
        EXPECT_EQ(f.readAll(), text);
    }
}

// A file a conforming parser refuses is not added to; blank text that lays out the root over lines is no
// node, so the nodes go in as into an empty root.
TEST(ResultWriter, AddsToWhatAConformingParserReads)
{
    // Lets an exception from the writer pass through, which the EXPECT_THROW below relies on.
    const auto append = [](Written& w, const QByteArray& text) {
        w.put(text);
        TSaveConfXML in;
        in.File_Name = w.path;
        in.Append = true;
        Save_XML_Conf_Wired({slave(1, {record(4)})}, in, false);
    };
    for (const auto& form : testing_support::notWellFormed("<M-Bus_Network><Nodo ID_Primary=\"9\"/></M-Bus_Network>")) {
        SCOPED_TRACE(form.name);
        Written w;
        EXPECT_THROW(append(w, form.text), std::runtime_error);
        QFile f(w.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), form.text);
    }
    Written blank, empty;
    append(blank, "<M-Bus_Network>\n</M-Bus_Network>\n");
    append(empty, "<M-Bus_Network/>");
    blank.load();
    empty.load();
    // Equal bytes mean the line breaks inside and after the root are not carried over into the
    // result.
    EXPECT_EQ(blank.bytes, empty.bytes);
}

TEST(ResultWriter, NothingFoundWritesNothing)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    // An empty list returns false without creating a file, whereas appending to a file that does
    // not exist throws.
    EXPECT_FALSE(Save_XML_Conf_Wired({}, in, false));
    EXPECT_FALSE(QFile::exists(w.path));
    in.Append = true;
    EXPECT_THROW(Save_XML_Conf_Wired({slave(1, {})}, in, false), std::runtime_error);  // nothing to add to
}

// Two wireless meters: the first keyed, with fillers between its records; the second unselected.
std::vector<TSlave_wMBus> wirelessMeters()
{
    TSlave_wMBus a;
    a.ALA_Manufacturer = 0x2C2D;
    a.ALA_Manu_str = QStringLiteral("KAM");
    a.ALA_Address = 0x12345678;
    a.ALA_Version = 27;
    a.ALA_DeviceType = 22;
    a.Enable_Key = true;
    uint8_t key[16];
    // Gives 0, 17, 34 up to 15 x 17 = 255, which just fits a byte. All sixteen differ, so a
    // swapped or dropped key byte shows in the expected text.
    for (int i = 0; i < 16; ++i) key[i] = uint8_t(i * 17);
    a.Key = crypto::Key(key);
    // The fillers count as entries, so the real records stand at positions 2 and 4, the values
    // expected in Position.
    a.List_Var = records(kFiller + record(4) + kFiller + record(2));
    TSlave_wMBus b;
    b.ALA_Manu_str = QStringLiteral("ABB");
    b.Enable = false;
    b.List_Var = records(record(12));
    return {a, b};
}

TEST(WirelessResultWriter, MetersWithIdentityKeyAndRealRecords)
{
    Written w;
    TSaveConfXML in;
    in.File_Name = w.path;
    ASSERT_TRUE(Save_XML_Conf_Wireless(wirelessMeters(), in, true));
    w.load();
    // The raw strings need the delimiter x because the description ends in a parenthesis followed
    // by a quote, which would close a plain raw string.
    const QByteArray variable = R"x(Desc="Volume m3 (U0S0T0)" Type="2" VIF_ASCII="" Fun_Field="2" Length="0" ModReg=)x";
    const QByteArray tail = R"x( Unit="0" StoNumber="0" Tariff="0" VIFE="0" ModScale="0" )x";
    const QByteArray expected =
        R"x(<M-Bus_Network><Nodo Node_Enable="1" ID_Primary="1" ID_Secondary="1" Node_ID_Type="0" Descrizione="KAM")x"
        R"x( Send_SND_NKE="0" Reset_App="0" Cut_After="3" MBus_Type="0" wMBus_ManID="11309" wMBus_Add="305419896")x"
        R"x( wMBus_Ver="27" wMBus_DevType="22" wMBus_En_Key="1" wMBus_Key_1="0" wMBus_Key_2="17" wMBus_Key_3="34")x"
        R"x( wMBus_Key_4="51" wMBus_Key_5="68" wMBus_Key_6="85" wMBus_Key_7="102" wMBus_Key_8="119" wMBus_Key_9="136")x"
        R"x( wMBus_Key_10="153" wMBus_Key_11="170" wMBus_Key_12="187" wMBus_Key_13="204" wMBus_Key_14="221")x"
        R"x( wMBus_Key_15="238" wMBus_Key_16="255">)x"
        R"x(<Variabile Enable="1" Position="2" )x" + variable + R"x("1" Dim="2")x" + tail + R"x(BCDtoINT="0" SWAP="0"/>)x"
        R"x(<Variabile Enable="1" Position="4" )x" + variable + R"x("3" Dim="1")x" + tail + R"x(BCDtoINT="0" SWAP="0"/>)x"
        R"x(</Nodo><Nodo Node_Enable="0" ID_Primary="1" ID_Secondary="1" Node_ID_Type="0" Descrizione="ABB")x"
        R"x( Send_SND_NKE="0" Reset_App="0" Cut_After="3" MBus_Type="0" wMBus_ManID="0" wMBus_Add="0")x"
        R"x( wMBus_Ver="0" wMBus_DevType="0" wMBus_En_Key="0" wMBus_Key_1="0" wMBus_Key_2="0" wMBus_Key_3="0")x"
        R"x( wMBus_Key_4="0" wMBus_Key_5="0" wMBus_Key_6="0" wMBus_Key_7="0" wMBus_Key_8="0" wMBus_Key_9="0")x"
        R"x( wMBus_Key_10="0" wMBus_Key_11="0" wMBus_Key_12="0" wMBus_Key_13="0" wMBus_Key_14="0" wMBus_Key_15="0")x"
        R"x( wMBus_Key_16="0">)x"
        R"x(<Variabile Enable="1" Position="1" )x" + variable + R"x("4" Dim="2")x" + tail + R"x(BCDtoINT="1" SWAP="0"/>)x"
        R"x(</Nodo></M-Bus_Network>)x";
    // Comparing the whole text also fixes the order of the attributes. The registers run 1, 3, 4:
    // the unselected second meter is still written and numbered on from the first.
    EXPECT_EQ(w.bytes, expected);
    EXPECT_EQ(QFile::permissions(w.path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(WirelessResultWriter, PerNodeRegistersAndDeviceCodes)
{
    Written w;
    TSaveConfXML in = perNode(w.path);
    std::vector<TSlave_wMBus> meters = wirelessMeters();
    // Index 1 is the first real record, as index 0 is a filler. It is still written with ModReg
    // 103 but reserves nothing, so the next record gets 103 as well.
    meters[0].List_Var[1].Enable = false;  // unchecked: no registers
    ASSERT_TRUE(Save_XML_Conf_Wireless(meters, in, false));
    w.load();
    const pugi::xml_node first = w.doc.child("M-Bus_Network").child("Nodo");
    EXPECT_STREQ(first.attribute("Node_State").value(), "100");
    EXPECT_STREQ(first.attribute("Ident_Num").value(), "102");  // the node state takes two registers here
    EXPECT_EQ(w.modRegs(), (std::vector<int>{103, 103, 200 + 3}));
    EXPECT_FALSE(first.attribute("ID"));

    // Append is off, so this second save replaces the file, and the nodes must be fetched anew
    // after load(). Code 10 writes the ID attribute that code 0 leaves out.
    in.StartModnode = 0;
    in.XML_Code_Dev = 10;
    ASSERT_TRUE(Save_XML_Conf_Wireless(meters, in, false));
    w.load();
    EXPECT_STREQ(w.doc.child("M-Bus_Network").child("Nodo").attribute("ID").value(), "1");
    EXPECT_FALSE(Save_XML_Conf_Wireless({}, in, false));
}

} // namespace
