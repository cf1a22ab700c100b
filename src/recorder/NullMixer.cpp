#include "recorder/NullMixer.h"

#include <QtGlobal>

namespace wc {

void TNullMixer::SetMasterVolume(int left, int right)
{
    m_left = qBound(0, left, MaxVolume);
    m_right = qBound(0, right, MaxVolume);
}

} // namespace wc
