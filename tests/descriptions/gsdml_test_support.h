#pragma once
// Project folders for the GSDML tests: ParGen.xml and frame tables written from plain text.
#include "descriptions/gsdml_writer.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <pugixml.hpp>

namespace gsdml_test {

inline const descriptions::GsdmlVendor kVendor{0x01A2, QStringLiteral("Velmor"), QStringLiteral("Velmor")};

inline void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write test file");
    f.write(text);
}

// A project folder with the file paths of every family set, so any product finds its files.
struct Project {
    QTemporaryDir dir;
    products::ProjectFiles files;

    Project()
    {
        files.FileName_ParGen = dir.filePath(QStringLiteral("ParGen.xml"));
        files.FileName_J1939_Rec_Frames = dir.filePath(QStringLiteral("J1939_Rec_Frames.xml"));
        files.FileName_J1939_Send_Frames = dir.filePath(QStringLiteral("J1939_Send_Frames.xml"));
        files.FileName_NMEA_Rec_Frames = dir.filePath(QStringLiteral("NMEA_Rec_Frames.xml"));
        files.FileName_NMEA_Send_Frames = dir.filePath(QStringLiteral("NMEA_Send_Frames.xml"));
    }
    // `keys` is the inside of the root element.
    void parGen(const QByteArray& keys)
    {
        writeText(files.FileName_ParGen, "<ParGen>" + keys + "</ParGen><!--SW_VERSION = 1.000-->");
    }
    QByteArray document(int productIndex) const
    {
        const descriptions::GsdmlProduct& p = *descriptions::gsdmlProduct(productIndex);
        return descriptions::gsdmlDocument(p, descriptions::readGsdmlValues(*p.reader, files), kVendor);
    }
};

inline QByteArray withoutBom(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

inline bool parse(const QByteArray& bytes, pugi::xml_document& doc)
{
    const QByteArray body = withoutBom(bytes);
    return bool(doc.load_buffer(body.constData(), size_t(body.size())));
}

inline std::string attrAt(const pugi::xml_document& doc, const char* xpath, const char* name)
{
    return doc.select_node(xpath).node().attribute(name).value();
}

} // namespace gsdml_test
