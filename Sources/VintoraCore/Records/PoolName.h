#pragma once

#include <QString>

// A site's PHP-FPM pool name: "s-" and the first 12 hexadecimal digits of the SHA-256 of its lower-cased name. It
// names the site's pool file, socket, PHP error log and nginx site file, and holds no character a path could mind.
QString poolName(const QString& site);
