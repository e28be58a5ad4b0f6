#include "VintoraCore/PHP/FileTransaction.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QFile>
#include <QFileInfo>

namespace {

std::optional<QByteArray> contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

FileTransaction::~FileTransaction()
{
    for (auto entry = m_entries.crbegin(); entry != m_entries.crend(); ++entry) {
        if (entry->previous)
            ignoringFailure("a file could not be put back", [&] { writeAtomically(entry->path, *entry->previous); });
        else
            QFile::remove(entry->path);
    }
}

void FileTransaction::write(const QString& path, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const auto previous = contentOf(path);
    if (previous == bytes)
        return;
    m_entries.append({path, previous});
    writeAtomically(path, bytes);
    m_changed = true;
}

bool FileTransaction::remove(const QString& path)
{
    m_changed = true;
    const auto previous = contentOf(path);
    if (!previous)
        return !QFileInfo::exists(path);
    m_entries.append({path, previous});
    return QFile::remove(path);
}
