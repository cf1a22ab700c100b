/*
 * Hands the desktop's Raise request to the owning service, which raises the player window.
 */
#include "playback/MprisRootAdaptor.h"

#include "playback/MprisService.h"

namespace wc {

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(*service)
{
}

void MprisRootAdaptor::Raise() { m_service.Raise(); }

} // namespace wc
