/*
 * Turns an XML job, from a file or from bytes, into a filled Job or an error text. Both entry
 * points load a pugixml document and hand it to readDocument, which finds the root and lets
 * readJob copy the keys one after another. The small key readers decide what an absent or
 * unreadable value becomes, and a missing mandatory key throws JobError, which ends as a Failed
 * result. Two flags in the job put built-in operations in place of the document's own, which are
 * read only when neither flag is set.
 */
#include "updater/job_file.h"

#include "common/text.h"
#include "common/xml.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace updater {

namespace {

// Carries a reading error from any depth up to readDocument, the one place that catches it, so the
// readers in between need no error results of their own.
struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString textOf(pugi::xml_node node)
{
    return common::xmlString(node.child_value());
}

pugi::xml_node findKey(pugi::xml_node parent, const char* name)
{
    return parent.child(name);  // the first element of that name counts
}

pugi::xml_node mandatory(pugi::xml_node parent, const char* name)
{
    pugi::xml_node n = findKey(parent, name);
    if (!n) throw JobError(std::string("missing element ") + name);
    return n;
}

int32_t integerOf(pugi::xml_node n, int32_t bad)
{
    return common::strToIntDef(textOf(n), bad);
}

// Integer keys: `missing` is used only for optional keys.
int32_t intKey(pugi::xml_node parent, const char* name, bool required, int32_t missing, int32_t bad)
{
    // Absent and unreadable are separate cases: Ope_WID_Command left out gives 11, while the same
    // element holding "abc" gives 0.
    pugi::xml_node n = required ? mandatory(parent, name) : findKey(parent, name);
    return n ? integerOf(n, bad) : missing;
}

// Only the exact text "1" is true, so "true" or "yes" reads as false, as does an absent optional
// key.
bool boolKey(pugi::xml_node parent, const char* name, bool required)
{
    pugi::xml_node n = required ? mandatory(parent, name) : findKey(parent, name);
    return n && textOf(n) == QLatin1String("1");
}

QString textKey(pugi::xml_node parent, const char* name, bool required, const QString& missing)
{
    pugi::xml_node n = required ? mandatory(parent, name) : findKey(parent, name);
    return n ? textOf(n) : missing;
}

// Every child node is one entry, whatever its kind; its text read as an integer, -1 if not one.
std::vector<int32_t> readProtections(pugi::xml_node list)
{
    std::vector<int32_t> out;
    for (pugi::xml_node c : list.children()) {
        // An element keeps its text in a child node, while a bare text node holds it as its own
        // value.
        const QString text = c.type() == pugi::node_element ? textOf(c) : common::xmlString(c.value());
        // An entry that is not a number keeps its place as -1, whereas Convert_Protection drops
        // such pieces.
        out.push_back(common::strToIntDef(text, -1));
    }
    return out;
}

TOperation readOperation(pugi::xml_node o, bool rootList)
{
    TOperation op;
    op.Protections_Enabled = Convert_Protection(textKey(o, "Ope_Protection_Enabled", true, {}));
    op.GoToBoot_Before = boolKey(o, "Ope_GoToBoot_Before", true);
    op.GoToApp_Before = boolKey(o, "Ope_GoToApp_Before", true);
    op.IP_Address = textKey(o, "Ope_IP_Address", true, {});
    op.Port = uint16_t(intKey(o, "Ope_Port", true, 0, 2007));
    op.Port_Sec = uint16_t(intKey(o, "Ope_Port_Sec", false, 0, 0));
    op.Erase_Memory = boolKey(o, "Ope_Erase_Memory", true);
    op.FileName_Bank = textKey(o, "Ope_FileName", true, {});
    op.StartAddress_Bank = common::parseInt64(textOf(mandatory(o, "Ope_Start_Address"))).value_or(0);
    op.Memory_Type = uint8_t(intKey(o, "Ope_Memory_Type", true, 0, 0));
    op.Bank_Type = uint8_t(intKey(o, "Ope_Bank_Type", true, 0, 1));
    op.ReadBack = boolKey(o, "Ope_Read_Back", true);
    op.Write_CSS = boolKey(o, "Ope_Write_CSS", true);
    op.Address_CSS = intKey(o, "Ope_Address_CSS", true, 0, 0);
    op.Command_CSS = uint8_t(intKey(o, "Ope_Command_CSS", true, 0, 0));
    op.Write_Internal_Data = boolKey(o, "Ope_Write_Internal_Data", false);
    op.WID_Address = intKey(o, "Ope_WID_Address", false, 0x78300, 0);
    op.WID_Command = uint8_t(intKey(o, "Ope_WID_Command", false, 11, 0));
    op.WID_Data = WID_Convert_in_Bytes(textKey(o, "Ope_WID_Data", false, {}));
    // Expansion keys are looked at only in the job's main list. In a chip section's list they are
    // ignored and TOperation's defaults stay: no expansion and an Add_Expansion of -1.
    if (rootList) {
        op.Expansion = boolKey(o, "Ope_IO_Expansion", false);
        op.Expansion_GoToBoot = boolKey(o, "Ope_IO_Expansion_Go_To_Boot", false);
        op.Expansion_GoToRun = boolKey(o, "Ope_IO_Expansion_Go_To_Run", false);
        op.Add_Expansion = intKey(o, "Ope_IO_Expansion_Add", false, -1, -1);
    }
    op.GoToApp_After = boolKey(o, "Ope_GoToApp_After", true);
    return op;
}

// Takes every child as an operation without checking its name, so a stray element lacking the
// mandatory keys fails the job. An empty list gives no operations and is no error.
OperationList readOperations(pugi::xml_node list, bool rootList)
{
    OperationList out;
    for (pugi::xml_node c : list.children()) out.push_back(readOperation(c, rootList));
    return out;
}

// The operations that the two special jobs run instead of the file's own.
TOperation builtInOperation(const Job& job)
{
    // IP_Address_Dev must already be read into the job. The ports are fixed here and do not come
    // from Boot_Port; the callers set the fields in which their operations differ.
    TOperation op;
    op.IP_Address = job.IP_Address_Dev;
    op.Port = 2008;
    op.Port_Sec = 2007;
    op.Bank_Type = 2;
    op.WID_Address = 0x78300;
    op.WID_Command = 11;
    return op;
}

void readParameterChange(pugi::xml_node root, Job& job)
{
    job.Address_Protection_ESP32 = intKey(root, "Address_Protection_ESP32", true, 0, 30720);
    static const char* const ip[] = {"Change_Parameters_IP1", "Change_Parameters_IP2", "Change_Parameters_IP3",
                                     "Change_Parameters_IP4"};
    static const char* const sm[] = {"Change_Parameters_SM1", "Change_Parameters_SM2", "Change_Parameters_SM3",
                                     "Change_Parameters_SM4"};
    static const char* const gat[] = {"Change_Parameters_GAT1", "Change_Parameters_GAT2", "Change_Parameters_GAT3",
                                      "Change_Parameters_GAT4"};
    static const uint8_t ipDefault[] = {192, 168, 2, 205};
    static const uint8_t smDefault[] = {255, 255, 255, 0};
    // Each number falls back by itself: with only Change_Parameters_IP4 given as 17, the first
    // three stay 192, 168 and 2.
    for (int i = 0; i < 4; ++i) {
        job.Change_IP[i] = uint8_t(intKey(root, ip[i], false, ipDefault[i], ipDefault[i]));
        job.Change_SM[i] = uint8_t(intKey(root, sm[i], false, smDefault[i], smDefault[i]));
        job.Change_GAT[i] = uint8_t(intKey(root, gat[i], false, 255, 255));
    }
    job.Change_TCP_Port = uint16_t(intKey(root, "Change_Parameters_TCP_Port", false, 502, 255));
    job.Change_UDP_Port = uint16_t(intKey(root, "Change_Parameters_UDP_Port", false, 502, 255));

    // The two operations differ only in start address and go to separate lists. ESP32_Enabled has
    // to be set here because this job returns before the chip sections, which would otherwise
    // switch it on.
    TOperation first = builtInOperation(job);
    first.StartAddress_Bank = 0x68000;
    TOperation second = builtInOperation(job);
    second.StartAddress_Bank = 0x9000;
    job.Ope_List.push_back(first);
    job.Ope_List_ESP32.push_back(second);
    job.ESP32_Enabled = true;
}

// Member pointers let one loop in readJob fill the fields of all three chips; another chip needs
// its own fields in Job and a row in the table below.
struct ChipSection {
    const char* name;
    bool Job::*enabled;
    int32_t Job::*address;
    OperationList Job::*list;
};

constexpr ChipSection kChipSections[] = {
    {"ESP32", &Job::ESP32_Enabled, &Job::Address_Protection_ESP32, &Job::Ope_List_ESP32},
    {"STM32", &Job::STM32_Enabled, &Job::Address_Protection_STM32, &Job::Ope_List_STM32},
    {"IMXRT", &Job::IMXRT_Enabled, &Job::Address_Protection_IMXRT, &Job::Ope_List_IMXRT},
};

// Order matters: IP_Address_Dev is read before IP_Address_Dev_After_Start and the built-in
// operations use it, and the two special jobs return before the Operations element is required.
void readJob(pugi::xml_node root, Job& job)
{
    job.Version = intKey(root, "Version", false, 0, 0);
    job.Title = textKey(root, "Title", false, kDefaultTitle);
    job.IP_Address_Dev = textKey(root, "IP_Address_Dev", true, {});
    job.Board_IO = boolKey(root, "Board_IO", false);
    job.Application_Port = uint16_t(intKey(root, "Application_Port", true, 0, 10000));
    job.Boot_Port = uint16_t(intKey(root, "Boot_Port", true, 0, 2007));
    job.Boot_Port_Sec = uint16_t(intKey(root, "Boot_Port_Sec", false, 0, 0));
    job.Address_Protection = intKey(root, "Address_Protection", true, 0, 0x78000);
    job.Address_Protection_Sec = intKey(root, "Address_Protection_Sec", false, -1, -1);
    job.IP_Address_Dev_After_Start = textKey(root, "IP_Address_Dev_After_Start", false, job.IP_Address_Dev);
    job.IO_Disable_Erase_7A00 = boolKey(root, "IO_Disable_Erase_7A00", false);
    job.Read_Back_PLC_Bank = boolKey(root, "Read_Back_PLC_Bank", false);
    job.FileName_Read_Back_PLC_Bank = textKey(root, "FileName_Read_Back_PLC_Bank", false, {});
    job.Control_FileName_Read_Back_PLC_Bank = textKey(root, "Control_FileName_Read_Back_PLC_Bank", false, {});
    job.Check_Peer_IP_Address_in_Receive = boolKey(root, "Check_Peer_IP_Address_in_Receive", false);
    job.Protections = readProtections(mandatory(root, "Protections"));

    job.Change_Parameters_In_Struct_2k = boolKey(root, "Change_Parameters_In_Struct_2k", false);
    if (job.Change_Parameters_In_Struct_2k) {
        // Both at once would write the parameter structure into the PLC bank.
        if (job.Read_Back_PLC_Bank)
            throw JobError("Change_Parameters_In_Struct_2k and Read_Back_PLC_Bank cannot be used together");
        readParameterChange(root, job);
        return;
    }
    if (job.Read_Back_PLC_Bank) {
        TOperation op = builtInOperation(job);
        op.FileName_Bank = job.FileName_Read_Back_PLC_Bank;
        op.ReadBack = true;
        op.GoToApp_After = true;
        job.Ope_List.push_back(op);
        job.Control_File_Pending = true;
        return;
    }
    job.Ope_List = readOperations(mandatory(root, "Operations"), true);
    for (const TOperation& op : job.Ope_List) job.Any_Expansion = job.Any_Expansion || op.Expansion;
    for (const ChipSection& s : kChipSections) {
        pugi::xml_node section = findKey(root, s.name);
        // An absent section leaves its chip disabled with an empty list. One that is present must
        // hold both Address_Protection and Operations, or the whole job fails.
        if (!section) continue;
        job.*s.enabled = true;
        job.*s.address = intKey(section, "Address_Protection", true, 0, 30720);
        job.*s.list = readOperations(mandatory(section, "Operations"), false);
    }
}

JobRead readDocument(const common::XmlLoadResult& loaded, const pugi::xml_document& doc)
{
    JobRead out;
    if (!loaded) {
        out.status = JobRead::Failed;
        out.error = QStringLiteral("The job file is not valid XML: ") + loaded.message;
        return out;
    }
    const pugi::xml_node root = common::documentRoot(doc);
    if (!root) {
        out.status = JobRead::Failed;
        out.error = QStringLiteral("The job file's first node is not its root element");
        return out;
    }
    try {
        readJob(root, out.job);
    } catch (const JobError& e) {
        out.status = JobRead::Failed;
        out.error = QStringLiteral("The job file cannot be read: ") + QString::fromUtf8(e.what());
        // readJob fills the job in place, so a key missing late would leave the earlier ones set;
        // the reset keeps a failed result from carrying half a job.
        out.job = Job{};
    }
    return out;
}

} // namespace

