// The J1939 and NMEA 2000 images, checked against bytes worked out by hand.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
// Builds small J1939 and NMEA 2000 projects and compares the images with bytes worked out by hand.
// A test picks a product number for its ProjectFixture, writes whatever XML inputs the case needs,
// runs the build and reads the banks back by name. In bank2.bin the receive records come first and
// the transmit records start at kTx, 32 bytes per record, while bank1.bin holds the bit rate,
// totals, counts, addresses and a sum at 2044. Product 6 also gets bank3.bin, a second block that
// repeats many of those values at offsets of its own. Inputs must be written before the build,
// since the banks are its result.
constexpr qsizetype kTx = 512 * 32;  // the transmit table follows the 512 receive records

// The version comment goes behind the closing root tag on purpose. Rows are read from the children
// of the document's first node, so the same comment in front of the root would leave the table
// empty, as the last PgnNoRoot case shows.
QByteArray file(const char* root, const QByteArray& rows)
{
    return QByteArray("<") + root + ">" + rows + "</" + root + "><!--SW_VERSION = 1.209-->";
}
QByteArray j1939(const QByteArray& rows) { return file("Receive_J1939", rows); }
QByteArray nmea(const QByteArray& rows) { return file("Receive_NMEA_2000", rows); }

// ASSERT macros need a function that returns void, and a failure returns from this helper only.
// After a failed build the calling test runs on, so its later byte mismatches may be mere
// consequences; the first message, with the collected UI texts, is the one to read.
void compile(ProjectFixture& p)
{
    ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
}

// A record no row fills: FF x 12, zeros, byte 30 = 1 for a transmit record.
void expectCleared(const QByteArray& tables, qsizetype at, bool transmit)
{
    std::vector<uint8_t> rec(32, 0);
    // Offsets 0 to 11 hold the identifier at 0, the send period at 4 and the time-out at 8 once a
    // row fills the record. A filled transmit record still keeps FF in bytes 8 to 11.
    for (int i = 0; i < 12; ++i) rec[size_t(i)] = 0xFF;
    // Filled transmit records carry bit 0x01 in this byte as well, so a cleared one differs from
    // them in its FF identifier and period, not in this bit.
    rec[30] = transmit ? 1 : 0;
    expectBytes(tables, at, rec, transmit ? "cleared transmit record" : "cleared receive record");
}

struct PgnEmptyCase {
    int product;
    // The same value is expected at 116 for receive and at 120 for transmit. It is 1 for four of
    // the products although no row exists, so a total of 1 does not mean one byte of data; the
    // counts at 144 and 148 tell an empty table.
    uint32_t total;  // the totals a project without tables stores
};

class PgnEmpty : public ::testing::TestWithParam<PgnEmptyCase> {};

TEST_P(PgnEmpty, NoFilesGiveClearedTables)
{
    ProjectFixture p(GetParam().product);
    compile(p);
    const QByteArray bank1 = p.bank("bank1.bin");
    const QByteArray bank2 = p.bank("bank2.bin");
    // Two tables of 512 records at 32 bytes each: 2 x 16384 = 32768. A wrong size ends the test
    // here, before records near the end of the bank are read.
    ASSERT_EQ(bank2.size(), 32768);
    // First, second and last record of each table. Record 511 starts at 16352 and ends exactly at
    // kTx, so an overlap between the two tables would show up here.
    for (int r : {0, 1, 511}) {
        expectCleared(bank2, r * 32, false);
        expectCleared(bank2, kTx + r * 32, true);
    }
    EXPECT_EQ(u32At(bank1, 116), GetParam().total);
    EXPECT_EQ(u32At(bank1, 120), GetParam().total);
    EXPECT_EQ(u32At(bank1, 144), 0u);
    EXPECT_EQ(u32At(bank1, 148), 0u);
    // The sum is worked out again from the image just read, so this line needs no new number when
    // a default changes. It sits at 2044 for product 32 too, whose bank1.bin goes on for another
    // 24576 bytes.
    EXPECT_EQ(u32At(bank1, 2044), sumOf2044(bank1));
}

// Product 32 is the odd one out: its totals stay 0 without files, where the other four store 1.
INSTANTIATE_TEST_SUITE_P(Products, PgnEmpty,
                         ::testing::Values(PgnEmptyCase{6, 1}, PgnEmptyCase{14, 1}, PgnEmptyCase{32, 0}, PgnEmptyCase{7, 1},
                                           PgnEmptyCase{28, 1}));

