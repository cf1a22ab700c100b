/*
 * Maps each deck state to the message key of the text the player window shows for it.
 */
#include "playback/DeckState.h"

namespace wc {

QString DeckStateKey(DeckState state)
{
    switch (state) {
    case DeckState::Finished: return QStringLiteral("TXT_Finished");
    case DeckState::Paused: return QStringLiteral("TXT_Pause");
    case DeckState::Playing: return QStringLiteral("TXT_Playing");
    case DeckState::Ready: return QStringLiteral("TXT_Waiting");
    case DeckState::Loading: return QStringLiteral("TXT_Loading");
    }
    // A value outside the enumerators gets no key.
    return QString();
}

} // namespace wc
