/*
 * Registers an approval callback with a DiskArbitration session and has it delivered on a serial
 * queue, which is what makes decisions come one at a time. The callback turns the disk into a
 * volume path, asks the decision and wraps a refusal in a dissenter. The approver itself is the
 * callback's context, so it must stay in place until stopping has drained the queue.
 */
#include "VintoraCore/Platform/UnmountApproval.h"

#include <DiskArbitration/DiskArbitration.h>
#include <dispatch/dispatch.h>

namespace {

QString volumePathOf(DADiskRef disk)
{
    const CFDictionaryRef description = DADiskCopyDescription(disk);
    if (!description)
        return {};
    QString path;
    const auto volume = CFDictionaryGetValue(description, kDADiskDescriptionVolumePathKey);
    // A disk that is not mounted has no volume path, and the path then stays empty.
    if (volume && CFGetTypeID(volume) == CFURLGetTypeID()) {
        char bytes[PATH_MAX] = {};
        if (CFURLGetFileSystemRepresentation(static_cast<CFURLRef>(volume), true, reinterpret_cast<UInt8*>(bytes),
                                             sizeof bytes))
            path = QString::fromUtf8(bytes);
    }
    // The volume URL is borrowed from the description, so it must be read before this release.
    CFRelease(description);
    return path;
}

} // namespace

struct UnmountApprover::Registration {
    DASessionRef session = nullptr;
    dispatch_queue_t queue = nullptr;

    // DiskArbitration calls this on `queue` and holds the unmount until it returns.
    static DADissenterRef approve(DADiskRef disk, void* context)
    {
        if (!context)
            return nullptr;
        const auto refusal = static_cast<UnmountApprover*>(context)->m_decide(volumePathOf(disk));
        if (!refusal)
            return nullptr;
        const CFStringRef message = refusal->toCFString();
        const DADissenterRef dissenter = DADissenterCreate(kCFAllocatorDefault, kDAReturnBusy, message);
        CFRelease(message);
        // Handed over with its reference; DiskArbitration releases it.
        return dissenter;
    }
};

UnmountApprover::UnmountApprover(Decision decide)
    : m_decide(std::move(decide))
{
}

UnmountApprover::~UnmountApprover()
{
    stop();
}

bool UnmountApprover::start()
{
    if (m_registration)
        return true;
    const DASessionRef session = DASessionCreate(kCFAllocatorDefault);
    if (!session)
        return false;
    m_registration = std::make_unique<Registration>();
    m_registration->session = session;
    m_registration->queue = dispatch_queue_create("dev.ardentine.vintora.helper.eject-guard", DISPATCH_QUEUE_SERIAL);
    // The session has no queue yet, so no callback can run before the registration is complete.
    DARegisterDiskUnmountApprovalCallback(session, nullptr, &Registration::approve, this);
    DASessionSetDispatchQueue(session, m_registration->queue);
    return true;
}

void UnmountApprover::stop()
{
    if (!m_registration)
        return;
    // The function and context must match those given at registration for the callback to be
    // found.
    DAUnregisterCallback(m_registration->session, reinterpret_cast<void*>(&Registration::approve), this);
    // Detaching the queue stops further deliveries; draining it afterwards then covers whatever
    // was already submitted. Since the drain waits on that same serial queue, stopping from inside
    // a decision would deadlock.
    DASessionSetDispatchQueue(m_registration->session, nullptr);
    // A decision already on the queue finishes before this returns.
    dispatch_sync(m_registration->queue, ^{});
    CFRelease(m_registration->session);
    dispatch_release(m_registration->queue);
    m_registration.reset();
}
