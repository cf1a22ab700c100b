/*
 * Holds the setters of TBurningOptions. Each one goes through Change, which stores the value and
 * calls OnChange only when it differs. Texts are cut to their maximum length before the
 * comparison, so an overlong text that equals the stored one after cutting triggers nothing.
 */
#include "burning/BurningOptions.h"

namespace wc {

template<typename T> void TBurningOptions::Change(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    if (OnChange)
        OnChange();
}

void TBurningOptions::SetVolumeLabel(const QString &value) { Change(m_volumeLabel, value.left(MaxVolumeLabel)); }

void TBurningOptions::SetSessionToImport(int value) { Change(m_sessionToImport, value); }

void TBurningOptions::SetSwitches(TBurningSwitches value) { Change(m_switches, value); }

void TBurningOptions::SetBootImage(const QString &value) { Change(m_bootImage, value.left(MaxBootImage)); }

void TBurningOptions::SetCacheSize(int value) { Change(m_cacheSize, value); }

void TBurningOptions::SetCopies(int value) { Change(m_copies, value); }

} // namespace wc
