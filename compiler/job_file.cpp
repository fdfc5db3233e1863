/*
 * Decides how a device update is started and builds the XML job for the updaters that take one.
 * The product index selects a route: a program driven by command-line arguments, or a job for the
 * standard, MBus or new-boot products. Each job builder turns the options and its product's values
 * into an ordered list of operations, and a single function writes that list as XML whichever
 * builder made it. Configuration files are named by their place in the `bankFileNames` list, so
 * the order of that list and the bank values here must change together.
 */
#include "compiler/job_file.h"

#include "common/xml.h"
#include "compiler/build.h"
#include "products/products.h"
#include "tables/pargen_file.h"
#include "tables/pargen_keys.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#ifndef MEKANOR_3004_TITLE_URL
// Defined only if the build has not set it already, so another title address needs no change here.
#define MEKANOR_3004_TITLE_URL "www.solvanta.com"
#endif

namespace compiler {

namespace {

// ---- what a job holds

struct Operation {
    // The two helpers `firmwareOp` and `configurationOp` fill this struct by position, so a field
    // added, removed or moved must be followed in both.
    QString protection;  // product IDs the operation runs on; empty: any admitted device
    QString fileName;
    // The character pointers here own nothing; they need string literals or other storage that
    // outlives the job.
    const char* startAddress;
    bool firmware;  // bank type 1, closing record written; else a configuration image (bank type 2)
    bool readBack;
    const char* addressCss;
    const char* commandCss;
    bool internalData = true;  // the four internal-data elements are written
    const char* writeInternalData = "0";
    const char* widAddress = "0x78300";
    const char* widCommand = "0x0B";
    const char* widData = "";
    bool goToAppAfter = false;
};

// Title and port have to be given; the other values start as the standard writer needs them, and
// `newBootJob` replaces the protection address.
struct Job {
    Job(QString title_, QString port) : title(std::move(title_)), applicationPort(std::move(port)) {}
    QString title;
    QString applicationPort;
    const char* addressProtection = "0x78000";
    const char* addressProtectionSec = nullptr;  // only where a K64 generation exists
    QStringList protections;
    std::vector<Operation> operations;
    // Decides whether the STM32 section is written at all. It can be true with an empty list, when
    // neither firmware nor configuration is chosen.
    bool stm32 = false;
    std::vector<Operation> stm32Operations;
};

// ---- the products of the standard writer: global values and operations F1, F2, C1 .. C5

// Which generations a product has and the IDs their operations are protected by.
enum class Ids {
    ProductAndK64,  // the standard generation under the product ID, and a K64 generation under its own ID
    AnyDevice,      // the standard generation only, its operations on any admitted device
    K64Only,        // the K64 generation only, under the product ID
};

// A bank file by its place among those the product's build writes (`bankFileNames`), which names them.
enum class Bank { None = -1, First, Second, Third, Fourth };
using B = Bank;

// One row describes both generations: f1, c1 and c4 run under the standard protection, f2, c2, c3
// and c5 under the K64 one. A null firmware name or `Bank::None` leaves that operation out.
struct StandardProduct {
    int product;
    Ids ids;
    const char* k64Id;  // the K64 generation's own ID (ProductAndK64)
    const char* f1;
    const char* f1FixMap;  // the firmware of the fixed SNMP map, when the product has one
    const char* f2;
    Bank c1Bank;
    const char* c1Start;
    // True in the rows whose c1 has no c4 after it, so the device goes to its application after
    // the last standard configuration and not between two of them. `c2App` follows the same rule
    // for c3 and c5.
    bool c1App;
    Bank c2Bank;
    bool c2App;
    Bank c3Bank;
    Bank c4Bank;
    const char* c4Start;
    // c3 and c5 both end with the start of the application, so a row sets at most one of them.
    Bank c5Bank;
    const char* stm32Image = nullptr;  // a second processor, an STM32, updated from the job's STM32 section
    Bank stm32Bank = Bank::None;
};

constexpr const char* N = nullptr;

// With firmware and configuration both chosen, row 0 gives f1, f2, c1 from the first bank, c2 from
// the third, c4 from the second at 0x50000 and c5 from the second again at 0x80000: one bank file
// can serve both generations. Rows 2004 and 3004 repeat the values of row 4, and 1018 those of row
// 18, so a change to one does not reach the others.
const StandardProduct kStandard[] = {
    {0, Ids::ProductAndK64, "0x49C", "Sim48811.sim", N, "Sim48811_K64.sim", B::First, "0x68000", false, B::Third, false, B::None, B::Second, "0x50000", B::Second},
    {4, Ids::ProductAndK64, "0x49A", "Sim48805.sim", N, "Sim48805_K64.sim", B::First, "0x68000", true, B::Second, false, B::Third, B::None, N, B::None},
    {6, Ids::ProductAndK64, "0x49E", "Sim48817.sim", N, "Sim48817_K64.sim", B::First, "0x68000", false, B::Third, false, B::None, B::Second, "0x58000", B::Second},
    {8, Ids::ProductAndK64, "0x49D", "Sim48812.sim", N, "Sim48812_K64.sim", B::First, "0x68000", false, B::Third, false, B::None, B::Second, "0x56000", B::Fourth},
    {9, Ids::ProductAndK64, "0x4B4", "Sim48803.sim", N, "Sim48803_K64.sim", B::First, "0x68000", true, B::Second, true, B::None, B::None, N, B::None},
    {11, Ids::ProductAndK64, "0x4AE", "Sim48818.sim", N, "Sim48818_K64.sim", B::First, "0x68000", false, B::Third, false, B::None, B::Second, "0x58000", B::Second},
    {12, Ids::ProductAndK64, "0x4B1", "Sim48821.sim", N, "Sim48821_K64.sim", B::First, "0x68000", true, B::Second, true, B::None, B::None, N, B::None, "Sim48821_STM32.sim", B::Second},
    {13, Ids::ProductAndK64, "0x499", "Sim48848.sim", N, "Sim48848_K64.sim", B::First, "0x68000", true, B::Second, true, B::None, B::None, N, B::None},
    {15, Ids::AnyDevice, N, "Sim48244.sim", N, N, B::First, "0x68000", false, B::None, false, B::None, B::Second, "0x50000", B::None},
    {16, Ids::AnyDevice, N, "Sim48267.sim", "Sim48267_FixMap.sim", N, B::First, "0x68000", true, B::None, false, B::None, B::None, N, B::None},
    {17, Ids::ProductAndK64, "0x4BF", "Sim48269.sim", "Sim48269_FixMap.sim", "Sim48269_K64.sim", B::First, "0x68000", true, B::Third, false, B::Fourth, B::None, N, B::None},
    {18, Ids::ProductAndK64, "0x4B9", "Sim48265.sim", "Sim48265_FixMap.sim", "Sim48265_K64.sim", B::First, "0x62000", true, B::Second, false, B::Third, B::None, N, B::None},
    {19, Ids::AnyDevice, N, "Sim48268.sim", "Sim48268_FixMap.sim", N, B::First, "0x62000", true, B::None, false, B::None, B::None, N, B::None},
    {20, Ids::AnyDevice, N, "Sim48822.sim", N, N, B::First, "0x68000", true, B::None, false, B::None, B::None, N, B::None},
    {25, Ids::AnyDevice, N, "Sim489-K911.sim", N, N, B::First, "0x68000", true, B::None, false, B::None, B::None, N, B::None},
    {26, Ids::AnyDevice, N, "Sim489-K912.sim", N, N, B::First, "0x68000", true, B::None, false, B::None, B::None, N, B::None},
    {27, Ids::AnyDevice, N, "Sim48323.sim", N, N, B::First, "0x68000", false, B::None, false, B::None, B::Second, "0x50000", B::None},
    {28, Ids::AnyDevice, N, "Sim48353.sim", N, N, B::First, "0x68000", false, B::None, false, B::None, B::Second, "0x58000", B::None},
    {30, Ids::AnyDevice, N, "Sim489-K914.sim", N, N, B::First, "0x62000", true, B::None, false, B::None, B::None, N, B::None},
    {32, Ids::AnyDevice, N, "Sim48263.sim", N, N, B::First, "0x68000", false, B::None, false, B::None, B::Second, "0x58000", B::None},
    {33, Ids::AnyDevice, N, "Sim48246.sim", N, N, B::First, "0x68000", false, B::None, false, B::None, B::Second, "0x56000", B::None},
    {34, Ids::AnyDevice, N, "Sim48327.sim", N, N, B::First, "0x68000", false, B::None, false, B::None, B::Second, "0x50000", B::None},
    {35, Ids::K64Only, N, N, N, "Sim48251_K64.sim", B::None, N, false, B::Second, false, B::Third, B::None, N, B::None},
    {36, Ids::AnyDevice, N, "Sim489-K933.sim", N, N, B::First, "0x68000", true, B::None, false, B::None, B::None, N, B::None},
    {37, Ids::AnyDevice, N, "Sim489-K915.sim", N, N, B::First, "0x68000", true, B::None, false, B::None, B::None, N, B::None},
    {1018, Ids::ProductAndK64, "0x4B9", "Sim48265.sim", "Sim48265_FixMap.sim", "Sim48265_K64.sim", B::First, "0x62000", true, B::Second, false, B::Third, B::None, N, B::None},
    {2004, Ids::ProductAndK64, "0x49A", "Sim48805.sim", N, "Sim48805_K64.sim", B::First, "0x68000", true, B::Second, false, B::Third, B::None, N, B::None},
    {3004, Ids::ProductAndK64, "0x49A", "Sim48805.sim", N, "Sim48805_K64.sim", B::First, "0x68000", true, B::Second, false, B::Third, B::None, N, B::None},
};

// An index without a row of its own: the product ID and application port below.
constexpr StandardProduct kStandardFallback = {
    -1, Ids::AnyDevice, N, "Sim48265.sim", N, N, B::First, "0x62000", true, B::None, false, B::None, B::None, N, B::None};
// These two stand in when the product list lacks the index. That is a separate matter from having
// no row in `kStandard`: a listed product without one keeps its own ID and port and takes just the
// operations of the fallback row.
constexpr const char* kFallbackId = "0xFF";
constexpr int kFallbackPort = 10000;

QString applicationPort(int product)
{
    const products::ProductRow* row = products::findProduct(product);
    return QString::number(row ? row->applicationPort : kFallbackPort);
}

QString productId(int product)
{
    return products::findProduct(product) ? products::productIdText(product) : QLatin1String(kFallbackId);
}

// Returns a reference to the table entry itself, because `hasUpdateJob` recognises the fallback by
// its address; a copy would break that test.
const StandardProduct& standardProduct(int product)
{
    for (const StandardProduct& p : kStandard)
        if (p.product == product) return p;
    return kStandardFallback;
}

// ---- the nine products with an updater of their own

struct ModelUpdater {
    int product;
    const char* program;
    const char* image;
    bool binFolder;  // the last argument is the bin folder, not bank.bin
};

constexpr ModelUpdater kModelUpdaters[] = {
    {1, "TCP_48814_Update", "sim48814.sim", false}, {2, "TCP_48815_Update", "sim48815.sim", false},
    {3, "TCP_48809_Update", "sim48809.sim", false}, {5, "TCP_48806_Update", "sim48806.sim", false},
    {7, "TCP_48802_Update", "sim48802.sim", true},  {14, "TCP_48347_Update", "sim48347.sim", true},
    {22, "TCP_48824_Update", "sim48824.sim", false}, {23, "TCP_48271_Update", "sim48271.sim", false},
    {24, "TCP_48334_Update", "sim48334.sim", true},
};

// Null means that the product is updated through a job file; `writerOf` and `planUpdate` both
// choose their route by this.
const ModelUpdater* modelUpdater(int product)
{
    for (const ModelUpdater& m : kModelUpdaters)
        if (m.product == product) return &m;
    return nullptr;
}

// "<name> - <code> Ferrolift Tool"; an edition with a site of its own starts with its address instead.
QString title(const UpdateTarget& t)
{
    const products::ProductRow* row = products::findProduct(t.productIndex);
    if (!row) return QStringLiteral("Velmor - Ferrolift Tool");
    // The site is tested before the name, so a row with both gets the address in its title.
    if (row->oemSite) return solvantaTitleUrl() + QStringLiteral(" - ") + t.SW_Code + QStringLiteral(" - Ferrolift Tool");
    if (row->oemName) return QString::fromUtf8(row->oemName) + QStringLiteral(" - ") + t.SW_Code + QStringLiteral(" Ferrolift Tool");
    // Here the code comes from the product list, while the two branches above take it from the
    // target.
    return QStringLiteral("Velmor - %1 Ferrolift Tool").arg(QString::fromUtf8(row->SW_Code));
}

QString master(const UpdateTarget& t, const char* image)
{
    return t.masterFolder + u'/' + QLatin1String(image);
}

// An index without a build of its own still names the first bank as every single-bank product does.
constexpr const char* kFallbackBank = "bank.bin";

// `b` must not be `Bank::None` when the list has names: -1 becomes a huge index and `at` throws,
// as it does for a place past the end. The callers test the optional banks first. With an empty
// list the fallback name is used whatever `b` is.
QString bank(const UpdateTarget& t, Bank b)
{
    const std::vector<QString> names = bankFileNames(t.productIndex);
    return bankPath(t.projectPath, names.empty() ? QLatin1String(kFallbackBank) : names.at(size_t(b)));
}

// Gives the values of a standard firmware operation. The K64, STM32 and new-boot callers then
// overwrite the addresses and commands that differ, so a change to a default here reaches them
// only in the fields they leave alone.
Operation firmwareOp(QString protection, QString file, bool readBack, bool goToApp)
{
    return {std::move(protection), std::move(file), "0x8000", true, readBack, "0x78100", "0x0B",
            true, "0", "0x78300", "0x0B", "", goToApp};
}

// Differs from the firmware form in the start address, which the caller gives, and in `firmware`
// being false, from which `appendOperations` derives bank type 2 and no closing record.
Operation configurationOp(QString protection, QString file, const char* start, bool readBack, bool goToApp)
{
    return {std::move(protection), std::move(file), start, false, readBack, "0x50100", "0x0B",
            true, "0", "0x78300", "0x0B", "", goToApp};
}

// Puts firmware before configuration, and keeps c1 before c4 and c2 before c3 or c5, since the
// last operation of each generation is the one that starts the application.
Job standardJob(const UpdateTarget& t, const UpdateOptions& o)
{
    const StandardProduct& p = standardProduct(t.productIndex);
    Job job(title(t), applicationPort(t.productIndex));
    const QString id = productId(t.productIndex);
    // The protection text ties an operation to a generation. For `AnyDevice` both texts stay
    // empty; for `K64Only` the product ID moves to the K64 side.
    const QString standard = p.ids == Ids::ProductAndK64 ? id : QString();
    const QString k64 = p.ids == Ids::ProductAndK64 ? QLatin1String(p.k64Id) : p.ids == Ids::K64Only ? id : QString();
    if (p.ids != Ids::AnyDevice) job.addressProtectionSec = "0x07800";
    // The job's own list of IDs: two entries when the product has both generations, otherwise one.
    job.protections = {p.ids == Ids::K64Only ? k64 : id};
    if (p.ids == Ids::ProductAndK64) job.protections << k64;
    // Firmware restarts the device only when no configuration follows it.
    const bool firmwareApp = !o.configuration;
    auto& ops = job.operations;
    if (o.firmware) {
        if (p.f1) {
            // Map type 1 keeps the ordinary image and any other value takes the fixed-map one:
            // product 16 gets Sim48267.sim for 1 and Sim48267_FixMap.sim for 0. Products without
            // such an image ignore the map type.
            const char* image = p.f1FixMap && o.mapType265 != 1 ? p.f1FixMap : p.f1;
            ops.push_back(firmwareOp(standard, master(t, image), o.readFirmware, firmwareApp));
        }
        if (p.f2) {
            // K64 firmware starts at the same address as f1; the address and the command of its
            // closing record differ.
            Operation f2 = firmwareOp(k64, master(t, p.f2), o.readFirmware, firmwareApp);
            f2.addressCss = "0x7A00";
            f2.commandCss = "0x02";
            ops.push_back(f2);
        }
    }
    if (o.configuration) {
        const bool rb = o.readConfiguration;
        if (p.c1Bank != B::None) ops.push_back(configurationOp(standard, bank(t, p.c1Bank), p.c1Start, rb, p.c1App));
        if (p.c2Bank != B::None) ops.push_back(configurationOp(k64, bank(t, p.c2Bank), "0x07000", rb, p.c2App));
        if (p.c3Bank != B::None) ops.push_back(configurationOp(k64, bank(t, p.c3Bank), "0x80000", rb, true));
        if (p.c4Bank != B::None) ops.push_back(configurationOp(standard, bank(t, p.c4Bank), p.c4Start, rb, true));
        if (p.c5Bank != B::None) ops.push_back(configurationOp(k64, bank(t, p.c5Bank), "0x80000", rb, true));
    }
    // The STM32 operations go to a list of their own, written under a separate section with its
    // own protection address. Their protection is empty, so they are not tied to one generation.
    if (p.stm32Image) {
        job.stm32 = true;
        if (o.firmware) {
            Operation f = firmwareOp({}, master(t, p.stm32Image), o.readFirmware, firmwareApp);
            f.startAddress = "0x08040000";
            f.addressCss = "0x08020400";
            f.commandCss = "0x02";
            // Leaves the four internal-data elements out of this operation.
            f.internalData = false;
            job.stm32Operations.push_back(f);
        }
        if (o.configuration) {
            // The bank is used without a test for `None`, so a row that names an STM32 image must
            // name its bank as well. Product 12 uses the second bank, the same file as its c2.
            Operation c = configurationOp({}, bank(t, p.stm32Bank), "0x08020800", o.readConfiguration, true);
            c.widAddress = "0x07810";
            c.widCommand = "0x02";
            c.widData = "0x00, 0x00, 0x00, 0x01";
            job.stm32Operations.push_back(c);
        }
    }
    return job;
}

// One job serves two groups of devices: each operation carries the IDs of the older or the newer
// group. The ID texts are shared by both variants, so they also hold IDs that this job's own
// protection list does not admit.
Job mbusJob(const UpdateTarget& t, const UpdateOptions& o)
{
    const bool agent = products::isSnmpAgent(t.productIndex);
    Job job(title(t), applicationPort(t.productIndex));
    job.protections = agent ? QStringList{"0x127", "0x288"} : QStringList{"0x81", "0xDA", "0x19B"};
    const QString older = QStringLiteral("0x81, 0xDA, 0x127");
    const QString newer = QStringLiteral("0x19B, 0x288");
    const bool firmwareApp = !o.configuration;
    auto& ops = job.operations;
    if (o.firmware) {
        Operation m1 = firmwareOp(older, master(t, agent ? "Sim48264.sim" : "Sim48226.sim"), o.readFirmware, firmwareApp);
        m1.widAddress = "0x78200";
        ops.push_back(m1);
        ops.push_back(firmwareOp(newer, master(t, agent ? "Sim48264_B244.sim" : "Sim48226_B244.sim"), o.readFirmware,
                                 firmwareApp));
    }
    if (o.configuration) {
        const bool rb = o.readConfiguration;
        ops.push_back(configurationOp(older, bank(t, B::First), "0x50000", rb, true));
        ops.push_back(configurationOp(newer, bank(t, B::Second), "0x68000", rb, false));
        // For the newer group the third bank is the last one without an agent, so the application
        // starts after it. With an agent the fourth bank follows and takes over that start.
        ops.push_back(configurationOp(newer, bank(t, B::Third), "0x50800", rb, !agent));
        if (agent) ops.push_back(configurationOp(QStringLiteral("0x288"), bank(t, B::Fourth), "0x80000", rb, true));
    }
    return job;
}

// ---- the products with the new boot loader

struct NewBootProduct {
    int product;
    const char* image;
    Bank bank;     // at 0x07000
    Bank dmxBank;  // at 0x68800
};

constexpr NewBootProduct kNewBoot[] = {
    {29, "Sim489-K939.sim", B::First, B::Second},
    {31, "Sim48846.sim", B::First, B::None},
};

Job newBootJob(const UpdateTarget& t, const UpdateOptions& o)
{
    // The product must have a row in `kNewBoot`, as the search result is used directly;
    // `hasUpdateJob` tells beforehand whether it has.
    const NewBootProduct& p = *std::ranges::find(kNewBoot, t.productIndex, &NewBootProduct::product);
    Job job(title(t), applicationPort(t.productIndex));
    job.addressProtection = "0x07800";
    job.protections = {productId(t.productIndex)};
    // Applied to firmware and configuration alike, since this boot loader needs other addresses
    // and commands than the helpers give. The operation is taken by value and the changed copy
    // returned.
    const auto newBoot = [](Operation op) {
        op.addressCss = "0x07A00";
        op.commandCss = "0x02";
        op.widAddress = "0x07810";
        op.widCommand = "0x02";
        op.widData = "0x00, 0x00, 0x00, 0x01";
        return op;
    };
    auto& ops = job.operations;
    if (o.firmware)
        ops.push_back(newBoot(firmwareOp({}, master(t, p.image), o.readFirmware, !o.configuration)));
    if (o.configuration) {
        // Product 29 writes its first bank at 0x07000 without starting the application, then the
        // DMX bank at 0x68800 and starts it. Product 31 has no DMX bank, so its single
        // configuration does so.
        const bool dmx = p.dmxBank != B::None;
        ops.push_back(newBoot(configurationOp({}, bank(t, p.bank), "0x07000", o.readConfiguration, !dmx)));
        if (dmx) ops.push_back(newBoot(configurationOp({}, bank(t, p.dmxBank), "0x68800", o.readConfiguration, true)));
    }
    return job;
}

// ---- the document

void text(pugi::xml_node parent, const char* name, const QString& value)
{
    common::appendTextElement(parent, name, value);
}

void text(pugi::xml_node parent, const char* name, const char* value)
{
    text(parent, name, QString::fromLatin1(value));
}

const char* flag(bool on)
{
    return on ? "1" : "0";
}

// Writes the operations in list order, with the elements of each in a fixed order. Bank type and
// closing record both follow from `firmware`, so the two cannot disagree.
void appendOperations(pugi::xml_node parent, const std::vector<Operation>& ops)
{
    pugi::xml_node list = parent.append_child("Operations");
    for (const Operation& op : ops) {
        pugi::xml_node e = list.append_child("Operation");
        text(e, "Ope_Protection_Enabled", op.protection);
        text(e, "Ope_GoToBoot_Before", "0");
        text(e, "Ope_GoToApp_Before", "0");
        text(e, "Ope_IP_Address", "");
        text(e, "Ope_Port", "2008");
        text(e, "Ope_Port_Sec", "2007");
        text(e, "Ope_Erase_Memory", "0");
        text(e, "Ope_FileName", op.fileName);
        text(e, "Ope_Start_Address", op.startAddress);
        text(e, "Ope_Memory_Type", "0");
        text(e, "Ope_Bank_Type", op.firmware ? "1" : "2");
        text(e, "Ope_Read_Back", flag(op.readBack));
        text(e, "Ope_Write_CSS", flag(op.firmware));
        text(e, "Ope_Address_CSS", op.addressCss);
        text(e, "Ope_Command_CSS", op.commandCss);
        if (op.internalData) {
            text(e, "Ope_Write_Internal_Data", op.writeInternalData);
            text(e, "Ope_WID_Address", op.widAddress);
            text(e, "Ope_WID_Command", op.widCommand);
            text(e, "Ope_WID_Data", op.widData);
        }
        text(e, "Ope_GoToApp_After", flag(op.goToAppAfter));
    }
}

// Turns a finished job into XML bytes and writes no file itself. The second protection address and
// the STM32 section appear only when the job has them.
QByteArray document(const Job& job, const UpdateOptions& o, const QString& path)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Ferrolift");
    text(root, "Version", "1000");
    text(root, "Title", job.title);
    text(root, "IP_Address_Dev", o.ipAddress);
    text(root, "Application_Port", job.applicationPort);
    text(root, "Boot_Port", "2008");
    text(root, "Boot_Port_Sec", "2007");
    text(root, "Address_Protection", job.addressProtection);
    if (job.addressProtectionSec) text(root, "Address_Protection_Sec", job.addressProtectionSec);
    pugi::xml_node protections = root.append_child("Protections");
    for (const QString& id : job.protections) text(protections, "Protection", id);
    appendOperations(root, job.operations);
    if (job.stm32) {
        pugi::xml_node stm32 = root.append_child("STM32");
        text(stm32, "Address_Protection", "0x08020000");
        appendOperations(stm32, job.stm32Operations);
    }
    // Runs on the complete tree before it is turned into bytes, so a text that cannot be written
    // raises an error instead of giving a partial job.
    if (const std::optional<QString> why = common::unwritableText(doc, path)) throw BuildError(*why);
    return common::xmlBytes(doc);
}

QString jobPath(const UpdateTarget& target)
{
    return target.exeFolder + QStringLiteral("/Ferrolift.xml");
}

enum class Writer { None, Standard, MBus, NewBoot };

// The updater table is asked first, so a product listed there gets no job whatever family it
// belongs to. Standard takes the rest, including indexes that no table knows.
Writer writerOf(int product)
{
    if (modelUpdater(product)) return Writer::None;
    if (products::inFamily(product, products::Family::MBus)) return Writer::MBus;
    if (products::hasNewBootLoader(product)) return Writer::NewBoot;
    return Writer::Standard;
}

// The arguments go by position, so a step that is switched off still holds its place as "NO":
// firmware with read-back and no configuration gives FW, FR, NO, NO between the port and the image
// path.
QStringList modelArguments(const ModelUpdater& m, const UpdateTarget& t, const UpdateOptions& o)
{
    const auto word = [](bool on, const char* yes) { return QString::fromLatin1(on ? yes : "NO"); };
    return {o.ipAddress,
            QStringLiteral("2007"),
            word(o.firmware, "FW"),
            word(o.readFirmware, "FR"),
            word(o.configuration, "PW"),
            word(o.readConfiguration, "PR"),
            master(t, m.image),
            m.binFolder ? binFolder(t.projectPath) : bank(t, B::First)};
}
} // namespace

