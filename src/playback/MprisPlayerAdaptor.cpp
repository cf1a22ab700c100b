/*
 * Forwards the desktop's reads and calls on the player interface to the owning MprisService. State
 * text and metadata come from the service's builders, and the Can… flags and position come
 * straight from its player. Every transport call goes to the service, which checks the player's
 * status and Can… answers before passing it on.
 */
#include "playback/MprisPlayerAdaptor.h"

#include "playback/MprisService.h"

namespace wc {

// The service is the Qt parent, so it owns this adaptor and outlives the reference kept here.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(*service)
{
}

QString MprisPlayerAdaptor::PlaybackStatus() const { return m_service.PlaybackStatusText(); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return m_service.Metadata(); }
qlonglong MprisPlayerAdaptor::Position() const { return m_service.Player().PositionUs(); }
bool MprisPlayerAdaptor::CanGoNext() const { return m_service.Player().CanGoNext(); }
bool MprisPlayerAdaptor::CanGoPrevious() const { return m_service.Player().CanGoPrevious(); }
bool MprisPlayerAdaptor::CanPlay() const { return m_service.Player().CanPlay(); }
bool MprisPlayerAdaptor::CanPause() const { return m_service.Player().CanPause(); }
bool MprisPlayerAdaptor::CanSeek() const { return m_service.Player().CanSeek(); }

void MprisPlayerAdaptor::Play() { m_service.Play(); }
void MprisPlayerAdaptor::Pause() { m_service.Pause(); }
void MprisPlayerAdaptor::PlayPause() { m_service.PlayPause(); }
void MprisPlayerAdaptor::Stop() { m_service.Stop(); }
void MprisPlayerAdaptor::Next() { m_service.Next(); }
void MprisPlayerAdaptor::Previous() { m_service.Previous(); }
void MprisPlayerAdaptor::Seek(qlonglong Offset) { m_service.Seek(Offset); }
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    m_service.SetPosition(TrackId, Position);
}

} // namespace wc
