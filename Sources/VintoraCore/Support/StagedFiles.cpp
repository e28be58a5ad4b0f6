#include "VintoraCore/Support/StagedFiles.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QFile>
#include <QFileInfo>

#include <ranges>

namespace {

// What the file holds now: nothing when there is no file. Throws `Error` for a file that is there but cannot be read.
std::optional<QByteArray> contentOf(const QString& path)
{
    QFile file(path);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()), Error::Written::nothing);
    return file.readAll();
}

} // namespace

StagedFiles::~StagedFiles()
{
    for (const Backup& backup : std::views::reverse(m_backups)) {
        if (!backup.content) {
            QFile::remove(backup.path);
            continue;
        }
        ignoringFailure("a file could not be put back as it was",
                        [&] { writeAtomically(backup.path, *backup.content); });
    }
}

void StagedFiles::write(const QString& path, const QByteArray& content)
{
    std::optional<QByteArray> current = contentOf(path);
    if (current == content)
        return;
    m_backups.append({path, std::move(current)});
    writeAtomically(path, content);
    m_changed = true;
}

bool StagedFiles::remove(const QString& path)
{
    m_changed = true;
    std::optional<QByteArray> current;
    try {
        current = contentOf(path);
    } catch (const Error&) {
        // Taken out, it could not be put back.
        return false;
    }
    if (!current)
        return true;
    m_backups.append({path, std::move(current)});
    return QFile::remove(path);
}