TEST(PgnImage, Product6WithoutFiles)
{
    ProjectFixture p(6);
    compile(p);
    const QByteArray main = p.bank("bank1.bin");
    const QByteArray second = p.bank("bank3.bin");
    ASSERT_EQ(main.size(), 2048);
    ASSERT_EQ(second.size(), 2048);
    // The bytes are little-endian: 0x0001E848 = 125000. This default belongs to a build for which
    // no ParGen.xml was written; a ParGen.xml that merely lacks the key gives 250000, as the first
    // PgnKeys case expects.
    expectBytes(main, 0, {0x48, 0xE8, 0x01, 0x00}, "main bit rate default 125000");
    expectBytes(main, 52, {0x88, 0x13}, "application port 5000");
    expectBytes(main, 96, {2, 0, 0, 0x10}, "function bytes");
    expectBytes(second, 52, {0x88, 0x13}, "second application port 5000");
    expectBytes(second, 96, {2, 0, 0, 0x10}, "second function bytes");
    // Both empty-table totals of 1 must reach the second block, at the same offsets 116 and 120 as
    // in the main block.
    expectBytes(second, 116, {1, 0, 0, 0, 1, 0, 0, 0}, "second totals copied");
    // The two addresses are 0x4000 = 16384 bytes apart, which is the size of one table and equals
    // kTx. Changing the record size or the number of records would have to move the second address
    // as well.
    expectBytes(second, 204, {0x00, 0x00, 0x08, 0x00, 0x00, 0x40, 0x08, 0x00}, "table addresses 0x80000, 0x84000");
    // The second block carries a sum over its own bytes, which differ from those of the main
    // block, so it cannot be a copy of the main sum.
    EXPECT_EQ(u32At(second, 2044), sumOf2044(second));
}

TEST(PgnImage, Product32StoresItsTableAddresses)
{
    ProjectFixture p(32);
    compile(p);
    const QByteArray bank1 = p.bank("bank1.bin");
    // Here bank1.bin is longer than the 2048-byte block: 2048 + 24576 = 26624 bytes. The offsets
    // checked below all lie within the first 2048.
    ASSERT_EQ(bank1.size(), 2048 + 24576);
    expectBytes(bank1, 52, {0x10, 0x27}, "application port 10000");
    expectBytes(bank1, 96, {0, 0, 0, 0}, "function bytes");
    // Again 0x4000 apart, the length of one table, but from another base than product 6 uses.
    expectBytes(bank1, 204, {0x00, 0x80, 0x05, 0x00, 0x00, 0xC0, 0x05, 0x00}, "0x58000, 0x5C000");
    EXPECT_FALSE(p.bankExists("bank3.bin"));
}

