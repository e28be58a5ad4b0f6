#include "VintoraCore/Nginx/StagedFiles.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QFile>

#include <ranges>

namespace {

std::optional<QByteArray> contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

StagedFiles::~StagedFiles()
{
    if (!m_committed)
        restore();
}

void StagedFiles::write(const QString& path, const QByteArray& content)
{
    auto current = contentOf(path);
    if (current == content)
        return;
    m_backups.append({path, std::move(current)});
    writeAtomically(path, content);
    m_changed = true;
}

void StagedFiles::remove(const QString& path)
{
    m_backups.append({path, contentOf(path)});
    QFile::remove(path);
    m_changed = true;
}

void StagedFiles::restore() noexcept
{
    for (const Backup& backup : std::views::reverse(m_backups)) {
        if (!backup.content) {
            QFile::remove(backup.path);
            continue;
        }
        // Every other file is still put back when one cannot be.
        ignoringFailure("a file could not be put back as it was",
                        [&] { writeAtomically(backup.path, *backup.content); });
    }
}
