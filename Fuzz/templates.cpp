// The user's own template list, templates.json. A list is taken whole or not at all: whatever the catalog gives
// validates, reads back from its own encoding, and keeps every starter file inside the site folder.
#include "FuzzInput.h"
#include "VintoraCore/Templates/SiteTemplate.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

bool staysInside(const QString& relative)
{
    return !relative.startsWith(u'/') && !relative.split(u'/').contains(QStringLiteral(".."));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir folder;
    static const QString path = folder.path() + QStringLiteral("/templates.json");
    static const QList<PHPVersion> phpCatalog = PHPCatalog::builtIn();
    QFile file(path);
    FuzzInput::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "templates.json can be written");
    file.write(FuzzInput::bytes(data, size));
    file.close();

    for (const SiteTemplate& each : TemplateCatalog::load(path, phpCatalog)) {
        FuzzInput::require(each.validationErrors(phpCatalog).isEmpty(), "a template on offer validates");
        FuzzInput::require(SiteTemplate::fromJson(each.toJson()) == each, "a template reads back as written");
        FuzzInput::require(staysInside(each.docrootSubpath), "the document root stays inside the site folder");
        for (const StarterFile& starter : each.starterFiles)
            FuzzInput::require(staysInside(starter.path), "a starter file stays inside the site folder");
    }
    return 0;
}