TEST(PgnImage, J1939Records)
{
    ProjectFixture p(6);
    // The time-out of 5 is stored as 5000 in receive row 1, which has Delete=\"Y\"; rows 2 and 3
    // lack that attribute and keep 0. The bit rate key is an index, not a rate.
    p.write("ParGen.xml", parGen("<J1939_TIMEOUT>5</J1939_TIMEOUT><J1939_BAUDRATE>6</J1939_BAUDRATE>"));
    // The lower-case \"y\" of OnRequest is enough to set 0x80, unlike TP, where PgnRecord shows
    // that only an exact \"Y\" counts. The third row leaves out DP and SA and has an unreadable
    // PGN, yet it still takes a record and three data bytes.
    p.write("J1939_Rec_Frames.xml",
            j1939("<row DP=\"0\" PGN=\"65226\" SA=\"3\" TP=\"N\" Delete=\"Y\" OnRequest=\"y\" OnReq_Time=\"250\"/>"
                  "<row DP=\"1\" PGN=\"256\" SA=\"0\" TP=\"Y\" TP_Start=\"2\" TP_NByte=\"20\"/>"
                  "<row PGN=\"x\" TP_Start=\"1\" TP_NByte=\"3\"/>"));
    // One row for each way to state the send mode: none, the older T_Type, the newer On_Timer and
    // On_Request attributes, and both forms together. The first, third and fourth rows have no
    // TP_NByte and so take 8 bytes.
    p.write("J1939_Send_Frames.xml",
            j1939("<row Priority=\"6\" DP=\"0\" PGN=\"65226\" SA=\"128\"/>"
                  "<row Priority=\"3\" DP=\"1\" PGN=\"1\" SA=\"2\" T_Type=\"On Data Change\" TP_NByte=\"12\"/>"
                  "<row Priority=\"0\" DP=\"0\" PGN=\"0\" SA=\"0\" On_Timer=\"Y\" On_Request=\"Y\" SendTimer=\"100\"/>"
                  "<row Priority=\"0\" DP=\"0\" PGN=\"0\" SA=\"0\" T_Type=\"On Timer\" SendTimer=\"40\" On_Request=\"Y\"/>"));
    compile(p);
    const QByteArray main = p.bank("bank1.bin");
    const QByteArray t = p.bank("bank2.bin");
    const QByteArray second = p.bank("bank3.bin");
    expectBytes(main, 0, {0x20, 0xA1, 0x07, 0x00}, "bit rate index 6: 500000");
    expectBytes(second, 0, {0x20, 0xA1, 0x07, 0x00, 0x20, 0xA1, 0x07, 0x00}, "second bit rate at 0 and 4");
    // Receive row 1: id (0 x 65536 + 65226) x 256 + 3 = 0x00FECA03; time-out 5 x 1000; offset 0, start 0,
    // 8 bytes (no start and count); request period 250; flags: on request 0x80.
    expectBytes(t, 0, {0x03, 0xCA, 0xFE, 0x00, 0, 0, 0, 0, 0x88, 0x13, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0xFA, 0, 0, 0,
                       0, 0, 0, 0, 0, 0, 0x80, 0},
                "receive row 1");
    // Receive row 2: DP 1 + PGN 256 = 0x00010100, x 256 = 0x01010000; transport protocol: offset 8, start 2,
    // 20 bytes, multi-packet 1; request period 0 without the attribute.
    expectBytes(t, 32, {0x00, 0x00, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 2, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        1, 0, 0, 0},
                "receive row 2");
    // Receive row 3: PGN not a number gives 0; single frame with start 1 and 3 bytes at offset 28.
    expectBytes(t, 64, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0, 1, 0, 3, 0}, "receive row 3");
    // Three rows fill records 0 to 2, so the record at 3 x 32 = 96 must still be in its cleared
    // state.
    expectCleared(t, 96, false);
    // Transmit row 1: ((6 x 4 + 0) x 65536 + 65226) x 256 + 128 = 0x18FECA80; no mode: flags 0x01; 8 bytes.
    expectBytes(t, kTx, {0x80, 0xCA, 0xFE, 0x18, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0x01, 0},
                "transmit row 1");
    // Transmit row 2: ((3 x 4 + 1) x 65536 + 1) x 256 + 2 = 0x0D000102; older form "On Data Change": 0x21,
    // period 0; 12 bytes at offset 8, multi-packet.
    expectBytes(t, kTx + 32, {0x02, 0x01, 0x00, 0x0D, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0, 12, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 1, 0, 0x21, 0},
                "transmit row 2");
    // Transmit row 3: on timer + on request: 0x51, period 100, offset 20.
    expectBytes(t, kTx + 64, {0, 0, 0, 0, 100, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0, 8, 0}, "transmit row 3");
    // The flags add up: 0x01 found in every transmit record here, 0x10 for the timer and 0x40 for
    // the request give 0x51.
    EXPECT_EQ(byteAt(t, kTx + 64 + 30), 0x51);
    // Transmit row 4: the older form wins over the newer flags: on timer 0x11, period 40.
    expectBytes(t, kTx + 96 + 4, {40, 0, 0, 0}, "transmit row 4 period");
    // On_Request=\"Y\" would add 0x40, but T_Type is present and decides alone, which leaves 0x01
    // + 0x10.
    EXPECT_EQ(byteAt(t, kTx + 96 + 30), 0x11);
    expectCleared(t, kTx + 128, true);
    // Totals: receive 8 + 20 + 3 = 31, transmit 8 + 12 + 8 + 8 = 36; counts 3 and 4, copied to the second block.
    expectBytes(main, 116, {31, 0, 0, 0, 36, 0, 0, 0}, "totals");
    // Counts are rows, while the totals at 116 and 120 are bytes. The counts tell how many records
    // are filled, because a cleared record has no other marker than its FF bytes.
    expectBytes(main, 144, {3, 0, 0, 0, 4, 0, 0, 0}, "counts");
    expectBytes(second, 116, {31, 0, 0, 0, 36, 0, 0, 0}, "second totals");
    expectBytes(second, 144, {3, 0, 0, 0, 4, 0, 0, 0}, "second counts");
}

TEST(PgnImage, ThreeSingleFramesTakeEightBytesEach)
{
    ProjectFixture p(14);
    // No row gives a start or a byte count, so each takes a full frame of 8 bytes. The offsets
    // become 0, 8 and 16, and the total is 3 x 8 = 24.
    p.write("J1939_Rec_Frames.xml", j1939("<row PGN=\"1\"/><row PGN=\"2\"/><row PGN=\"3\"/>"));
    compile(p);
    const QByteArray t = p.bank("bank2.bin");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(u16At(t, r * 32 + 12), uint32_t(8 * r)) << "offset of row " << r;
        EXPECT_EQ(u16At(t, r * 32 + 16), 8u) << "bytes of row " << r;
    }
    EXPECT_EQ(u32At(p.bank("bank1.bin"), 116), 24u);
}

// One input file with a single row and the fields expected in its record. The name becomes part of
// the test name, so googletest needs it unique and made of letters, digits or underscores.
struct PgnRecordCase {
    const char* name;
    int product;
    const char* file;
    QByteArray text;
    // Chooses the table to look in and the count to check: kTx and 148 for transmit, 0 and 144 for
    // receive.
    bool transmit;
    uint32_t multi;   // offset 28
    uint32_t start;   // offset 14
    uint32_t bytes;   // offset 16 (and the receive total)
    uint8_t flags;    // offset 30
    uint32_t period;  // offset 4
};