QString solvantaTitleUrl()
{
    return QStringLiteral(MEKANOR_3004_TITLE_URL);
}

// Empty for the products with an updater of their own; for the others it can throw `BuildError`
// from `document`.
std::optional<QByteArray> jobFileBytes(const UpdateTarget& target, const UpdateOptions& options)
{
    switch (writerOf(target.productIndex)) {
    case Writer::None: return std::nullopt;
    case Writer::Standard: return document(standardJob(target, options), options, jobPath(target));
    case Writer::MBus: return document(mbusJob(target, options), options, jobPath(target));
    case Writer::NewBoot: return document(newBootJob(target, options), options, jobPath(target));
    }
    return std::nullopt;
}

// Prepares the launch without starting a program or writing the job file; both are left to the
// caller. For a product with its own updater the job fields keep their initial values and the
// arguments carry the choices.
UpdateLaunch planUpdate(const UpdateTarget& target, const UpdateOptions& options)
{
    UpdateLaunch launch;
    if (const ModelUpdater* m = modelUpdater(target.productIndex)) {
        launch.program = target.exeFolder + u'/' + QLatin1String(m->program);
        launch.arguments = modelArguments(*m, target, options);
        return launch;
    }
    const products::ProductRow* row = products::findProduct(target.productIndex);
    launch.program = target.exeFolder + u'/' + QLatin1String(row ? row->updater : "Ferrolift");
    launch.jobFile = jobFileBytes(target, options);
    launch.jobPath = jobPath(target);
    return launch;
}

