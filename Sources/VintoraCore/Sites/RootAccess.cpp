#include "VintoraCore/Sites/RootAccess.h"

#include "VintoraCore/Privileged/PrivilegedAccess.h"
#include "VintoraCore/Privileged/PrivilegedShell.h"

namespace {

class PrivilegedRoot final : public RootAccess {
public:
    bool isReady() override { return access().status() == PrivilegedAccess::Status::ready; }
    std::optional<QString> run(const QStringList& job) override { return access().run(job); }
    bool apache(const QString& verb) override { return access().apache(verb); }
    void activate(const QString& vhostsFile, const QString& hostsFile) override
    {
        access().activate(vhostsFile, hostsFile);
    }
    std::optional<QString> activeAccount() override { return access().activeAccount(); }
    QString administrator(const QString& script) override { return PrivilegedShell::runAsAdministrator(script); }

private:
    static PrivilegedAccess& access() { return PrivilegedAccess::shared(); }
};

} // namespace

RootAccess& RootAccess::live()
{
    static PrivilegedRoot root;
    return root;
}