class PgnRecord : public ::testing::TestWithParam<PgnRecordCase> {};

TEST_P(PgnRecord, OneRow)
{
    const PgnRecordCase& c = GetParam();
    ProjectFixture p(c.product);
    p.write(c.file, c.text);
    compile(p);
    const QByteArray t = p.bank("bank2.bin");
    ASSERT_EQ(t.size(), 32768);
    const qsizetype at = c.transmit ? kTx : 0;
    EXPECT_EQ(u16At(t, at + 28), c.multi);
    EXPECT_EQ(u16At(t, at + 14), c.start);
    EXPECT_EQ(u16At(t, at + 16), c.bytes);
    EXPECT_EQ(byteAt(t, at + 30), c.flags);
    EXPECT_EQ(u32At(t, at + 4), c.period);
    const QByteArray main = p.bank("bank1.bin");
    // The file holds one row, so its count must be exactly 1. This proves that the row was read,
    // even where the other expected fields are mostly zero.
    EXPECT_EQ(u32At(main, c.transmit ? 148 : 144), 1u);
    // With one receive row the total equals that row's byte count. For transmit cases the total at
    // 120 is not compared; some of them store 0xFFFF as the low half of -1.
    if (!c.transmit) {
        EXPECT_EQ(u32At(main, 116), c.bytes);
    }
}

