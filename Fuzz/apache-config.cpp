// Apache's configuration as Vintora reads and fits it: httpd.conf and the files that it includes, the sites found
// there, and the edits that fit httpd.conf to the sites. Fitting a fitted file changes nothing.
#include "FuzzInput.h"
#include "VintoraCore/Apache/ApacheBaseConfig.h"
#include "VintoraCore/Apache/ExistingSites.h"

namespace {

const QString prefix = QStringLiteral("/opt/homebrew");
const QString mainFile = prefix + QStringLiteral("/etc/httpd/httpd.conf");
const QString vhostsFile = prefix + QStringLiteral("/etc/httpd/extra/httpd-vhosts.conf");

// The first part is httpd.conf, the others the files it may include.
QMap<QString, QString> filesOf(const QStringList& parts)
{
    static const QStringList names{mainFile, vhostsFile, prefix + QStringLiteral("/etc/httpd/extra/one.conf"),
                                   prefix + QStringLiteral("/etc/httpd/other/two.conf")};
    QMap<QString, QString> files;
    // A name without a part stays out of the map, and parts past the fourth are dropped: two parts
    // give only httpd.conf and the vhosts file.
    for (qsizetype index = 0; index < parts.size() && index < names.size(); ++index)
        files.insert(names[index], parts[index]);
    return files;
}

void readSites(const ApacheBaseConfig::IncludedFiles& files)
{
    for (const ExistingSite& site : ExistingSites::scan(mainFile, prefix, files, {})) {
        FuzzInput::require(site.name == site.name.toLower(), "a site's name is in lower case");
        FuzzInput::require(!site.locations.isEmpty(), "a site was found somewhere");
    }
}

void fit(const QString& text, const ApacheBaseConfig::IncludedFiles& files, bool multiAccount)
{
    // Both passes see the included files as the input gave them; only the text of httpd.conf
    // differs, first the input and then its fitted form.
    const auto fitted = [&](const QString& input) {
        return ApacheBaseConfig::applying(input, prefix, QStringLiteral("alice"), vhostsFile, files, multiAccount,
                                          std::nullopt);
    };
    const QString once = fitted(text);
    FuzzInput::require(fitted(once) == once, "fitting a fitted httpd.conf changes nothing");
    // The results are dropped, so these two calls can fail the run only by crashing or throwing on
    // fitted text.
    ApacheBaseConfig::missingItems(once, vhostsFile, prefix, files, multiAccount);
    ApacheBaseConfig::removingMultiAccount(once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no mode to read, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    // The lowest bit of the first byte picks the mode and the rest is the text: a leading '1'
    // (0x31) turns multi-account on, a leading '0' (0x30) turns it off.
    const bool multiAccount = data[0] & 1;
    const QMap<QString, QString> contents = filesOf(FuzzInput::parts(FuzzInput::text(data + 1, size - 1)));
    const auto files = ApacheBaseConfig::IncludedFiles::inMemory(contents);
    const QString text = contents.value(mainFile);

    const QStringList lines = text.split(u'\n');
    ApacheBaseConfig::effectiveLines(lines, prefix, files);
    // Each line goes to all three readers, whatever directive it holds.
    for (const QString& line : lines) {
        ApacheBaseConfig::vhostPorts(line);
        ApacheBaseConfig::includeTarget(line);
        ApacheBaseConfig::listenPort(line);
    }
    readSites(files);
    fit(text, files, multiAccount);
    return 0;
}
