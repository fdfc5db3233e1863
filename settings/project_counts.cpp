#include "settings/project_counts.h"

#include "common/text.h"
#include "common/xml.h"
#include "shell/products.h"
#include "tables/set_access.h"
#include "tables/table_file.h"

namespace settings {

namespace {

// Adds the rows the file's groups hold; a missing file adds nothing.
bool addRows(const QString& path, const std::vector<tables::Group>& groups, int& rows, QString& error)
{
    if (path.isEmpty()) return true;
    pugi::xml_document doc;
    const common::XmlLoadResult r = tables::load(path, doc);
    if (r.status == common::XmlLoad::Missing) return true;
    if (!r) {
        error = path + QStringLiteral(": ") + r.message;
        return false;
    }
    const pugi::xml_node root = tables::root(doc);
    for (const tables::Group& g : groups) rows += tables::rowCount(tables::holder(root, g));
    return true;
}

// The CAN frame files have no schema yet: each is one group of that name under the root.
CountResult countPolls(std::initializer_list<std::pair<QString, const char*>> files)
{
    CountResult result;
    int rows = 0;
    for (const auto& [path, group] : files)
        if (!addRows(path, {{.element = group}}, rows, result.error)) return result;
    result.value = statusBytes(rows);
    return result;
}

int intAttr(pugi::xml_node node, const char* name)
{
    return common::strToIntDef(common::attr(node, name), 0);
}

int variableWidth(pugi::xml_node v)
{
    static const int kWidths[] = {1, 2, 4, 8, 3, 6, 4};
    const int dim = intAttr(v, "Dim");
    if (dim == 7) return intAttr(v, "Length");
    return dim >= 0 && dim < 7 ? kWidths[dim] : 2;
}

} // namespace

int statusBytes(int rows)
{
    return (rows + 7) / 8;
}

CountResult Read_Number_Modbus_Polls(int productIndex, const shell::ProjectFiles& files)
{
    if (!shell::inFamily(productIndex, shell::Family::ModbusMaster) || shell::isSnmpAgent(productIndex)) return {};
    CountResult result;
    int rows = 0;
    const tables::Schema& polls = tables::set_access::schema();
    if (addRows(files.*polls.path, polls.groups, rows, result.error))
        result.value = statusBytes(rows);
    return result;
}

CountResult Read_Number_CAN_Polls(int productIndex, const shell::ProjectFiles& files)
{
    if (productIndex != 0) return {};
    return countPolls({{files.FileName_CAN_Rec_Frames, "Receive_Frames"}, {files.FileName_CAN_Send_Frames, "Send_Frames"}});
}

int mbusBytesUsed(const pugi::xml_document& doc)
{
    int sum = 0;
    for (pugi::xml_node node = common::documentRoot(doc).first_child(); node; node = node.next_sibling()) {
        if (common::attr(node, "Enable_Node") == u"0") continue;
        if (intAttr(node, "Node_State") == 1) sum += 1;
        if (intAttr(node, "Ident_Num") == 1) sum += 4;
        const int listType = intAttr(node, "Var_List_Type");
        for (pugi::xml_node v = node.first_child(); v; v = v.next_sibling()) {
            if (common::attr(v, "Enable") != u"1") continue;
            const bool registers = common::attr(v, "TP_Mod_Regs") == u"1";
            const bool asRegisters = registers && (listType != 0 || intAttr(v, "Type") == 20);
            sum += asRegisters ? 5 : variableWidth(v);
            if (common::attr(v, "Scale") == u"1") sum += 1;
        }
    }
    return sum == 0 ? 1 : sum;
}

CountResult Calcolate_Byte_Used_in_MBus_Configuration(const QString& path)
{
    pugi::xml_document doc;
    const common::XmlLoadResult r = common::loadXmlFile(path, doc);
    if (r.status == common::XmlLoad::Missing) return {1, {}};
    if (!r) return {0, path + QStringLiteral(": ") + r.message};
    return {mbusBytesUsed(doc), {}};
}

} // namespace settings