// Tells whether the product has update data of its own. A standard index without a row gives
// false, though `jobFileBytes` would still build a job for it from the fallback row.
bool hasUpdateJob(int productIndex)
{
    switch (writerOf(productIndex)) {
    case Writer::None: return true;
    case Writer::MBus: return true;
    case Writer::NewBoot: return std::ranges::find(kNewBoot, productIndex, &NewBootProduct::product) != std::end(kNewBoot);
    // Compares addresses, not contents.
    case Writer::Standard: return &standardProduct(productIndex) != &kStandardFallback;
    }
    return false;
}

bool needsMapType(int productIndex)
{
    return products::snmpMapType(productIndex) != products::SnmpMapType::None;
}

// Gives 1, the value for which `standardJob` keeps the ordinary image, when the product's map type
// is fixed or ParGen.xml does not exist. The fixed case returns before the file is opened, so a
// damaged file cannot stop it; in the other cases a failed read throws.
int Get_Map_Type_265(int productIndex, const QString& parGenPath)
{
    if (products::snmpMapType(productIndex) == products::SnmpMapType::Fixed) return 1;
    const tables::ParGenFile f = tables::ParGenFile::load(parGenPath);
    if (f.failed()) throw BuildError(QStringLiteral("ParGen.xml cannot be read: %1").arg(f.result.message));
    if (!f.exists()) return 1;
    return f.integer(tables::pargen::snmp::MAP_TYPE);
}

} // namespace compiler
