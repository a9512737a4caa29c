/*
 * Finds embedded resource files by listing Qt resource folders and matching names, because a
 * lookup knows the id but not the file's extension. FindFile does this search for the byte loaders
 * and for the path and existence queries. Lookups without a program name go through
 * GetResourceProgram, which reads the one name stored by SetResourceProgram. A lookup made before
 * that call therefore uses the fallback program.
 */
#include "platform/gui/resource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace plat {

namespace {

// A function-local static is built on first use, so the name can be set even while other globals
// are still being initialized.
std::string& CurrentProgram() {
    static std::string program;
    return program;
}

// The type folder is compared without case because Qt resource paths are case-sensitive. The id
// must equal the whole name up to the last dot: for 259, "259.jpg" matches, but "1259.jpg" and
// "259.old.jpg" do not. An empty result means not found.
QString FindFile(const std::string& program, const std::string& type, int id) {
    const QDir programDir(QString(":/res/%1").arg(QString::fromStdString(program)));
    for (const QString& typeDir : programDir.entryList(QDir::Dirs)) {
        if (typeDir.compare(QString::fromStdString(type), Qt::CaseInsensitive) != 0) continue;
        const QDir dir(programDir.filePath(typeDir));
        for (const QString& file : dir.entryList(QDir::Files)) {
            if (QFileInfo(file).completeBaseName() == QString::number(id)) return dir.filePath(file);
        }
    }
    return {};
}

}  // namespace

void SetResourceProgram(const std::string& program) { CurrentProgram() = program; }

std::vector<std::string> EmbeddedResourcePrograms() {
    std::vector<std::string> programs;
    for (const QString& name : QDir(":/res").entryList(QDir::Dirs, QDir::Name)) programs.push_back(name.toStdString());
    return programs;
}

// The fallback is looked up on every call and not stored, so a later SetResourceProgram still
// takes effect.
std::string GetResourceProgram() {
    if (!CurrentProgram().empty()) return CurrentProgram();
    const auto programs = EmbeddedResourcePrograms();
    return programs.empty() ? std::string() : programs.front();
}

// On failure `bytes` keeps its old content. The explicit size preserves zero bytes inside binary
// data.
bool LoadResourceBytes(const std::string& program, const std::string& type, int id, std::string& bytes) {
    const QString path = FindFile(program, type, id);
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    bytes.assign(data.constData(), static_cast<size_t>(data.size()));
    return true;
}

bool LoadResourceBytes(const std::string& type, int id, std::string& bytes) {
    return LoadResourceBytes(GetResourceProgram(), type, id, bytes);
}

std::vector<std::string> LoadProgramFiles(const std::string& program, const std::string& suffix) {
    std::vector<std::string> out;
    const QDir dir(QString(":/res/%1").arg(QString::fromStdString(program)));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(QString::fromStdString(suffix), Qt::CaseInsensitive)) continue;
        QFile file(dir.filePath(name));
        // An unreadable file is skipped, so the result can hold fewer entries than there are
        // matching names.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        out.emplace_back(data.constData(), static_cast<size_t>(data.size()));
    }
    return out;
}

bool ResourceExists(const std::string& type, int id) { return !ResourcePath(type, id).empty(); }

std::vector<int> ResourceIds(const std::string& type) {
    std::vector<int> ids;
    const QDir programDir(QString(":/res/%1").arg(QString::fromStdString(GetResourceProgram())));
    for (const QString& typeDir : programDir.entryList(QDir::Dirs)) {
        if (typeDir.compare(QString::fromStdString(type), Qt::CaseInsensitive) != 0) continue;
        for (const QString& file : QDir(programDir.filePath(typeDir)).entryList(QDir::Files)) {
            bool isNumber = false;
            const int id = QFileInfo(file).completeBaseName().toInt(&isNumber);
            if (isNumber) ids.push_back(id);
        }
    }
    // The folder listing is ordered by name, which would put 100 before 20 and 20 before 3;
    // sorting the numbers gives 3, 20, 100.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string ResourcePath(const std::string& type, int id) {
    return FindFile(GetResourceProgram(), type, id).toStdString();
}

}  // namespace plat
