#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Setup/LicenseAgreementGate.h"
#include "vintora/Setup/LicenseAgreementModel.h"
#include "vintora/Setup/SetupWizardSheet.h"
#include "vintora/Theme/Look.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"
#include "vintora/Models/CommandBus.h"
#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"

#include <QLabel>
#include <gmock/gmock.h>

static void shoot(QWidget& w, const QString& name)
{
    w.show();
    processEventsUntil([] { return false; }, 300);
    w.grab().save("/tmp/app11-shots/" + name + ".png");
}

TEST(Scratch, Screens)
{
    QDir().mkpath("/tmp/app11-shots");
    Look::shared().styleApplication();
    for (const auto& [theme, scale] : {std::pair{"light", 1.0}, {"dark", 1.0}, {"light", 1.5}}) {
        ThemeStore::shared().setSelectedID(theme);
        TextScaleStore::shared().setScale(scale);
        const QString tag = QString(theme) + QString::number(scale);
        struct Ex : RecipeExecuting {
            void execute(const RecipeStep& s) override { if (s.title() == "Install mariadb") throw Error("brew install mariadb exited with 1"); }
        };
        SetupWizardServices svc{
            .recipes = {.executor = [] { return std::make_unique<Ex>(); },
                        .isSatisfied = [](const RecipeStep& s) { return s.title().contains("Homebrew") || s.title() == "Install httpd"; }},
            .catalog = [] { return QList<PHPVersion>{{"8.4", "php"}, {"8.3", "php@8.3"}}; },
            .installedFormulae = [] { return QSet<QString>{}; },
            .storedPHPVersion = [] { return std::optional<QString>(); },
            .storePHPVersion = [](const QString&) {},
            .markSetupDone = [] {},
            .countImportable = [] { return 2; },
            .intelNotice = [] { return std::optional<QString>("Intel Mac: Homebrew no longer builds new packages for Intel, so many of these are compiled on this Mac."); },
            .homebrewAsks = [] { return true; },
        };
        QWidget window;
        window.resize(900, 900);
        auto* sheet = new SetupWizardSheet(&window, {.createFirstSite = [] {}, .reviewExistingSites = [] {}}, svc);
        processEventsUntil([&] { return !sheet->model().run().steps().isEmpty(); });
        shoot(*sheet, "wizard-" + tag);
        sheet->model().start();
        processEventsUntil([&] { return sheet->model().run().errorMessage().has_value(); });
        shoot(*sheet, "wizard-failed-" + tag);

        TemporaryFolder home;
        const LicenseAcceptanceStore store(home.path() + "/l.json");
        CommandBus bus;
        LicenseAgreementModel model(store, LicenseAgreement{.text = "VINTORA TERMS\nVersion 1\n\n1. Use at your own risk.\n", .version = "1"}, bus);
        LicenseAgreementGate gate(model, false, [] { return new QLabel("content"); });
        gate.resize(800, 600);
        shoot(gate, "terms-" + tag);
        LicenseAgreementGate sgate(model, true, [] { return new QLabel("content"); });
        sgate.resize(520, 300);
        shoot(sgate, "terms-settings-" + tag);
    }
}
