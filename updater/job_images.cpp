/*
 * Loads the images an update sends and stores the bytes it reads back. readImages groups the
 * operations' files by folder and fills job.Images. ReadBackFiles handles one copy at a time: a
 * begin call opens the file, keep takes the bytes and end finishes, with gather_ deciding whether
 * they wait in memory or go straight to the file.
 */
#include "updater/job_images.h"

#include "common/file.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace updater {

namespace {
const QString kReadBackName = QStringLiteral("BankReadBack.brb");
}

std::optional<QString> readImages(Job& job)
{
    job.Images.clear();
    // The other two jobs send no image of a build.
    if (job.Read_Back_PLC_Bank || job.Change_Parameters_In_Struct_2k) return std::nullopt;
    std::map<QString, QStringList> byFolder;
    for (const OperationList* list : {&job.Ope_List, &job.Ope_List_ESP32, &job.Ope_List_STM32, &job.Ope_List_IMXRT})
        for (const TOperation& op : *list) byFolder[QFileInfo(op.FileName_Bank).path()].append(op.FileName_Bank);
    std::optional<QString> refused;
    for (auto& [folder, files] : byFolder) {
        // Lives for one pass of the loop, so the folder stays held until its last file is read and
        // is let go before the next folder.
        common::SetHold hold;
        if (std::optional<QString> why = common::settleFilesInPlace(folder, &hold)) {
            if (!refused) refused = why;
            continue;
        }
        files.removeDuplicates();
        for (const QString& path : files) {
            QFile f(path);
            // The entry is made before the open is tried: a file that cannot be opened is listed
            // without bytes, whereas a refused folder adds no entries.
            std::optional<QByteArray>& image = job.Images[path];
            if (common::isRegularFile(path) && f.open(QIODevice::ReadOnly)) image = f.readAll();
        }
    }
    return refused;
}

bool ReadBackFiles::beginImageCopy(const QString& imagePath, qsizetype expected)
{
    if (!open(QFileInfo(imagePath).dir().filePath(kReadBackName), true)) return false;
    copy_.reserve(expected);
    return true;
}

bool ReadBackFiles::beginCopy(const QString& path)
{
    return open(path.isEmpty() ? workingPath() : path, false);
}

bool ReadBackFiles::open(const QString& path, bool gather)
{
    // A previous copy must be closed first, since the same QFile is reused under a new name.
    close();
    gather_ = gather;
    copy_.clear();
    QFile::remove(path);
    path_ = path;
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool ReadBackFiles::keep(const uint8_t* bytes, qsizetype n)
{
    if (!gather_) return file_.write(reinterpret_cast<const char*>(bytes), n) == n;
    copy_.append(reinterpret_cast<const char*>(bytes), n);
    return true;
}

bool ReadBackFiles::end()
{
    if (gather_ && file_.isOpen() && file_.write(copy_) != copy_.size()) return false;
    close();
    return true;
}

void ReadBackFiles::close()
{
    if (file_.isOpen()) file_.close();
}

void ReadBackFiles::dropCopy()
{
    QFile::remove(path_);
    copy_.clear();
}

QString ReadBackFiles::workingPath() const
{
    return QDir(ownFolder_).filePath(kReadBackName);
}

std::optional<QByteArray> ReadBackFiles::working() const
{
    QFile f(workingPath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

bool ReadBackFiles::editWorking(int size, const std::function<void(std::vector<uint8_t>&)>& change) const
{
    QFile f(workingPath());
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadWrite)) return false;
    // Zero-filled, so `change` gets exactly `size` bytes from a shorter file too: 100 bytes read
    // into a block of 2048 leave 1948 zeros, and the write then lengthens the file to 2048.
    std::vector<uint8_t> block(size_t(size), 0);
    f.read(reinterpret_cast<char*>(block.data()), size);
    change(block);
    f.seek(0);
    return f.write(reinterpret_cast<const char*>(block.data()), size) == size;
}

void ReadBackFiles::writeControl(const QString& path, uint8_t value)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(reinterpret_cast<const char*>(&value), 1);
}

} // namespace updater
