// The compiler's reading of a table file: what stops it, with which message, and what is lenient.
#include "tables/can_info.h"
#include "tables/row_reader.h"
#include "tables/set_access.h"

#include "common/file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

namespace sa = tables::set_access;

// A type of its own lets firstRowStop catch just what raiseStop throws. Another exception passes
// through and fails the test instead of being taken for a stop message.
struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Must leave by throwing: returning from a [[noreturn]] function is undefined behaviour.
[[noreturn]] void raiseStop(const QString& text) { throw Stop(text.toStdString()); }

struct PollFile {
    // An empty text writes no file but still sets the path, which is how a test gets a table file
    // that does not exist. The write is checked with EXPECT_TRUE because ASSERT_TRUE cannot be
    // used in a constructor.
    explicit PollFile(const QByteArray& text)
    {
        files.FileName_ModbusM_SetAccess = dir.filePath("ModbusM_SetAccess.xml");
        if (!text.isEmpty()) {
            EXPECT_TRUE(common::writeFileAtomic(files.FileName_ModbusM_SetAccess, text));
        }
    }
    // The directory and the file in it are removed with this object, so it must outlive the
    // reading of the file.
    QTemporaryDir dir;
    products::ProjectFiles files;
};

// The message of what the reader raises for the first row of the read group, or "" when nothing.
std::string firstRowStop(const QByteArray& text, void (*read)(const tables::Row&))
{
    PollFile f(text);
    try {
        const tables::StrictFile file(sa::schema(), f.files, raiseStop);
        // The order of these steps decides which message wins. Both groups are asked for before
        // the row is read, so the "missing group" case reports Modbus_Write although its row also
        // lacks Slave_ID.
        const tables::Row row = file.row(sa::kRead, file.group(sa::kRead).first_child(), 1);
        file.group(sa::kWrite);
        read(row);
    } catch (const Stop& e) {
        return e.what();
    }
    return {};
}

struct StopCase {
    const char* name;
    QByteArray file;
    void (*read)(const tables::Row&);
    // A prefix is enough because the message for malformed XML goes on with details after "cannot
    // be read: ".
    const char* message;  // prefix of the message; "" when nothing stops
};

// These wrappers each make one call on the row and drop its result, since just the stop matters.
// They are plain functions so that they fit the function pointer in StopCase.
void slaveId(const tables::Row& r) { r.required(sa::Slave_ID); }
void type(const tables::Row& r) { r.require(sa::Type); }
// OnChange is not in the schema's read group, yet this call on a read row stops with the
// missing-attribute message rather than std::out_of_range.
void onChange(const tables::Row& r) { r.requiredChoiceIs(sa::OnChange, "Y"); }
void wideSlaveId(const tables::Row& r) { r.required64(sa::Slave_ID); }

