#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The last site links opened in a browser, newest first, in ~/.config/vintora/recent-links.json. Every call reads
// the file afresh: the three programs all add to it.
namespace RecentLinks {

constexpr qsizetype limit = 5;

QString defaultPath();
QList<QUrl> all(const QString& file = defaultPath());
// Puts `link` first, drops its older copy and all but the first `limit` links, and saves.
void record(const QUrl& link, const QString& file = defaultPath());

} // namespace RecentLinks
