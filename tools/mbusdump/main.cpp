// mbusdump <folder of RSP_UD .hex files> [wireless telegram file]: every field of every record of
// every frame, and of every telegram of a file in the form of tests/data/wmbus/telegrams.txt ("key
// <hex>" lines, then "<name> <hex>" telegrams decrypted with the key before them). The time a record
// came (datagiorno, tempo) is left out: it is the clock's.
#include "mbus/record_decoder.h"
#include "mbus/wireless_telegram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {

// Shared by all the functions below and buffered; printing to stdout by other means in between
// would come out of order.
QTextStream out(stdout);

// One field to a line, in a fixed order and under fixed names, so two dumps can be compared line
// by line.
void dumpRecord(const mbus::TVariable_MBus& v)
{
    out << "  record\n";
    // The generic parameter lets one lambda print texts and numbers alike. Callers cast flags to
    // int so that they come out as numbers.
    const auto field = [](const char* name, const auto& value) { out << "    " << name << " = " << value << '\n'; };
    field("dato_A", v.dato_A());
    field("dato_B", v.dato_B());
    field("dimension", v.dimension());
    field("function_fild", v.function_fild());
    field("storage_number", qlonglong(v.storage_number()));
    field("tarif", v.tarif());
    field("device", v.device());
    field("type_data", v.type_data());
    field("scale", v.scale());
    field("errata", int(v.errata()));
    field("sterror", v.sterror());
    field("nbyte", v.nbyte());
    field("descdim", v.descdim());
    field("numdife", v.numdife());
    field("numvife", v.numvife());
    field("vifvalue", v.vifvalue());
    field("PrinVIFE", v.PrinVIFE());
    field("casovif", v.casovif());
    field("numdato", v.numdato());
    field("VIF", v.VIF());
    field("VIFE", v.VIFE());
    field("DIF", v.DIF());
    field("DIFE", v.DIFE());
    field("totdati", v.totdati());
    field("VIF_ASCII", v.VIF_ASCII());
    field("Description", v.Description());
    field("icon", v.icon());
    field("Type_Data_Vife", v.Type_Data_Vife());
    field("Desc_Type_Data", v.Desc_Type_Data());
    field("ValueStr", v.ValueStr());
    field("FunctionFieldStr", v.FunctionFieldStr());
    field("DataFieldStr", v.DataFieldStr());
    field("Is_BCD", int(v.Is_BCD()));
    // Seventeen significant digits tell any two doubles apart, so even a change in the last bit
    // shows: 0.1 prints as 0.10000000000000001.
    field("value", QString::asprintf("%.17g", v.value()));
    field("Enable", int(v.Enable));
    field("Real_Wireless_Var", int(v.Real_Wireless_Var));
}

void dumpFrames(const QDir& folder)
{
    // Sorted by name, so the output does not depend on the order in which the file system lists
    // the files.
    for (const QString& name : folder.entryList({"*.hex"}, QDir::Files, QDir::Name)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // Line breaks and tabs become single spaces, which are then removed, so the hex text may
        // be wrapped anywhere.
        const QByteArray frame = QByteArray::fromHex(f.readAll().simplified().replace(' ', ""));
        bool complete = false;
        // The span only views the bytes of `frame`, which must stay alive and unchanged during the
        // call. The result is printed whatever `complete` says, so a frame that was not fully
        // decoded still shows what was found.
        const mbus::TSlave_MBus s = mbus::Decode_Wired_Frame(
            std::span(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size())), complete);
        out << name << ": complete " << int(complete) << ", primary " << s.Primary_Addresss << ", secondary "
            << s.Secondary_Addresss() << ", manufacturer " << s.descManufacture() << " (" << s.Manufacture << "), version "
            << s.Version << ", medium " << s.descmedium() << " (" << s.Medium << "), status " << s.Status << ", "
            << s.List_Var.size() << " records\n";
        for (const mbus::TVariable_MBus& v : s.List_Var) dumpRecord(v);
    }
}

void dumpTelegrams(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    // Kept over the whole file: a telegram is decoded against the meters that earlier lines added,
    // so the order of lines matters.
    std::vector<mbus::TSlave_wMBus> meters;
    crypto::CbcDecryptor aes;
    crypto::Key key;
    // A fixed moment instead of the clock, so the time handed to the decoder is the same on every
    // run.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(0);
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().simplified().split(' ');
        // Blank lines and lines of more or fewer than two words are passed over.
        if (parts.size() != 2) continue;
        const QByteArray bytes = QByteArray::fromHex(parts[1]);
        if (parts[0] == "key") {
            // A key of any length but 16 bytes is ignored, and the one before it stays in force.
            if (bytes.size() == 16) key = crypto::Key(std::span<const uint8_t, 16>(reinterpret_cast<const uint8_t*>(bytes.constData()), 16));
            continue;
        }
        // Which meter sent the telegram is not known before decoding, so all of them get the
        // current key. A new "key" line thus also replaces the key of meters added under an
        // earlier one.
        for (mbus::TSlave_wMBus& m : meters) {
            m.Enable_Key = true;
            m.Key = key;
        }
        const std::span<const uint8_t> t(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        // Twice: the first hearing adds the meter, which is then given the key.
        int index = mbus::Decode_Wireless_Frame(meters, t, mbus::RadioModule::Telit, aes, when);
        if (index >= 0) {
            // The meter is looked up by index each time, since a reference would not survive the
            // vector growing. The second decoding sets `index` anew, and that one is printed.
            meters[size_t(index)].Enable_Key = true;
            meters[size_t(index)].Key = key;
            index = mbus::Decode_Wireless_Frame(meters, t, mbus::RadioModule::Telit, aes, when);
        }
        out << parts[0] << ": meter " << index;
        if (index >= 0) {
            const mbus::TSlave_wMBus& m = meters[size_t(index)];
            out << ", " << m.ALA_Manu_str << " " << m.ALA_Address << ", encrypted " << int(m.Cripted) << ", "
                << m.List_Var.size() << " records\n";
            for (const mbus::TVariable_MBus& v : m.List_Var) dumpRecord(v);
        } else {
            // A telegram that led to no meter still gets its line, with the negative index and no
            // records.
            out << '\n';
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is the program's own name, so the folder is args[1] and the telegram file
    // args[2].
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: mbusdump <folder of .hex frames> [telegram file]\n");
        return 2;
    }
    dumpFrames(QDir(args[1]));
    if (args.size() > 2) dumpTelegrams(args[2]);
    // Writes out the buffered text while main still runs, not during the destruction of globals.
    out.flush();
    return 0;
}