// 2147484160 is 2^31 + 512, too large for a signed 32-bit number, so required stops on it while
// required64 takes it. An empty Type passes because require asks for the attribute's presence, not
// for content. In the case with a comment in front, the groups are looked for under that comment,
// so the first one asked for is missing.
const StopCase kStops[] = {
    {"missing required number", "<R><Modbus_Read><row/></Modbus_Read><Modbus_Write/></R>", slaveId,
     "ModbusM_SetAccess.xml, Modbus_Read row 1: the attribute Slave_ID is missing"},
    {"not a number", "<R><Modbus_Read><row Slave_ID=\"1x\"/></Modbus_Read><Modbus_Write/></R>", slaveId,
     "ModbusM_SetAccess.xml, Modbus_Read row 1: the attribute Slave_ID is not a number"},
    {"hexadecimal number", "<R><Modbus_Read><row Slave_ID=\"$1F\"/></Modbus_Read><Modbus_Write/></R>", slaveId, ""},
    {"beyond 32 bits", "<R><Modbus_Read><row Slave_ID=\"2147484160\"/></Modbus_Read><Modbus_Write/></R>", slaveId,
     "ModbusM_SetAccess.xml, Modbus_Read row 1: the attribute Slave_ID is not a number"},
    {"beyond 32 bits, wide", "<R><Modbus_Read><row Slave_ID=\"2147484160\"/></Modbus_Read><Modbus_Write/></R>", wideSlaveId, ""},
    {"missing wide number", "<R><Modbus_Read><row/></Modbus_Read><Modbus_Write/></R>", wideSlaveId,
     "ModbusM_SetAccess.xml, Modbus_Read row 1: the attribute Slave_ID is missing"},
    {"missing required text", "<R><Modbus_Read><row/></Modbus_Read><Modbus_Write/></R>", type,
     "ModbusM_SetAccess.xml, Modbus_Read row 1: the attribute Type is missing"},
    {"empty required text", "<R><Modbus_Read><row Type=\"\"/></Modbus_Read><Modbus_Write/></R>", type, ""},
    {"missing required choice", "<R><Modbus_Read><row/></Modbus_Read><Modbus_Write/></R>", onChange,
     "ModbusM_SetAccess.xml, Modbus_Read row 1: the attribute OnChange is missing"},
    {"missing group", "<R><Modbus_Read><row/></Modbus_Read></R>", slaveId,
     "ModbusM_SetAccess.xml: the group Modbus_Write is missing"},
    {"first node not the root", "<!-- x --><R><Modbus_Read/><Modbus_Write/></R>", slaveId,
     "ModbusM_SetAccess.xml: the group Modbus_Read is missing"},
    {"malformed", "<R><Modbus_Read>", slaveId, "ModbusM_SetAccess.xml cannot be read: "},
};

