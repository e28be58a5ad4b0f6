#include "VintoraCore/Platform/LoginItem.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

namespace {

SMAppService* serviceFor(const QString& identifier)
{
    return [SMAppService loginItemServiceWithIdentifier:identifier.toNSString()];
}

std::optional<QString> reasonOf(BOOL succeeded, NSError* error)
{
    if (succeeded)
        return std::nullopt;
    return error ? QString::fromNSString(error.localizedDescription) : QStringLiteral("The operation failed.");
}

} // namespace

LoginItem::LoginItem(QString bundleIdentifier)
    : m_identifier(std::move(bundleIdentifier))
{
}

LoginItem::Status LoginItem::status() const
{
    @autoreleasepool {
        switch (serviceFor(m_identifier).status) {
        case SMAppServiceStatusNotRegistered:
            return Status::notRegistered;
        case SMAppServiceStatusEnabled:
            return Status::enabled;
        case SMAppServiceStatusRequiresApproval:
            return Status::requiresApproval;
        case SMAppServiceStatusNotFound:
            return Status::notFound;
        }
        return Status::unknown;
    }
}

std::optional<QString> LoginItem::registerItem() const
{
    @autoreleasepool {
        NSError* error = nil;
        return reasonOf([serviceFor(m_identifier) registerAndReturnError:&error], error);
    }
}

std::optional<QString> LoginItem::unregisterItem() const
{
    @autoreleasepool {
        NSError* error = nil;
        return reasonOf([serviceFor(m_identifier) unregisterAndReturnError:&error], error);
    }
}