// In a receive row that is a single frame, TP_NByte counts only together with TP_Start:
// J1939LowerY has 20 but no start and gets 8 bytes, while J1939BlankY has start 2 and keeps its
// 20. Transmit rows take the count without a start. The flags add up from 0x01 in transmit
// records, 0x02 for the transport protocol and 0x04 for fast packet, so a fast packet row sent
// without a mode gives 0x05.
INSTANTIATE_TEST_SUITE_P(
    Cases, PgnRecord,
    ::testing::Values(
        // Only an exact "Y" makes a multi-packet receive row; anything else is a single frame.
        PgnRecordCase{"J1939LowerY", 14, "J1939_Rec_Frames.xml", j1939("<row PGN=\"1\" TP=\"y\" TP_NByte=\"20\"/>"), false,
                      0, 0, 8, 0, 0},
        PgnRecordCase{"J1939BlankY", 14, "J1939_Rec_Frames.xml",
                      j1939("<row PGN=\"1\" TP=\" Y\" TP_Start=\"2\" TP_NByte=\"20\"/>"), false, 0, 2, 20, 0, 0},
        // Any element under the root is a row, whatever its name.
        PgnRecordCase{"J1939Y", 6, "J1939_Rec_Frames.xml", j1939("<frame PGN=\"1\" TP=\"Y\" TP_NByte=\"20\"/>"), false,
                      1, 0, 20, 0, 0},
        PgnRecordCase{"NmeaLowerY", 7, "NMEA_Rec_Frames.xml", nmea("<row PGN=\"1\" FP=\"y\" TP_NByte=\"20\"/>"), false,
                      0, 0, 8, 0, 0},
        PgnRecordCase{"NmeaBlankY", 28, "NMEA_Rec_Frames.xml",
                      nmea("<row PGN=\"1\" TP=\" Y\" FP=\"Y \" TP_Start=\"1\" TP_NByte=\"3\"/>"), false, 0, 1, 3, 0, 0},
        PgnRecordCase{"NmeaTransport", 28, "NMEA_Rec_Frames.xml", nmea("<row PGN=\"1\" TP=\"Y\" TP_NByte=\"20\"/>"), false,
                      1, 0, 20, 0x02, 0},
        // TP_NByte is signed: -1 is no multi-packet count, and its low 16 bits are stored.
        PgnRecordCase{"J1939MinusOne", 6, "J1939_Send_Frames.xml",
                      j1939("<row Priority=\"0\" DP=\"0\" PGN=\"0\" SA=\"0\" TP_NByte=\"-1\"/>"), true, 0, 0, 0xFFFF, 0x01, 0},
        PgnRecordCase{"NmeaMinusOne", 7, "NMEA_Send_Frames.xml",
                      nmea("<row Priority=\"0\" PGN=\"0\" SA=\"0\" TP_NByte=\"-1\"/>"), true, 0, 0, 0xFFFF, 0x01, 0},
        PgnRecordCase{"NmeaFastPacketMinusOne", 28, "NMEA_Send_Frames.xml",
                      nmea("<row Priority=\"0\" PGN=\"0\" SA=\"0\" FP=\"Y\" TP_NByte=\"-1\"/>"), true, 1, 0, 0xFFFF, 0x05, 0},
        // T_Type belongs to the older J1939 files; an NMEA 2000 row takes the flags only.
        PgnRecordCase{"NmeaIgnoresTType", 7, "NMEA_Send_Frames.xml",
                      nmea("<row Priority=\"0\" PGN=\"0\" SA=\"0\" T_Type=\"On Data Change\" On_Timer=\"Y\" SendTimer=\"40\"/>"),
                      true, 0, 0, 8, 0x11, 40},
        PgnRecordCase{"J1939TakesTType", 14, "J1939_Send_Frames.xml",
                      j1939("<row Priority=\"0\" DP=\"0\" PGN=\"0\" SA=\"0\" T_Type=\"On Data Change\" On_Timer=\"Y\""
                            " SendTimer=\"40\"/>"),
                      true, 0, 0, 8, 0x21, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A well-formed file with one good row that must still give an empty table, because something
// other than the root element comes first.
struct PgnNoRootCase {
    int product;
    const char* file;
    QByteArray text;
    bool transmit;
};

class PgnNoRoot : public ::testing::TestWithParam<PgnNoRootCase> {};

// The rows are the children of the document's first node: a declaration or a comment first leaves none.
TEST_P(PgnNoRoot, EmptyTableAndTheBuildGoesOn)
{
    const PgnNoRootCase& c = GetParam();
    ProjectFixture p(c.product);
    p.write(c.file, c.text);
    compile(p);
    const QByteArray bank1 = p.bank("bank1.bin");
    const QByteArray t = p.bank("bank2.bin");
    ASSERT_EQ(t.size(), 32768);
    // The row in the file would have filled record 0, so finding that record cleared proves that
    // the row was not read.
    expectCleared(t, c.transmit ? kTx : 0, c.transmit);
    EXPECT_EQ(u32At(bank1, 144), 0u);
    EXPECT_EQ(u32At(bank1, 148), 0u);
    // The totals match those of a project without any table file, as PgnEmpty expects for these
    // four products.
    EXPECT_EQ(u32At(bank1, 116), 1u);
    EXPECT_EQ(u32At(bank1, 120), 1u);
}

// Put in front of the root element, this becomes the document's first node, and a declaration has
// no child rows.
static const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Four cases put a declaration first and cover both directions of both families; the last one uses
// the version comment instead, the same text that file() puts at the end.
INSTANTIATE_TEST_SUITE_P(
    Files, PgnNoRoot,
    ::testing::Values(PgnNoRootCase{6, "J1939_Rec_Frames.xml", kDeclaration + j1939("<row PGN=\"1\"/>"), false},
                      PgnNoRootCase{14, "J1939_Send_Frames.xml",
                                    kDeclaration + j1939("<row Priority=\"6\" DP=\"0\" PGN=\"1\" SA=\"0\"/>"), true},
                      PgnNoRootCase{7, "NMEA_Rec_Frames.xml", kDeclaration + nmea("<row PGN=\"1\"/>"), false},
                      PgnNoRootCase{28, "NMEA_Send_Frames.xml",
                                    kDeclaration + nmea("<row Priority=\"2\" PGN=\"1\" SA=\"0\"/>"), true},
                      PgnNoRootCase{7, "NMEA_Send_Frames.xml",
                                    "<!--SW_VERSION = 1.209-->" + nmea("<row Priority=\"2\" PGN=\"1\" SA=\"0\"/>"), true}));

TEST(PgnImage, PeerToPeerLeavesTheSourceAddressOut)
{
    ProjectFixture p(6);
    p.write("ParGen.xml", parGen("<J1939_PEER_TO_PEER>1</J1939_PEER_TO_PEER>"));
    p.write("J1939_Rec_Frames.xml", j1939("<row DP=\"0\" PGN=\"65226\" SA=\"3\"/>"));
    compile(p);
    // 65226 x 256 = 0x00FECA00. The row's SA of 3 would give 0x00FECA03, the identifier
    // J1939Records expects without the key, so the low byte shows that the address was dropped.
    EXPECT_EQ(u32At(p.bank("bank2.bin"), 0), 0x00FECA00u);
    EXPECT_EQ(u32At(p.bank("bank1.bin"), 152), 1u);
    EXPECT_EQ(u32At(p.bank("bank3.bin"), 152), 1u);
}

TEST(PgnImage, NmeaRecords)
{
    ProjectFixture p(7);
    p.write("ParGen.xml", parGen("<NMEA2000_TIMEOUT>2</NMEA2000_TIMEOUT>"));
    // There is no DP attribute in this row: 130306 is 0x1FD02, so the PGN itself already carries
    // the bit above its low 16.
    p.write("NMEA_Rec_Frames.xml",
            nmea("<row PGN=\"130306\" SA=\"5\" FP=\"Y\" TP_Start=\"1\" TP_NByte=\"23\" Delete=\"Y\"/>"));
    // The byte counts sit on the limits: 4 fits a single frame, 233 is the most a fast packet
    // takes alone, 234 is one too many, and 9 is one more than a single frame holds.
    p.write("NMEA_Send_Frames.xml",
            nmea("<row Priority=\"2\" PGN=\"65226\" SA=\"1\" TP_NByte=\"4\"/>"
                 "<row Priority=\"0\" PGN=\"0\" SA=\"0\" FP=\"Y\" TP_NByte=\"233\" On_Data_Change=\"Y\"/>"
                 "<row Priority=\"0\" PGN=\"0\" SA=\"0\" FP=\"Y\" TP_NByte=\"234\"/>"
                 "<row Priority=\"0\" PGN=\"0\" SA=\"0\" TP_NByte=\"9\"/>"));
    compile(p);
    const QByteArray main = p.bank("bank1.bin");
    const QByteArray t = p.bank("bank2.bin");
    ASSERT_EQ(main.size(), 2048);
    // Receive: 130306 x 256 + 5 = 0x01FD0205; time-out 2000; fast packet: multi-packet, start 1, 23 bytes,
    // flag 0x04; no request period in this family.
    expectBytes(t, 0, {0x05, 0x02, 0xFD, 0x01, 0, 0, 0, 0, 0xD0, 0x07, 0, 0, 0, 0, 1, 0, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 1, 0, 0x04, 0},
                "receive row");
    // (2 x 262144 + 65226) x 256 + 1 = 0x08FECA01, 4 bytes, flags 0x01.
    expectBytes(t, kTx, {0x01, 0xCA, 0xFE, 0x08, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 0}, "transmit row 1");
    EXPECT_EQ(byteAt(t, kTx + 30), 0x01);
    // Fast packet of 233 bytes: 0x05 + data change 0x20; 234 bytes also needs the transport protocol: 0x07.
    EXPECT_EQ(byteAt(t, kTx + 32 + 30), 0x25);
    // A fast packet row is marked as multi-packet too, although the transport protocol bit 0x02 is
    // not set in its flags.
    EXPECT_EQ(u16At(t, kTx + 32 + 28), 1u);
    EXPECT_EQ(byteAt(t, kTx + 64 + 30), 0x07);
    // Nine bytes without fast packet: multi-packet with the transport protocol, 0x03.
    EXPECT_EQ(byteAt(t, kTx + 96 + 30), 0x03);
    // Each offset is the sum of the byte counts before it: 4 + 233 + 234 = 471. Multi-packet rows
    // take their real length, not a multiple of 8.
    EXPECT_EQ(u16At(t, kTx + 96 + 12), 4u + 233 + 234);
    expectBytes(main, 96, {2, 0, 0, 0x30}, "function bytes");
    expectBytes(main, 116, {23, 0, 0, 0, 0xE0, 0x01, 0, 0}, "totals 23 and 4 + 233 + 234 + 9 = 480");
    expectBytes(main, 144, {1, 0, 0, 0, 4, 0, 0, 0}, "counts");
}

// Two builds run in one fixture, so a time-out remembered from the first project would show up in
// the second.
TEST(PgnImage, TimeOutStartsFromTheDefaultInEveryBuild)
{
    ProjectFixture p(6);
    p.write("ParGen.xml", parGen("<J1939_TIMEOUT>9</J1939_TIMEOUT>"));
    p.write("J1939_Rec_Frames.xml", j1939("<row PGN=\"1\" Delete=\"Y\"/>"));
    compile(p);
    EXPECT_EQ(u32At(p.bank("bank2.bin"), 8), 9000u);

    // No ParGen.xml is written after this call, and the receive row is the same as before. The
    // time-out therefore has to come from the default, 0, and not from the 9 seconds of the first
    // project.
    p.openProject(QStringLiteral("P2"));
    p.write("J1939_Rec_Frames.xml", j1939("<row PGN=\"1\" Delete=\"Y\"/>"));
    compile(p);
    EXPECT_EQ(u32At(p.bank("bank2.bin"), 8), 0u);
}

struct PgnStopCase {
    const char* name;
    int product;
    const char* file;
    QByteArray text;
    // Text that the joined error messages must contain, such as the attribute or file at fault.
    // Rewording a message is fine as long as this part stays.
    const char* says;
};

class PgnStops : public ::testing::TestWithParam<PgnStopCase> {};

TEST_P(PgnStops, NothingIsWritten)
{
    const PgnStopCase& c = GetParam();
    ProjectFixture p(c.product);
    p.write(c.file, c.text);
    // Calls compileProject directly, because the compile helper would report the expected failure
    // as a test failure.
    EXPECT_FALSE(compileProject(p.state));
    // A row error in the table file must also keep bank1.bin from being written, so a stopped
    // build leaves neither of the two banks behind.
    EXPECT_FALSE(p.bankExists("bank1.bin"));
    EXPECT_FALSE(p.bankExists("bank2.bin"));
    EXPECT_TRUE(p.ui.errors().join('\n').contains(QString::fromUtf8(c.says))) << p.ui.texts().join('\n').toStdString();
}

// These rows have only a PGN, the least the receive tests use, and so add 8 bytes each to the
// total.
static QByteArray manyRows(int n)
{
    QByteArray rows;
    for (int i = 0; i < n; ++i) rows += "<row PGN=\"1\"/>";
    return rows;
}

// 513 rows are one more than the table has records. Transmit rows are strict: a missing Priority
// or an unreadable DP stops the build, whereas the unreadable PGN of a receive row in J1939Records
// just gives 0. A transmit row without TP_NByte normally gets 8 bytes, but with fast packet the
// count has to be there.
INSTANTIATE_TEST_SUITE_P(
    Cases, PgnStops,
    ::testing::Values(PgnStopCase{"TooManyRows", 6, "J1939_Rec_Frames.xml", j1939(manyRows(513)), "512"},
                      PgnStopCase{"NoPriority", 6, "J1939_Send_Frames.xml", j1939("<row DP=\"0\" PGN=\"1\" SA=\"0\"/>"), "Priority"},
                      PgnStopCase{"DpNotANumber", 14, "J1939_Send_Frames.xml",
                               j1939("<row Priority=\"1\" DP=\"a\" PGN=\"1\" SA=\"0\"/>"), "DP"},
                      PgnStopCase{"FastPacketWithoutBytes", 7, "NMEA_Send_Frames.xml",
                               nmea("<row Priority=\"1\" PGN=\"1\" SA=\"0\" FP=\"Y\"/>"), "TP_NByte"},
                      PgnStopCase{"NotXml", 28, "NMEA_Rec_Frames.xml", "<Receive_NMEA_2000><row", "NMEA_Rec_Frames.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PgnImage, FiveHundredTwelveRowsFit)
{
    ProjectFixture p(7);
    p.write("NMEA_Rec_Frames.xml", nmea(manyRows(512)));
    compile(p);
    // The limit itself is allowed: 512 records are all filled, and 512 x 8 = 4096 bytes.
    EXPECT_EQ(u32At(p.bank("bank1.bin"), 144), 512u);
    EXPECT_EQ(u32At(p.bank("bank1.bin"), 116), 4096u);
}

struct PgnKeyCase {
    int product;
    // The elements placed inside ParGen.xml. An empty text still writes the file, which is a
    // different case from having no ParGen.xml at all.
    const char* keys;
    const char* bank;
    qsizetype offset;
    std::vector<uint8_t> bytes;
};

class PgnKeys : public ::testing::TestWithParam<PgnKeyCase> {};

TEST_P(PgnKeys, StoredAtItsOffset)
{
    const PgnKeyCase& c = GetParam();
    ProjectFixture p(c.product);
    p.write("ParGen.xml", parGen(c.keys));
    compile(p);
    const QByteArray bank = p.bank(QString::fromLatin1(c.bank));
    expectBytes(bank, c.offset, c.bytes, c.keys);
    // The sum must follow the changed key, whichever of the two blocks the case reads.
    EXPECT_EQ(u32At(bank, 2044), sumOf2044(bank));
}

// Bit rate indexes: 0 gives 10000, 4 gives 125000, 8 gives 1000000, and the unlisted 9 falls back
// to 250000. The long station name is checked at 708 = 680 + 28: character 28 is '2', character 31
// is '5', and the zero at 712 shows that 32 characters are kept. A port that is not a number falls
// back as well, so the trap port becomes 162. Product 28 ignores the J1939 bit rate key and keeps
// 250000.
INSTANTIATE_TEST_SUITE_P(
    Keys, PgnKeys,
    ::testing::Values(
        // Without keys: 250000 on the bus, address 192.168.0.5/24, no gateway, the default station name.
        PgnKeyCase{6, "", "bank1.bin", 0, {0x90, 0xD0, 0x03, 0x00}},
        PgnKeyCase{6, "", "bank3.bin", 0, {0x90, 0xD0, 0x03, 0x00, 0x90, 0xD0, 0x03, 0x00}},
        PgnKeyCase{6, "", "bank1.bin", 40, {192, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255}},
        PgnKeyCase{6, "", "bank3.bin", 40, {192, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255}},
        PgnKeyCase{6, "", "bank1.bin", 680, {'d', 'e', 'v', 'i', 'c', 'e', 'n', 'a', 'm', 'e', '1', 0}},
        PgnKeyCase{6, "", "bank3.bin", 1012, {'d', 'e', 'v', 'i', 'c', 'e', 'n', 'a', 'm', 'e', '1', 0}},
        PgnKeyCase{6, "", "bank1.bin", 131, {255}},
        PgnKeyCase{6, "", "bank3.bin", 1789, {255}},
        PgnKeyCase{6, "<J1939_BAUDRATE>9</J1939_BAUDRATE>", "bank1.bin", 0, {0x90, 0xD0, 0x03, 0x00}},
        PgnKeyCase{6, "<J1939_BAUDRATE>0</J1939_BAUDRATE>", "bank1.bin", 0, {0x10, 0x27, 0, 0}},
        PgnKeyCase{14, "<J1939_BAUDRATE>8</J1939_BAUDRATE>", "bank1.bin", 0, {0x40, 0x42, 0x0F, 0x00}},
        PgnKeyCase{6, "<J1939_ID>200</J1939_ID>", "bank1.bin", 28, {200, 0, 0, 0}},
        PgnKeyCase{6, "<J1939_ID>200</J1939_ID>", "bank3.bin", 28, {200, 0, 0, 0}},
        // The cancel value reaches the main block only through its gate.
        PgnKeyCase{6, "<J1939_NOT_STANDARD_CANCEL_DATA_VALUE>7</J1939_NOT_STANDARD_CANCEL_DATA_VALUE>", "bank1.bin", 131, {255}},
        // The second block repeats main byte 131, so with the gate off it holds 255 too.
        PgnKeyCase{6, "<J1939_NOT_STANDARD_CANCEL_DATA_VALUE>7</J1939_NOT_STANDARD_CANCEL_DATA_VALUE>", "bank3.bin", 1789, {255}},
        PgnKeyCase{6, "<J1939_EN_NOT_STANDARD_CANCEL_DATA>1</J1939_EN_NOT_STANDARD_CANCEL_DATA>"
                   "<J1939_NOT_STANDARD_CANCEL_DATA_VALUE>7</J1939_NOT_STANDARD_CANCEL_DATA_VALUE>", "bank1.bin", 131, {7}},
        PgnKeyCase{6, "<J1939_EN_NOT_STANDARD_CANCEL_DATA>1</J1939_EN_NOT_STANDARD_CANCEL_DATA>"
                   "<J1939_NOT_STANDARD_CANCEL_DATA_VALUE>7</J1939_NOT_STANDARD_CANCEL_DATA_VALUE>", "bank3.bin", 1789, {7}},
        PgnKeyCase{6, "<J1939_EN_WHEN_PROFINET_OK>1</J1939_EN_WHEN_PROFINET_OK>", "bank1.bin", 58, {0x08, 0}},
        PgnKeyCase{6, "<J1939_EN_WHEN_PROFINET_OK>1</J1939_EN_WHEN_PROFINET_OK>", "bank3.bin", 97, {0x80}},
        PgnKeyCase{6, "<J1939_EN_WHEN_PROFINET_OK>Y</J1939_EN_WHEN_PROFINET_OK>", "bank1.bin", 58, {0, 0}},
        PgnKeyCase{6, "<PROFINET_EN_GAT>1</PROFINET_EN_GAT><PROFINET_GAT4>9</PROFINET_GAT4>", "bank1.bin", 48, {192, 168, 0, 9}},
        PgnKeyCase{6, "<PROFINET_NAME_STA>abcdefghijklmnopqrstuvwxyz0123456789</PROFINET_NAME_STA>", "bank1.bin", 708,
                {'2', '3', '4', '5', 0}},
        // 32: the agent's station field and SNMP keys; no second-block copies but the SNMP ports.
        PgnKeyCase{32, "<PROFINET_NAME_STA>agent</PROFINET_NAME_STA>", "bank1.bin", 440, {'a', 'g', 'e', 'n', 't', 0}},
        PgnKeyCase{32, "<PROFINET_NAME_STA>agent</PROFINET_NAME_STA>", "bank1.bin", 680, {0, 0}},
        PgnKeyCase{32, "<SNMP_VERSION1>1</SNMP_VERSION1><SNMP_VERSION2>1</SNMP_VERSION2>", "bank1.bin", 432, {0x03, 0, 0, 0}},
        PgnKeyCase{32, "<SNMP_Contact>ops</SNMP_Contact><SNMP_Location>hall</SNMP_Location>", "bank1.bin", 456,
                {'o', 'p', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'h', 'a', 'l', 'l', 0}},
        PgnKeyCase{32, "<SNMP_Port>1161</SNMP_Port><SNMP_Port_Trap>x</SNMP_Port_Trap>", "bank1.bin", 716, {0x89, 0x04, 162, 0}},
        PgnKeyCase{32, "", "bank1.bin", 116, {0, 0, 0, 0, 0, 0, 0, 0}},
        // NMEA 2000: its own keys, no second block.
        PgnKeyCase{7, "<NMEA2000_BAUDRATE>4</NMEA2000_BAUDRATE>", "bank1.bin", 0, {0x48, 0xE8, 0x01, 0x00}},
        PgnKeyCase{7, "<NMEA2000_PEER_TO_PEER>1</NMEA2000_PEER_TO_PEER>", "bank1.bin", 152, {1, 0, 0, 0}},
        PgnKeyCase{28, "<J1939_BAUDRATE>8</J1939_BAUDRATE>", "bank1.bin", 0, {0x90, 0xD0, 0x03, 0x00}},
        PgnKeyCase{28, "", "bank1.bin", 680, {'d', 'e', 'v', 'i', 'c', 'e', 'n', 'a', 'm', 'e', '1', 0}}));

} // namespace