TEST(StrictFile, WhatStopsTheReader)
{
    for (const StopCase& c : kStops) {
        SCOPED_TRACE(c.name);
        const std::string message = firstRowStop(c.file, c.read);
        // No stop must be compared exactly, because every string begins with an empty prefix. In
        // the other branch, rfind from position 0 can match just at the start, which makes it a
        // prefix test.
        if (*c.message == 0)
            EXPECT_EQ(message, "");
        else
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

// Rows right under the root are the children of the document's first node, whatever it is.
TEST(StrictFile, RowsUnderTheRootOfAFileThatOpensWithSomethingElse)
{
    // An XML declaration or a comment in front is itself the first node and has no children, so
    // the count is 0 and nothing stops. The same row counts once the root comes first.
    const std::pair<QByteArray, int> cases[] = {
        {"<Receive_Frames_Info><row B1=\"1\"/><row/></Receive_Frames_Info>", 2},
        {"<?xml version=\"1.0\"?><Receive_Frames_Info><row B1=\"1\"/></Receive_Frames_Info>", 0},
        {"<!-- x --><Receive_Frames_Info><row B1=\"1\"/></Receive_Frames_Info>", 0},
    };
    for (const auto& [text, rows] : cases) {
        SCOPED_TRACE(text.toStdString());
        QTemporaryDir dir;
        products::ProjectFiles files;
        files.FileName_CAN_Rec_Info = dir.filePath("CAN_Rec_Info.xml");
        ASSERT_TRUE(common::writeFileAtomic(files.FileName_CAN_Rec_Info, text));
        const tables::StrictFile file(tables::can_info::receiveSchema(), files, raiseStop);
        EXPECT_EQ(tables::rowCount(file.group(tables::can_info::kRows)), rows);
    }
}

TEST(StrictFile, MissingFileIsNoError)
{
    // No file is written for the empty text. The constructor must not raise for that, and exists()
    // is how a caller learns of it.
    PollFile f({});
    EXPECT_FALSE(tables::StrictFile(sa::schema(), f.files, raiseStop).exists());
}

TEST(StrictFile, WithoutRaiseAStopIsARuntimeError)
{
    PollFile f("<R><Modbus_Read/></R>");
    // The constructor accepts a file without Modbus_Write. A group is checked when it is asked
    // for, so the stop comes from the call below.
    const tables::StrictFile file(sa::schema(), f.files, nullptr);
    EXPECT_THROW(file.group(sa::kWrite), std::runtime_error);
}

TEST(Row, OptionalAttributesAreLenient)
{
    // Modbus_Write is absent here as well, but nothing in this test asks for it.
    PollFile f("<R><Modbus_Read><row Swap=\"y\" Type=\" coil status \" Bit=\"Y \"/></Modbus_Read></R>");
    const tables::StrictFile file(sa::schema(), f.files, raiseStop);
    const tables::Row row = file.row(sa::kRead, file.group(sa::kRead).first_child(), 1);
    // An attribute that is not in the row reads as an empty text but compares equal to nothing,
    // not even to an empty text. That keeps it distinct from an attribute present with an empty
    // value.
    EXPECT_EQ(row.text(sa::Mnemonic), "");
    EXPECT_FALSE(row.has(sa::Mnemonic));
    EXPECT_FALSE(row.equals(sa::Mnemonic, ""));
    EXPECT_FALSE(row.equals(sa::Swap, "Y"));  // exact
    EXPECT_TRUE(row.upperIs(sa::Swap, "Y"));
    EXPECT_FALSE(row.upperIs(sa::Bit, "Y"));   // not trimmed
    EXPECT_TRUE(row.choiceIs(sa::Bit, "Y"));   // trimmed
    // choiceIs both trims and ignores case, so " coil status " matches COIL STATUS. upperIs just
    // ignores case, and equals does neither.
    EXPECT_TRUE(row.choiceIs(sa::Type, "COIL STATUS"));
    EXPECT_FALSE(row.choiceIs(sa::Mnemonic, ""));
}

TEST(Row, NumbersOfNineAndTenDigits)
{
    // Decimal texts must fit the signed range: beyond it the reader's default is taken.
    const struct {
        // The value decides, not the number of digits: 0000000001 has ten and is 1, while
        // 2147483648 is one above the 32-bit limit and fits 64 bits alone. Hexadecimal is taken as
        // a bit pattern, so $FFFFFFFF is -1 in 32 bits and 4294967295 in 64. The last text is
        // beyond 9223372036854775807, the largest signed 64-bit number, so both readers give
        // nothing.
        const char* text;
        std::optional<int32_t> int32;
        std::optional<int64_t> int64;
    } cases[] = {
        {"999999999", 999999999, 999999999},
        {"0000000001", 1, 1},
        {"1000000000", 1000000000, 1000000000},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, 2147483648},
        {"4294967295", std::nullopt, 4294967295},
        {"9999999999", std::nullopt, 9999999999},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"$FFFFFFFF", -1, 0xFFFFFFFF},
        {"12345678901234567890", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        // The attribute is a handle into doc, so doc has to live until both readers have run.
        pugi::xml_attribute a = doc.append_child("row").append_attribute("v");
        a.set_value(c.text);
        EXPECT_EQ(tables::attrInt(a), c.int32) << c.text;
        EXPECT_EQ(tables::attrInt64(a), c.int64) << c.text;
    }
}

TEST(Schema, AttributesByName)
{
    const tables::Group& write = sa::schema().groups[sa::kWrite];
    EXPECT_FALSE(write.attribute(sa::OnChange).absent.has_value());
    EXPECT_EQ(write.attribute(sa::Force_F16).absent, QString("N"));
    // Whether an attribute is in the file depends on the product: Format_SNMP is there for 18 and
    // not for 3004.
    EXPECT_TRUE(write.attribute(sa::Format_SNMP).inFile(18));
    EXPECT_FALSE(write.attribute(sa::Format_SNMP).inFile(3004));
    // OnChange exists in the write group alone, so a lookup in the read group throws instead of
    // returning an empty attribute.
    EXPECT_THROW(sa::schema().groups[sa::kRead].attribute(sa::OnChange), std::out_of_range);
    EXPECT_EQ(sa::schema().version(25), "1.003");
}

} // namespace