QString jobPath(const QStringList& argumentsAfterProgram, const QString& programFolder)
{
    if (!argumentsAfterProgram.isEmpty()) return argumentsAfterProgram.first();
    return QDir(programFolder).filePath(kJobFileName);
}

JobRead Read_Star_XML(const QString& path)
{
    // Asked first so that an absent file gives Missing and its path, not the general Failed of a
    // load error.
    if (!QFile::exists(path)) {
        JobRead out;
        out.status = JobRead::Missing;
        out.error = QStringLiteral("No job file at ") + path;
        return out;
    }
    pugi::xml_document doc;
    const common::XmlLoadResult loaded = common::loadXmlFile(path, doc);
    return readDocument(loaded, doc);
}

JobRead readJobText(const QByteArray& xml)
{
    pugi::xml_document doc;
    const common::XmlLoadResult loaded = common::loadXmlText(xml, doc);
    return readDocument(loaded, doc);
}

namespace {
// Removes every character up to code 32 at both ends, as a view: nothing is copied.
QStringView trimmed(QStringView t)
{
    while (!t.isEmpty() && t.front().unicode() <= 32) t = t.mid(1);
    while (!t.isEmpty() && t.back().unicode() <= 32) t.chop(1);
    return t;
}

// Comma-separated pieces, trimmed. The product-ID lists end at a comma that starts the remaining
// text; the byte lists take an empty piece there and go on. The rest is a view that moves on, so a
// long list costs one pass.
QStringList splitList(const QString& input, bool leadingCommaEnds)
{
    QStringList out;
    QStringView text = trimmed(input);
    while (!text.isEmpty()) {
        const qsizetype comma = text.indexOf(u',');
        // "5,,7" shows both modes. After "5" the rest is ",7": with leadingCommaEnds it is stored
        // as it stands and the loop stops; without it an empty piece is stored and then "7". A
        // comma at the very end adds no piece, because the rest is then empty.
        if (comma < 0 || (comma == 0 && leadingCommaEnds)) {
            out << text.toString();
            break;
        }
        out << trimmed(text.left(comma)).toString();
        text = trimmed(text.mid(comma + 1));
    }
    return out;
}
} // namespace

// Pieces that are no number, and negative ones, are left out. "5,,7" gives {5}, because the last
// piece ",7" is not a number. An empty text gives an empty list, which TOperation takes as every
// product ID.
std::vector<int32_t> Convert_Protection(const QString& text)
{
    std::vector<int32_t> out;
    for (const QString& piece : splitList(text, true)) {
        const int32_t v = common::strToIntDef(piece, -1);
        if (v >= 0) out.push_back(v);
    }
    return out;
}

std::vector<uint8_t> WID_Convert_in_Bytes(const QString& text)
{
    std::vector<uint8_t> out;
    for (const QString& piece : splitList(text, false)) {
        const int32_t v = common::strToIntDef(piece, -1);
        // The range is checked before the cast, which would otherwise turn 300 into 44. A dropped
        // piece leaves no gap: the bytes after it move up one place.
        if (v >= 0 && v <= 255) out.push_back(uint8_t(v));
    }
    return out;
}

} // namespace updater
